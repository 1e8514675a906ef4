#include "regengine/print/PrintMeView.h"
#include "regengine/print/RegistrationText.h"

#include "regengine/core/FieldList.h"
#include "regengine/core/FourCC.h"

#include "tests/peers/PrivateCupsd.h"
#include "tests/support/QtPrinters.h"
#include "tests/support/TestEnvironment.h"
#include "tests/support/TraceRecorder.h"
#include "ZxingDecode.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QImage>
#include <QPrinter>
#include <QProcess>
#include <QRegularExpression>

using namespace engine;

namespace {

constexpr int kDpi = 300;

struct PrintedForm {
    int pages = 0;
    QList<QImage> pageImages;
    QStringList pageTexts;
    QList<RegistrationForm::Placement> placements;
    QString pdf;
    QMarginsF margins;  // inches
};

// The page a printer gives: its size and the margins it cannot print in.
struct Paper {
    QPageSize::PageSizeId size = QPageSize::Letter;
    QMarginsF margins{0.25, 0.25, 0.25, 0.25};  // inches
};

QString run(const QString& program, const QStringList& args)
{
    const testsupport::RunResult result = testsupport::runProgram(program, args, {}, 60000);
    EXPECT_EQ(result.exitCode, 0) << program.toStdString() << ": " << result.err.toStdString();
    return QString::fromUtf8(result.out);
}

// Reads every page of the printed PDF back as an image (pdftoppm) and as text (pdftotext).
void readBack(PrintedForm& printed, const QString& name)
{
    const QString prefix = QDir(testsupport::sandboxRoot()).filePath(name);
    run(QStringLiteral("pdftoppm"),
        {QStringLiteral("-r"), QString::number(kDpi), QStringLiteral("-gray"), QStringLiteral("-aaVector"),
         QStringLiteral("no"), QStringLiteral("-png"), printed.pdf, prefix});
    const QStringList pngs =
        QDir(testsupport::sandboxRoot()).entryList({name + QStringLiteral("-*.png")}, QDir::Files, QDir::Name);
    for (const QString& png : pngs)
        printed.pageImages.append(QImage(QDir(testsupport::sandboxRoot()).filePath(png)));
    printed.pages = int(printed.pageImages.size());
    for (int p = 1; p <= printed.pages; ++p)
        printed.pageTexts.append(
            run(QStringLiteral("pdftotext"),
                {QStringLiteral("-f"), QString::number(p), QStringLiteral("-l"), QString::number(p),
                 QStringLiteral("-layout"), printed.pdf, QStringLiteral("-")}));
}

// Prints the form into a PDF as the print dialog's "print to file" would, then reads it back.
PrintedForm printForm(FieldList& fields, const QStringList& header, int mode, const QString& name,
                      const Paper& paper = {})
{
    PrintedForm printed;
    printed.pdf = QDir(testsupport::sandboxRoot()).filePath(name + ".pdf");
    printed.margins = paper.margins;
    CPrintMeView view;
    view.SetFieldList(&fields);
    view.SetHeaderLines(header);
    view.SetPrintSetup([&](QPrinter& printer, QWidget*) {
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(printed.pdf);
        printer.setPageSize(QPageSize(paper.size));
        printer.setPageMargins(paper.margins, QPageLayout::Inch);
        return true;
    });
    EXPECT_TRUE(view.PrintForm(mode));
    printed.placements = view.LastSymbolPlacements();
    readBack(printed, name);
    return printed;
}

// Every symbol cut out of its page at the place the form reports and read with zxing-cpp;
// the bytes of all of them in order.
QByteArray decodeAll(const PrintedForm& printed)
{
    QByteArray all;
    const double pixelsPerUnit = kDpi / 100.0;
    for (const auto& placement : printed.placements) {
        EXPECT_LT(placement.page, printed.pages);
        if (placement.page >= printed.pages)
            break;
        const QImage& page = printed.pageImages[placement.page];
        // The painter's origin is the printable area's corner, the margins into the sheet.
        const QRectF rect = placement.rect.adjusted(-12, -12, 12, 12)
                                .translated(printed.margins.left() * 100, printed.margins.top() * 100);
        const QImage crop = page.copy(QRect(int(rect.x() * pixelsPerUnit), int(rect.y() * pixelsPerUnit),
                                            int(rect.width() * pixelsPerUnit), int(rect.height() * pixelsPerUnit)));
        const auto bytes = printtest::decodePdf417(crop);
        EXPECT_TRUE(bytes.has_value()) << "symbol on page " << placement.page;
        if (bytes)
            all += *bytes;
    }
    return all;
}

FieldList recordOfBytes(int n, const QString& filler = QStringLiteral("x"))
{
    // "DATA:" + value + "\t" is the whole bar-code text.
    FieldList fields;
    QString value;
    while (value.toUtf8().size() < n - 6)
        value += filler;
    fields.SetField(FourCC("DATA"), value);
    return fields;
}

}  // namespace

class PrintFormTest : public ::testing::Test {};

// The bar codes read back to the exact record, for records of one or several symbols.
TEST_F(PrintFormTest, EverySymbolDecodesBackToTheRecord)
{
    const struct {
        const char* name;
        FieldList fields;
        int symbols;
    } cases[] = {
        {"six bytes", recordOfBytes(6), 1},
        {"910 bytes, one symbol", recordOfBytes(910), 1},
        {"911 bytes, two side by side", recordOfBytes(911), 2},
        {"2000 bytes", recordOfBytes(2000), 3},
        {"non-ASCII values cut on characters", recordOfBytes(2000, QStringLiteral("Ωé€")), 3},
    };
    int index = 0;
    for (const auto& c : cases) {
        FieldList fields = c.fields;
        for (int mode : {0, 1}) {
            const PrintedForm printed = printForm(fields, {QStringLiteral("Ovex Registration")}, mode,
                                                  QStringLiteral("form%1-%2").arg(index).arg(mode));
            const QByteArray text = BuildRegistrationText(fields).toUtf8();
            EXPECT_EQ(printed.placements.size(), c.symbols) << c.name;
            EXPECT_EQ(decodeAll(printed), text) << c.name << " mode " << mode;
            for (const auto& placement : printed.placements) {
                EXPECT_GE(placement.rect.top(), 0) << c.name;
                EXPECT_LE(placement.rect.bottom(), 1050) << c.name;
            }
        }
        ++index;
    }
}

TEST_F(PrintFormTest, ReadableListAndPrivateFields)
{
    FieldList fields;
    fields.SetField(FourCC("LNAM"), QStringLiteral("Þórsdóttir"));
    fields.SetField(FourCC("FNAM"), QStringLiteral("Anna"));
    fields.SetField(FourCC("_PRV"), QStringLiteral("secret-underscore"));
    fields.SetField(FourCC(";CMT"), QStringLiteral("secret-semicolon"));
    fields.SetField(FourCC("pvPR"), QStringLiteral("secret-lower"));
    fields.SetField(FourCC("ADDR"), QStringLiteral("12345678901234567890123456789012345678901234567890-the-end"));
    const PrintedForm printed = printForm(fields, {}, 0, QStringLiteral("list"));
    ASSERT_EQ(printed.pages, 1);
    const QString& text = printed.pageTexts[0];
    // pdftotext gives the two blanks after the code as one.
    EXPECT_TRUE(text.contains(QRegularExpression(QStringLiteral("<LNAM> +Þórsdóttir")))) << text.toStdString();
    EXPECT_TRUE(text.contains(QRegularExpression(QStringLiteral("<FNAM> +Anna"))));
    EXPECT_TRUE(text.contains(QStringLiteral("Receiving is automated so please do not alter this in any way.")));
    EXPECT_TRUE(text.contains(QStringLiteral("the-end"))) << "a long value is printed whole";
    for (const char* secret : {"secret-underscore", "secret-semicolon", "secret-lower"})
        EXPECT_FALSE(text.contains(QLatin1String(secret))) << secret;
    const QByteArray barcode = decodeAll(printed);
    EXPECT_FALSE(barcode.contains("secret"));
    EXPECT_EQ(barcode, BuildRegistrationText(fields).toUtf8());
}

// The bar code's reader splits the text at tabs and each field at its first ':'. A field
// whose code would not read back as itself is left out of it, with a trace line; every
// other field is in the symbol.
TEST_F(PrintFormTest, AFieldWhoseCodeCannotStandInALineIsLeftOutOfTheBarCode)
{
    FieldList fields;
    fields.SetField(FourCC("LNAM"), QStringLiteral("Doe"));
    for (const char* code : {"A\tBC", "A:BC", "#REF", ">End", " ABC"})
        fields.SetField(FourCC(code), QStringLiteral("forged:x"));
    fields.SetField(FourCC("NOTE"), QStringLiteral("n"));
    testsupport::TraceRecorder traces;
    const PrintedForm printed = printForm(fields, {}, 1, QStringLiteral("codes"));
    EXPECT_EQ(decodeAll(printed), QByteArray("LNAM:Doe\tNOTE:n\t"));
    for (const char* code : {"A\\x09BC", "A:BC", "#REF", ">End", " ABC"})
        EXPECT_TRUE(traces.Contains(QStringLiteral("Bar code: the field \"%1\" is left out").arg(code)))
            << code << traces.Text().toStdString();
}

// The list's columns take 16 characters each; a value that reaches on is cut between whole
// characters, so no half of a surrogate pair is printed as U+FFFD. (pdftotext gives no text
// for the whole pairs of Qt's PDF, only for the halves.)
TEST_F(PrintFormTest, TheListCutsAValueBetweenWholeCharacters)
{
    const struct Case {
        const char* name;
        QString character;
    } cases[] = {
        {"emoji", QStringLiteral("\U0001F600")},
        {"mathematical letters", QStringLiteral("\U0001D400")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FieldList fields;
        fields.SetField(FourCC("FNAM"), QStringLiteral("a") + c.character.repeated(100));
        const PrintedForm printed = printForm(fields, {}, 0, QStringLiteral("whole-%1").arg(c.name));
        ASSERT_EQ(printed.pages, 1);
        const QString& text = printed.pageTexts[0];
        EXPECT_TRUE(text.contains(QRegularExpression(QStringLiteral("<FNAM> +a")))) << text.toStdString();
        EXPECT_EQ(text.count(QChar(0xFFFD)), 0) << text.toStdString();
    }
}

TEST_F(PrintFormTest, MailFacePrintsTheAddressAndMarks)
{
    FieldList fields = recordOfBytes(100);
    const QStringList address = {QStringLiteral("Ovex Registration Center"), QStringLiteral("PO Box 4417"),
                                 QStringLiteral("Springfield, ST 01234")};
    const PrintedForm printed = printForm(fields, address, 1, QStringLiteral("mail"));
    ASSERT_EQ(printed.pages, 1);
    const QString& text = printed.pageTexts[0];
    EXPECT_TRUE(text.contains(QStringLiteral("Please mail to:")));
    for (const QString& line : address)
        EXPECT_TRUE(text.contains(line)) << line.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("Fold")));
    EXPECT_TRUE(text.contains(QStringLiteral("Tape")));
    EXPECT_TRUE(text.contains(QStringLiteral("Postage")));
}

// A record longer than a page goes on onto further pages, bar codes and list alike.
TEST_F(PrintFormTest, LongRecordsFlowOntoFurtherPages)
{
    FieldList fields;
    for (int i = 0; i < 260; ++i)
        fields.SetField(FourCC(QStringLiteral("F%1").arg(i, 3, 10, QLatin1Char('0')).toLatin1().constData()),
                        QStringLiteral("value-%1").arg(i));
    const PrintedForm printed = printForm(fields, {}, 1, QStringLiteral("long"));
    ASSERT_GE(printed.pages, 2);
    const QString all = printed.pageTexts.join(QLatin1Char('\n'));
    for (int i = 0; i < 260; ++i)
        ASSERT_TRUE(all.contains(QStringLiteral("value-%1 ").arg(i)) ||
                    all.contains(QStringLiteral("value-%1\n").arg(i)))
            << "field " << i;
    EXPECT_EQ(decodeAll(printed), BuildRegistrationText(fields).toUtf8());
}

// Printers cannot print at the paper's edge. Whatever page size and printable area the
// printer gives, every mark of either face lies inside that area, whole, and the symbols
// still read: the right-hand marks, the symbols of the right-hand column and the list's
// columns keep to the printable width.
TEST_F(PrintFormTest, EveryMarkLiesInsideThePrintableArea)
{
    const struct {
        const char* name;
        Paper paper;
    } cases[] = {
        {"Letter, a quarter inch all round", {QPageSize::Letter, {0.25, 0.25, 0.25, 0.25}}},
        {"Letter, a sixth of an inch", {QPageSize::Letter, {0.166, 0.166, 0.166, 0.166}}},
        {"A4, a quarter inch all round", {QPageSize::A4, {0.25, 0.25, 0.25, 0.25}}},
        {"A4, 4 mm at the sides and 5 mm top and bottom", {QPageSize::A4, {0.157, 0.197, 0.157, 0.197}}},
        {"A4, wider on the right", {QPageSize::A4, {0.12, 0.12, 0.4, 0.12}}},
    };
    // Two symbols side by side and a third below; the list fills every column.
    FieldList fields = recordOfBytes(1900);
    const QStringList address = {QStringLiteral("Ovex Registration Center"), QStringLiteral("PO Box 4417")};
    int index = 0;
    for (const auto& c : cases) {
        for (int mode : {0, 1}) {
            SCOPED_TRACE(std::string(c.name) + (mode != 0 ? ", mail form" : ", fax form"));
            const PrintedForm printed =
                printForm(fields, address, mode, QStringLiteral("paper%1-%2").arg(index).arg(mode), c.paper);
            ASSERT_GE(printed.pages, 1);
            const QImage page = printed.pageImages[0].convertToFormat(QImage::Format_Grayscale8);
            // The printable area in pixels. The fold ticks end on its edge, and poppler rounds
            // a stroke's end outwards by up to a pixel and a half: two pixels are allowed.
            const QRect printable = QRect(QPoint(int(c.paper.margins.left() * kDpi), int(c.paper.margins.top() * kDpi)),
                                          QPoint(page.width() - 1 - int(c.paper.margins.right() * kDpi),
                                                 page.height() - 1 - int(c.paper.margins.bottom() * kDpi)))
                                        .adjusted(-2, -2, 2, 2);
            int outside = 0;
            QPoint first;
            for (int y = 0; y < page.height(); ++y) {
                const uchar* line = page.constScanLine(y);
                for (int x = 0; x < page.width(); ++x) {
                    if (line[x] < 128 && !printable.contains(x, y) && outside++ == 0)
                        first = QPoint(x, y);
                }
            }
            EXPECT_EQ(outside, 0) << "first mark outside at " << first.x() << "," << first.y() << " px of a "
                                  << page.width() << "x" << page.height() << " page";
            EXPECT_EQ(printed.placements.size(), 3);
            EXPECT_EQ(decodeAll(printed), BuildRegistrationText(fields).toUtf8());
            if (mode != 0) {
                const QString& text = printed.pageTexts[0];
                EXPECT_EQ(text.count(QStringLiteral("Tape")), 3) << text.toStdString();
                EXPECT_EQ(text.count(QStringLiteral("Fold")), 2);
            }
        }
        ++index;
    }
}

// A printer the dialog set up for a print queue: the form goes to the print system as a
// job, in the page size and printable area the printer gives, with its copies; a queue that
// takes the job and holds it has printed it, and one that refuses it has not.
TEST_F(PrintFormTest, AQueueGetsTheFormAsAJobOrThePrintFails)
{
    testpeers::PrivateCupsd cupsd;
    ASSERT_TRUE(cupsd.started());
    const struct {
        const char* name;
        const char* queue;
        bool printed;
        const char* why;  // part of PrintError when it was not
    } cases[] = {
        {"an accepting queue prints it", "office", true, ""},
        {"a stopped queue holds it", "stopped", true, ""},
        {"a queue that rejects jobs", "rejecting", false,
         "The print queue \"rejecting\" did not take the job: Destination \"rejecting\" is not accepting jobs"},
    };
    for (const auto& c : cases)
        ASSERT_TRUE(cupsd.addQueue(QString::fromLatin1(c.queue)));
    ASSERT_TRUE(cupsd.stop(QStringLiteral("stopped")));
    ASSERT_TRUE(cupsd.reject(QStringLiteral("rejecting")));

    FieldList fields = recordOfBytes(1200);
    int index = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const int jobsBefore = int(cupsd.jobs().size());
        CPrintMeView view;
        view.SetFieldList(&fields);
        view.SetPrintSetup([&](QPrinter& printer, QWidget*) {
            printer.setPrinterName(QString::fromLatin1(c.queue));
            EXPECT_EQ(printer.outputFormat(), QPrinter::NativeFormat);
            printer.setPageSize(QPageSize(QPageSize::A4));
            printer.setPageMargins(QMarginsF(0.25, 0.25, 0.25, 0.25), QPageLayout::Inch);
            printer.setCopyCount(2);
            return true;
        });
        EXPECT_EQ(view.PrintForm(1), c.printed) << view.PrintError().toStdString();
        EXPECT_FALSE(view.WasPrintCancelled());
        const auto jobs = cupsd.jobs();
        if (!c.printed) {
            EXPECT_EQ(view.PrintError(), QString::fromUtf8(c.why));
            EXPECT_EQ(jobs.size(), jobsBefore) << "nothing reached the queue";
            continue;
        }
        EXPECT_TRUE(view.PrintError().isEmpty());
        ASSERT_EQ(jobs.size(), jobsBefore + 1) << cupsd.log().toStdString();
        const auto& job = jobs.last();
        EXPECT_EQ(job.queue, QString::fromLatin1(c.queue));
        EXPECT_EQ(job.copies, 2);
        EXPECT_EQ(job.media, QStringLiteral("A4"));
        // What the queue holds is the form: an A4 page whose symbols read back to the record.
        PrintedForm printed;
        printed.pdf = QDir(testsupport::sandboxRoot()).filePath(QStringLiteral("queued%1.pdf").arg(index));
        testsupport::writeFile(printed.pdf, job.document);
        printed.placements = view.LastSymbolPlacements();
        readBack(printed, QStringLiteral("queued%1").arg(index));
        ASSERT_GE(printed.pages, 1);
        for (const QImage& page : printed.pageImages)
            EXPECT_EQ(page.size(), QSize(2480, 3509));
        EXPECT_TRUE(printed.pageTexts[0].contains(QStringLiteral("Please mail to:")));
        EXPECT_EQ(decodeAll(printed), BuildRegistrationText(fields).toUtf8());
        ++index;
    }
}

TEST_F(PrintFormTest, CancelledPrintDialogPrintsNothing)
{
    FieldList fields = recordOfBytes(50);
    CPrintMeView view;
    EXPECT_EQ(CPrintMeView::LiveView(), &view);
    view.SetFieldList(&fields);
    view.SetPrintSetup([](QPrinter&, QWidget*) { return false; });
    EXPECT_FALSE(view.PrintForm(1));
    EXPECT_TRUE(view.WasPrintCancelled());
}
