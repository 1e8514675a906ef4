/*
 * Prints the registration form, or shows it in a print preview, through a hidden widget that keeps
 * the record, the heading lines and the outcome of the last print. PrintForm first asks the print
 * setup callback, then either paints straight onto the chosen printer or, for a print queue,
 * paints a PDF with the same page layout and submits that file to the print system. PaintForm is
 * the single painting step; it records where the symbols went and turns any failure into
 * PrintError text. The most recently constructed view is reachable through LiveView.
 */
#include "regengine/print/PrintMeView.h"

#include "regengine/print/QueueJob.h"

#include "regengine/core/EngineTrace.h"
#include "regengine/core/QmStringList.h"

#include "platform/printing/PrintSystem.h"
#include "platform/shell/Shell.h"

#include <QFile>
#include <QPainter>
#include <QPrintDialog>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QTemporaryFile>

namespace engine {

namespace {

CPrintMeView* g_liveView = nullptr;

// A form written to a file is whole only when the file ends as a PDF ends: the print engine
// reports no failed write, so a full disk or a broken device shows only here.
bool outputFileComplete(const QString& name)
{
    QFile file(name);
    // Files shorter than 16 bytes fail. Trimming lets trailing whitespace after the end marker
    // pass.
    if (!file.open(QIODevice::ReadOnly) || file.size() < 16 || !file.seek(file.size() - 16))
        return false;
    return file.read(16).trimmed().endsWith("%%EOF");
}

bool askWithPrintDialog(QPrinter& printer, QWidget* parent)
{
    QPrintDialog dialog(&printer, parent);
    return dialog.exec() == QDialog::Accepted;
}

}  // namespace

CPrintMeView::CPrintMeView(QWidget* parent) : QWidget(parent), printSetup_(askWithPrintDialog)
{
    setVisible(false);
    g_liveView = this;
}

CPrintMeView::~CPrintMeView()
{
    // Only the view that is still registered clears the pointer, so destroying an older view
    // leaves a newer one in place.
    if (g_liveView == this)
        g_liveView = nullptr;
}

CPrintMeView* CPrintMeView::LiveView()
{
    return g_liveView;
}

void CPrintMeView::SetHeaderLines(const QmStringList* lines)
{
    headerLines_.clear();
    if (lines == nullptr)
        return;
    for (int i = 0; i < lines->GetCount(); ++i) {
        if (const QString* line = lines->GetItem(i))
            headerLines_.append(*line);
    }
}

bool CPrintMeView::OnPreparePrinting(QPrinter& printer)
{
    // A missing setup callback counts as a cancel, just like a callback that answers false.
    printCancelled_ = printSetup_ && printSetup_(printer, parentWidget()) ? 0 : 1;
    return printCancelled_ == 0;
}

bool CPrintMeView::PrintForm(int mode)
{
    formMode_ = mode;
    // A cancelled print therefore leaves PrintError empty.
    printError_.clear();
    QPrinter printer(QPrinter::HighResolution);
    if (!OnPreparePrinting(printer)) {
        EngineTrace(QStringLiteral("Printing cancelled"));
        return false;
    }
    if (PrintsToQueue(printer))
        return PrintToQueue(printer);
    return PaintForm(printer) > 0;
}

// Qt's own hand-over to a queue happens after the painter ends and reports no refusal, so
// the form is written as a PDF of the printer's page layout and handed over here, where the
// print system's answer is heard. A queue that takes the job and holds it has printed.
bool CPrintMeView::PrintToQueue(const QPrinter& printer)
{
    const QueueJob job = QueueJobFor(printer);
    QString why;
    const QString folder = platform::tempFolder(&why);
    QTemporaryFile file(folder + QStringLiteral("/registration-form-XXXXXX.pdf"));
    if (folder.isEmpty() || !file.open()) {
        printError_ = QStringLiteral("The form could not be made ready for the printer: %1")
                          .arg(folder.isEmpty() ? why : file.errorString());
        EngineTrace(printError_);
        return false;
    }
    // Closing releases the handle so the PDF printer can write to the name. The temporary file is
    // still removed when `file` goes out of scope, after the submit below has returned.
    file.close();
    QPrinter pdf(QPrinter::HighResolution);
    pdf.setOutputFormat(QPrinter::PdfFormat);
    pdf.setOutputFileName(file.fileName());
    pdf.setResolution(printer.resolution());
    pdf.setFullPage(printer.fullPage());
    pdf.setPageLayout(printer.pageLayout());
    pdf.setColorMode(printer.colorMode());
    pdf.setDocName(job.title);
    // PaintForm has already set printError_, and it checks the PDF's end marker because this
    // printer has an output file name.
    if (PaintForm(pdf) <= 0)
        return false;
    const int id = platform::printSystem().submitFile(job.destination, file.fileName(), job.title, job.options, &why);
    // An id of 0 or less means the print system refused the job, and `why` holds its reason.
    if (id <= 0) {
        printError_ = why;
        EngineTrace(printError_);
        return false;
    }
    EngineTrace(QStringLiteral("The form went to the print queue %1 as job %2").arg(job.destination).arg(id));
    return true;
}

void CPrintMeView::ShowPrintPreview(int mode)
{
    formMode_ = mode;
    QPrintPreviewDialog preview(parentWidget());
    // The preview may ask for a repaint many times. Each repaint overwrites placements_, capped_
    // and printError_.
    connect(&preview, &QPrintPreviewDialog::paintRequested, this, [this](QPrinter* printer) { PaintForm(*printer); });
    preview.exec();
}

int CPrintMeView::PaintForm(QPrinter& printer)
{
    printError_.clear();
    const auto fail = [this](const QString& why) {
        printError_ = why;
        EngineTrace(why);
        return 0;
    };
    QPainter painter;
    if (!painter.begin(&printer))
        return fail(QStringLiteral("The printer could not be opened"));
    RegistrationForm form(fields_, headerLines_, formMode_ != 0);
    const int pages = form.Paint(painter, printer);
    // The painter is ended before the results are read, and the placements are stored even when a
    // check below fails.
    const bool ended = painter.end();
    placements_ = form.SymbolPlacements();
    capped_ = form.BarcodeTextCapped();
    if (pages <= 0)
        return fail(QStringLiteral("The form could not be painted"));
    if (!ended || printer.printerState() == QPrinter::Error)
        return fail(QStringLiteral("The printer could not finish the form"));
    if (!printer.outputFileName().isEmpty() && !outputFileComplete(printer.outputFileName()))
        return fail(QStringLiteral("The form could not be written to %1").arg(printer.outputFileName()));
    return pages;
}

}  // namespace engine
