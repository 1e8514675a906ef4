#include "regengine/print/QueueJob.h"

#include <QPageLayout>
#include <QPrintEngine>
#include <QPrinter>
#include <QStringList>

namespace engine {

namespace {

// The print engine property under which Qt's print dialog keeps the queue's own options
// (name, value, name, value, ...); Qt gives it no public name.
constexpr auto kQueueOptionsProperty = QPrintEngine::PrintEnginePropertyKey(0xfe00);

}  // namespace

bool PrintsToQueue(const QPrinter& printer)
{
    return printer.outputFormat() == QPrinter::NativeFormat && printer.outputFileName().isEmpty() &&
           !printer.printerName().isEmpty();
}

QueueJob QueueJobFor(const QPrinter& printer)
{
    QueueJob job;
    // "name/instance": an instance is only a set of options the dialog has read already.
    job.destination = printer.printerName().section(u'/', 0, 0);
    job.title = printer.docName().isEmpty() ? QStringLiteral("Registration form") : printer.docName();

    const QPageLayout layout = printer.pageLayout();
    auto add = [&](const QByteArray& name, const QByteArray& value) { job.options.append({name, value}); };
    add("media", layout.pageSize().key().toUtf8());
    if (printer.copyCount() > 1) {
        add("copies", QByteArray::number(printer.copyCount()));
        if (printer.collateCopies())
            add("Collate", "True");
    }
    switch (printer.duplex()) {
    case QPrinter::DuplexNone: add("sides", "one-sided"); break;
    case QPrinter::DuplexAuto:
        add("sides", layout.orientation() == QPageLayout::Portrait ? "two-sided-long-edge" : "two-sided-short-edge");
        break;
    case QPrinter::DuplexLongSide: add("sides", "two-sided-long-edge"); break;
    case QPrinter::DuplexShortSide: add("sides", "two-sided-short-edge"); break;
    }
    if (layout.orientation() == QPageLayout::Landscape)
        add("landscape", QByteArray());

    QPrintEngine* engine = printer.printEngine();
    const QStringList queueOptions =
        engine != nullptr ? engine->property(kQueueOptionsProperty).toStringList() : QStringList();
    for (qsizetype i = 0; i + 1 < queueOptions.size(); i += 2)
        add(queueOptions[i].toUtf8(), queueOptions[i + 1].toUtf8());
    return job;
}

}  // namespace engine
