#pragma once

#include "platform/printing/PrintSystem.h"

#include <QList>
#include <QString>

class QPrinter;

namespace engine {

// A job for one of the print system's queues, as the print dialog set the printer up.
struct QueueJob {
    QString destination;  // the queue, without an instance name
    QString title;
    QList<platform::PrintOption> options;
};

// Whether the printer's output goes to a print queue rather than into a file.
bool PrintsToQueue(const QPrinter& printer);

// The job the printer hands to its queue, with the options Qt's own back end passes: the
// page size, copies and collation, sides, orientation, and the queue's options the print
// dialog collected.
QueueJob QueueJobFor(const QPrinter& printer);

}  // namespace engine
