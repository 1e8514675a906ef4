#pragma once

// The real Exim (exim4-daemon-light) run privately: its own configuration, spool, log and
// mailbox under the test's sandbox, no daemon, every recipient's mail delivered at once
// (-odi) into one mailbox file as it came in, with Exim's Received line on top, and errors
// on its standard error (-oep) instead of in a bounce. OVEX_SENDMAIL is pointed at a
// wrapper that runs it so while it lives. A refusing one denies every message in its
// non-SMTP ACL.
//
// Exim reads a configuration other than its own only for root: for anyone else it gives up
// its privileges and can no longer deliver as the mailbox's user. Usable() says so.

#include "tests/support/TestEnvironment.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QString>

#include <optional>

#include <sys/stat.h>
#include <unistd.h>

namespace testsupport {

class PrivateExim {
public:
    static constexpr const char* kExim = "/usr/sbin/exim4";

    explicit PrivateExim(bool refuse = false) : folder_(QDir(sandboxRoot()).filePath(QStringLiteral("exim")))
    {
        QDir(folder_).removeRecursively();
        for (const char* sub : {"spool", "log", "mail"})
            QDir().mkpath(QDir(folder_).filePath(QString::fromLatin1(sub)));
        // Deliveries run as nobody, never as root: it must reach the mailbox's folder.
        for (const QString& dir : {sandboxRoot(), folder_})
            ::chmod(QFile::encodeName(dir).constData(), 0711);
        ::chmod(QFile::encodeName(MailFolder()).constData(), 01777);
        const QString config = QDir(folder_).filePath(QStringLiteral("exim.conf"));
        writeFile(config,
                  QStringLiteral("primary_hostname = ovex.test\n"
                                 "qualify_domain = ovex.test\n"
                                 "spool_directory = %1/spool\n"
                                 "log_file_path = %1/log/%slog\n"
                                 "exim_user = root\n"
                                 "exim_group = root\n"
                                 "keep_environment =\n"
                                 "%2"
                                 "begin acl\n"
                                 "refuse:\n"
                                 "  deny message = Registrations are not taken here\n"
                                 "begin routers\n"
                                 "everyone:\n"
                                 "  driver = accept\n"
                                 "  transport = mailbox\n"
                                 "begin transports\n"
                                 "mailbox:\n"
                                 "  driver = appendfile\n"
                                 "  file = %3\n"
                                 "  user = nobody\n"
                                 "  mode = 0666\n"
                                 "  message_prefix =\n"
                                 "  message_suffix =\n"
                                 "  return_path_add = false\n"
                                 "  envelope_to_add = false\n"
                                 "  delivery_date_add = false\n"
                                 "begin retry\n"
                                 "* * F,1m,1m\n")
                      .arg(folder_, refuse ? QStringLiteral("acl_not_smtp = refuse\n") : QString(), MailboxPath())
                      .toUtf8());
        program_ = QDir(folder_).filePath(QStringLiteral("sendmail"));
        writeExecutable(program_,
                        QStringLiteral("#!/bin/sh\nexec %1 -C '%2' -odi -oep \"$@\"\n").arg(kExim, config).toUtf8());
        setting_.emplace("OVEX_SENDMAIL", program_.toLocal8Bit());
    }

    // False, saying why, where Exim cannot run privately here.
    static bool Usable(QString* why)
    {
        if (!QFileInfo(QString::fromLatin1(kExim)).isExecutable()) {
            *why = QStringLiteral("no Exim at %1 (exim4-daemon-light)").arg(QString::fromLatin1(kExim));
            return false;
        }
        if (::geteuid() != 0) {
            *why = QStringLiteral("Exim reads a private configuration only for root");
            return false;
        }
        return true;
    }

    const QString& Program() const { return program_; }
    QString MailFolder() const { return QDir(folder_).filePath(QStringLiteral("mail")); }
    QString MailboxPath() const { return QDir(MailFolder()).filePath(QStringLiteral("mailbox")); }
    QByteArray Mailbox() const { return readFile(MailboxPath()); }
    // Exim's main log, to show when a test fails.
    QByteArray Log() const { return readFile(QDir(folder_).filePath(QStringLiteral("log/mainlog"))); }

private:
    QString folder_;
    QString program_;
    std::optional<ScopedEnvironmentVariable> setting_;
};

}  // namespace testsupport
