#pragma once

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>

namespace platform {

// A job option as the print system names it ("media", "A4").
using PrintOption = QPair<QByteArray, QByteArray>;

// The machine's print queues, as far as a program that prints needs them.
class PrintSystem {
public:
    virtual ~PrintSystem() = default;
    // Hands the finished document `file` to the queue `destination` as one job named
    // `title`, with `options`. The job's id once the print system has taken the job (a
    // stopped queue takes and holds it); 0 when it did not, with `error` saying why.
    virtual int submitFile(const QString& destination, const QString& file, const QString& title,
                           const QList<PrintOption>& options, QString* error = nullptr) = 0;
};

// The machine's print system: CUPS.
PrintSystem& printSystem();

}  // namespace platform
