#include "platform/mail/Mail.h"

#include "platform/mail/HeaderText.h"
#include "platform/mail/MailMessage.h"
#include "platform/process/Process.h"

#include <QDateTime>
#include <QFileInfo>

#include <mutex>
#include <string>

namespace {

// One text for the process, not per thread: the engine sends from its one UI thread, and
// dynamic thread-local storage of a library loaded by name trips LeakSanitizer's scan.
std::mutex g_errorLock;
std::string g_lastError;

int fail(int code, const QString& why)
{
    const std::lock_guard<std::mutex> lock(g_errorLock);
    g_lastError = why.toStdString();
    return code;
}

}  // namespace

extern "C" {

int ovex_mail_api_version(void)
{
    return OVEX_MAIL_API_VERSION;
}

int ovex_mail_is_available(void)
{
    const QFileInfo program(platform::mail::sendmailProgram());
    return program.isFile() && program.isExecutable() ? 1 : 0;
}

int ovex_mail_send(const OvexMailMessage* message)
{
    {
        const std::lock_guard<std::mutex> lock(g_errorLock);
        g_lastError.clear();
    }
    if (message == nullptr || message->recipient == nullptr)
        return fail(OVEX_MAIL_E_INVALID_RECIPS, QStringLiteral("No recipient"));
    const QString recipient = platform::mail::utf8Text(message->recipient).trimmed();
    // The address is also the program's argument: a list, or a name beside it, would mail
    // someone the To header does not name.
    if (!platform::mail::isPlainAddress(recipient))
        return fail(OVEX_MAIL_E_INVALID_RECIPS, QStringLiteral("The recipient \"%1\" is not one plain mail address")
                                                    .arg(platform::mail::headerText(recipient)));
    const QString program = platform::mail::sendmailProgram();
    if (!ovex_mail_is_available())
        return fail(OVEX_MAIL_E_FAILURE, QStringLiteral("No mail program at %1").arg(program));

    const QByteArray body =
        message->body != nullptr ? QByteArray(message->body, qsizetype(message->bodyLength)) : QByteArray();
    QByteArray text;
    QString why;
    if (!platform::mail::composeMessage(platform::mail::utf8Text(message->senderName), platform::mail::senderAddress(),
                                        recipient, platform::mail::utf8Text(message->subject), body,
                                        QDateTime::currentDateTime(), text, &why))
        return fail(OVEX_MAIL_E_FAILURE, why);

    // -oi: a line of a single dot is text, not the end; "--" keeps the address an address.
    platform::InputRun run;
    if (!platform::runWithInput(program, {QStringLiteral("-oi"), QStringLiteral("--"), recipient}, text,
                                OVEX_MAIL_TIMEOUT_MS, run, &why))
        return fail(OVEX_MAIL_E_FAILURE, why);
    if (!run.finished)
        return fail(OVEX_MAIL_E_FAILURE, QStringLiteral("%1 did not finish in time").arg(program));
    if (run.signal != 0)
        return fail(OVEX_MAIL_E_FAILURE, QStringLiteral("%1 was ended by signal %2").arg(program).arg(run.signal));
    switch (run.exitCode) {
    case 0:
        // Its word that it took the message counts only once it has read all of it: a
        // program that ends without reading its input has taken nothing.
        if (run.inputTaken == text.size())
            return OVEX_MAIL_SUCCESS;
        return fail(OVEX_MAIL_E_FAILURE, QStringLiteral("%1 ended without reading the whole message (%2 of %3 bytes)")
                                             .arg(program)
                                             .arg(run.inputTaken)
                                             .arg(text.size()));
    case 67:  // EX_NOUSER
        return fail(OVEX_MAIL_E_UNKNOWN_RECIPIENT, QStringLiteral("Unknown recipient %1").arg(recipient));
    case 75:  // EX_TEMPFAIL: not taken now
        return fail(OVEX_MAIL_E_FAILURE, QStringLiteral("%1 could not take the message now (exit 75)").arg(program));
    case -1: return fail(OVEX_MAIL_E_FAILURE, QStringLiteral("%1 ended, but how is not known").arg(program));
    default:
        return fail(OVEX_MAIL_E_FAILURE, QStringLiteral("%1 failed with exit code %2").arg(program).arg(run.exitCode));
    }
}

const char* ovex_mail_last_error_text(void)
{
    const std::lock_guard<std::mutex> lock(g_errorLock);
    return g_lastError.c_str();
}

}  // extern "C"
