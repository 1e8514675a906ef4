// GMime first: the glib headers it pulls in use names that Qt's headers define as macros.
#include <gmime/gmime.h>

#include "platform/mail/MailMessage.h"

#include "platform/mail/GObjectOwner.h"

#include "platform/mail/HeaderText.h"
#include "platform/text/Utf8.h"

#include <QFile>
#include <QSysInfo>

#include <mutex>
#include <pwd.h>
#include <unistd.h>

namespace platform::mail {

namespace {

// The longest body line that goes as it is; QP's own lines are no longer.
constexpr qsizetype kPlainLineLimit = 76;

// 7bit only for short lines of printable ASCII that end in no blank (a server may strip
// one); anything else is quoted-printable, which keeps every byte.
bool plainSevenBit(const QByteArray& body)
{
    qsizetype column = 0;
    char last = '\n';
    for (const char c : body) {
        if (c == '\n') {
            if (last == ' ' || last == '\t')
                return false;
            column = 0;
        } else if ((quint8(c) < 0x20 && c != '\t') || quint8(c) >= 0x7f || ++column > kPlainLineLimit) {
            return false;
        }
        last = c;
    }
    return last != ' ' && last != '\t';
}

}  // namespace

bool composeMessage(const QString& senderName, const QString& senderAddress, const QString& recipient,
                    const QString& subject, const QByteArray& body, const QDateTime& now, QByteArray& message,
                    QString* error)
{
    static std::once_flag initialized;
    std::call_once(initialized, [] { g_mime_init(); });

    // The recipient is also sendmail's argument: one address, or the To header and the
    // program would disagree on who gets the mail.
    const QString to = recipient.trimmed();
    if (!isPlainAddress(to)) {
        if (error != nullptr)
            *error = QStringLiteral("The recipient \"%1\" is not one plain mail address").arg(headerText(recipient));
        return false;
    }
    // The sender may be an account such as CORP\john, its local part a quoted-string.
    if (!isSenderAddress(senderAddress)) {
        if (error != nullptr)
            *error = QStringLiteral("The sender \"%1\" is not one mail address").arg(headerText(senderAddress));
        return false;
    }

    // GMime folds and encodes what it is given as it sees fit, which can start a line of a
    // header at its first column or keep text that looks like an encoded word; the header
    // fields are written here instead, and GMime composes the body.
    QByteArray out = mailboxField("From", senderName, senderAddress);
    out += mailboxField("To", QString(), to);
    out += textField("Subject", subject);
    GDateTime* date = g_date_time_new_from_unix_local(now.toSecsSinceEpoch());
    if (date != nullptr) {
        char* text = g_mime_utils_header_format_date(date);
        out += "Date: " + QByteArray(text) + '\n';
        g_free(text);
        g_date_time_unref(date);
    }
    const QByteArray domain = senderAddress.mid(senderAddress.lastIndexOf(u'@') + 1).toLatin1();
    char* id = g_mime_utils_generate_message_id(domain.constData());
    out += "Message-Id: <" + QByteArray(id) + ">\n";
    g_free(id);
    out += "MIME-Version: 1.0\n";

    // The body as bytes, not as a C string: it may hold anything the record holds.
    Owned<GMimeTextPart> part(g_mime_text_part_new_with_subtype("plain"));
    Owned<GMimeStream> stream(g_mime_stream_mem_new_with_buffer(body.constData(), size_t(body.size())));
    Owned<GMimeDataWrapper> content(g_mime_data_wrapper_new_with_stream(stream.get(), GMIME_CONTENT_ENCODING_DEFAULT));
    g_mime_part_set_content(GMIME_PART(part.get()), content.get());
    g_mime_text_part_set_charset(part.get(), "UTF-8");
    const GMimeContentEncoding encoding =
        plainSevenBit(body) ? GMIME_CONTENT_ENCODING_7BIT : GMIME_CONTENT_ENCODING_QUOTEDPRINTABLE;
    g_mime_part_set_content_encoding(GMIME_PART(part.get()), encoding);
    char* text = g_mime_object_to_string(GMIME_OBJECT(part.get()), g_mime_format_options_get_default());
    out += text != nullptr ? text : "";
    g_free(text);
    message = out;
    return true;
}

QString utf8Text(const char* utf8)
{
    return platform::fromUtf8(utf8);
}

QString senderAddress()
{
    QString account;
    if (const passwd* entry = ::getpwuid(::geteuid()); entry != nullptr && entry->pw_name != nullptr)
        account = QString::fromLocal8Bit(entry->pw_name);
    if (account.isEmpty())
        account = qEnvironmentVariable("LOGNAME", qEnvironmentVariable("USER", QStringLiteral("nobody")));
    QString host;
    QFile mailname(QStringLiteral("/etc/mailname"));
    if (mailname.open(QIODevice::ReadOnly))
        host = QString::fromLatin1(mailname.readLine()).trimmed();
    if (host.isEmpty())
        host = QSysInfo::machineHostName();
    // A host name no address can carry is no help to a reader; the local machine is.
    if (!isPlainAddress(QStringLiteral("a@") + host))
        host = QStringLiteral("localhost");
    return mailAddress(account, host);
}

QString sendmailProgram()
{
    const QString configured = qEnvironmentVariable("OVEX_SENDMAIL");
    return configured.isEmpty() ? QStringLiteral("/usr/sbin/sendmail") : configured;
}

}  // namespace platform::mail
