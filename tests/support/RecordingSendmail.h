#pragma once

// A sendmail program that records what it was given: its arguments one a line in
// "argv", its standard input in "message", and exits with the code in the file "exit"
// (0 when there is none). SetReads makes it one that reads only part of its input, none, or
// closes it. OVEX_SENDMAIL is pointed at it while it lives. Read() reads the message back
// as a strict RFC 5322 reader does (Python's email parser, tests/peers/check_mail.py).

#include "tests/support/TestEnvironment.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QString>

namespace testsupport {

class RecordingSendmail {
public:
    RecordingSendmail()
        : folder_(QDir(sandboxRoot()).filePath(QStringLiteral("sendmail"))),
          program_(QDir(folder_).filePath(QStringLiteral("sendmail"))),
          setting_("OVEX_SENDMAIL", program_.toLocal8Bit())
    {
        QDir().mkpath(folder_);
        writeFile(program_, QStringLiteral("#!/bin/sh\n"
                                           "dir='%1'\n"
                                           "printf '%s\\n' \"$@\" > \"$dir/argv\"\n"
                                           "if [ ! -f \"$dir/reads\" ]; then cat > \"$dir/message\"\n"
                                           "elif [ \"$(cat \"$dir/reads\")\" = closed ]; then exec 0<&-\n"
                                           "elif [ \"$(cat \"$dir/reads\")\" -gt 0 ]; then\n"
                                           "  dd bs=\"$(cat \"$dir/reads\")\" count=1 iflag=fullblock status=none "
                                           "of=\"$dir/message\"\n"
                                           "fi\n"
                                           "[ -f \"$dir/exit\" ] && exit \"$(cat \"$dir/exit\")\"\n"
                                           "exit 0\n")
                                .arg(folder_)
                                .toUtf8());
        QFile::setPermissions(program_, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        Reset();
    }

    void SetExitCode(int code) { writeFile(QDir(folder_).filePath(QStringLiteral("exit")), QByteArray::number(code)); }
    // Reads only the first `bytes` of its input (0: none), or closes it unread (-1).
    void SetReads(qint64 bytes)
    {
        writeFile(QDir(folder_).filePath(QStringLiteral("reads")), bytes < 0 ? "closed" : QByteArray::number(bytes));
    }
    void Reset()
    {
        for (const char* name : {"argv", "message", "exit", "reads"})
            QFile::remove(QDir(folder_).filePath(QString::fromLatin1(name)));
    }
    bool Ran() const { return QFile::exists(QDir(folder_).filePath(QStringLiteral("argv"))); }
    QByteArray Argv() const { return readFile(QDir(folder_).filePath(QStringLiteral("argv"))); }
    QByteArray Message() const { return readFile(QDir(folder_).filePath(QStringLiteral("message"))); }
    const QString& Program() const { return program_; }

    // What the strict reader found: header_names, from_name (and from_name_rfc2047),
    // from_address (with from_local_part, unquoted, and from_domain), to, subject,
    // mime_version, content_type, charset, transfer_encoding, has_date, body (decoded, in
    // base64), longest_line, longest_encoded_word and longest_encoded_line (of the header
    // lines holding an encoded word); empty, with `defect` saying why, when it refused the
    // message.
    QJsonObject Read(QString* defect = nullptr) const
    {
        return ReadMail(QDir(folder_).filePath(QStringLiteral("message")), defect);
    }
    // The same for the mail in `path`.
    static QJsonObject ReadMail(const QString& path, QString* defect = nullptr)
    {
        const RunResult r =
            runProgram(QStringLiteral("python3"), {sourceDir() + QStringLiteral("/tests/peers/check_mail.py"), path});
        if (defect != nullptr)
            *defect = QString::fromUtf8(r.err);
        return r.exitCode == 0 ? QJsonDocument::fromJson(r.out).object() : QJsonObject();
    }
    // The body as the strict reader decoded it.
    static QByteArray Body(const QJsonObject& read)
    {
        return QByteArray::fromBase64(read.value("body").toString().toLatin1());
    }

private:
    QString folder_;
    QString program_;
    ScopedEnvironmentVariable setting_;
};

}  // namespace testsupport
