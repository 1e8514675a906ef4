#pragma once

// A print system of the test's own: a cupsd on a socket and in folders under the sandbox,
// never the machine's. While it runs, this process's CUPS_SERVER and CUPS_SERVERROOT point
// at it, so libcups here and in every program the test starts reaches only it.

#include "tests/support/TestEnvironment.h"

#include <QByteArray>
#include <QList>
#include <QProcess>
#include <QString>

#include <optional>

namespace testpeers {

class PrivateCupsd {
public:
    PrivateCupsd();
    ~PrivateCupsd();
    PrivateCupsd(const PrivateCupsd&) = delete;
    PrivateCupsd& operator=(const PrivateCupsd&) = delete;

    bool started() const { return started_; }
    QString socket() const { return dir_ + QStringLiteral("/cups.sock"); }
    // The scheduler's program: a copy in the peer's folder, gone with the peer.
    QString program() const { return dir_ + QStringLiteral("/cupsd"); }
    qint64 processId() const { return daemon_.processId(); }

    // A raw queue on the null device, enabled and accepting jobs. Each returns whether the
    // scheduler did it.
    bool addQueue(const QString& name);
    bool reject(const QString& name);  // takes no more jobs (cupsreject)
    bool stop(const QString& name);    // takes jobs and holds them (cupsdisable)
    bool remove(const QString& name);  // the queue is gone (lpadmin -x)

    struct Job {
        int id = 0;
        QString queue;
        QString state;  // "pending", "held", "processing", "stopped", "canceled", "aborted", "completed"
        int copies = 1;
        QString media;
        QByteArray document;  // the spooled file as the scheduler keeps it
    };
    // Every job the scheduler knows, oldest first.
    QList<Job> jobs() const;
    // The scheduler's log, for a failing test's output.
    QByteArray log() const;

private:
    bool admin(const QString& program, const QStringList& args);

    QString dir_;
    QProcess daemon_;
    bool started_ = false;
    std::optional<testsupport::ScopedEnvironmentVariable> server_, serverRoot_;
};

}  // namespace testpeers
