// Any values as the sender's name, the subject, the recipient and the record (separated by
// NUL bytes, which none of the first three can hold; an empty recipient is a plain one),
// and the name again as the account the sender's address names (as a winbind CORP\john
// or an SSSD john@corp.example): the mail composed of them, read back by GMime's parser,
// has exactly the header fields the composer writes, each line within 998 octets and every
// header line within 78 (76 for one holding an encoded word) but one of an address alone,
// encoded words of at most 75 characters, every continuation line starting with a blank,
// and gives back each value: the body exactly (a CR LF, the mail's own line break, as a
// line feed), the display name and the subject as the values with control characters
// dropped (a run of line breaks or tabs one blank; the name without blanks at its ends),
// the account as the local part of From's address, and the recipient as the one address
// of To. An account that no address can carry is refused, and the mail goes from "owner".
#include <gmime/gmime.h>

#include "platform/mail/GObjectOwner.h"
#include "platform/mail/HeaderText.h"
#include "platform/mail/MailMessage.h"

#include <QByteArrayList>
#include <QDateTime>
#include <QList>
#include <QString>

#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace {

using platform::mail::Owned;

const char* const kFields[] = {"From",       "To",           "Subject",      "Date",
                               "Message-Id", "MIME-Version", "Content-Type", "Content-Transfer-Encoding"};

[[noreturn]] void fault(const char* what, const QByteArray& message)
{
    std::fprintf(stderr, "%s\n---\n%s\n---\n", what, message.constData());
    std::abort();
}

// The rule the composer is held to, written out again here.
QString plainText(const QString& text)
{
    QString out;
    bool inBreak = false;
    for (QChar qc : text) {
        const char16_t c = qc.unicode();
        const bool lineBreak =
            c == '\r' || c == '\n' || c == '\t' || c == 0x0b || c == 0x0c || c == 0x85 || c == 0x2028 || c == 0x2029;
        if (lineBreak) {
            if (!inBreak)
                out += u' ';
            inBreak = true;
        } else if (c >= 0x20 && !(c >= 0x7f && c <= 0x9f)) {
            out += qc;
            inBreak = false;
        }
    }
    return out;
}

// Whether an address can name `account`: printable ASCII and blanks, no "=?", not empty,
// and its local part, quoted unless it is a dot-atom, within SMTP's 64 characters.
bool canBeSender(const QString& account)
{
    if (account.isEmpty() || account.contains(QStringLiteral("=?")))
        return false;
    qsizetype quotedSize = 2;
    bool dotAtom = !account.startsWith(u'.') && !account.endsWith(u'.') && !account.contains(QStringLiteral(".."));
    for (QChar qc : account) {
        const char16_t c = qc.unicode();
        if (c < 0x20 || c > 0x7e)
            return false;
        quotedSize += c == u'\\' || c == u'"' ? 2 : 1;
        const bool atext = (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9') ||
                           QStringLiteral("!#$%&'*+-/=?^_`{|}~.").contains(qc);
        dotAtom = dotAtom && atext;
    }
    return (dotAtom ? account.size() : quotedSize) <= 64;
}

// The local part of an address as its reader means it: a quoted-string's characters.
QString localPart(const QString& address)
{
    const QString local = address.left(address.lastIndexOf(u'@'));
    if (!local.startsWith(u'"') || !local.endsWith(u'"') || local.size() < 2)
        return local;
    QString out;
    for (qsizetype i = 1; i + 1 < local.size(); ++i) {
        if (local[i] == u'\\')
            ++i;
        out += local[i];
    }
    return out;
}

// A display name's blanks at its ends say nothing, and readers drop them.
QString withoutEndBlanks(QString text)
{
    while (text.startsWith(u' '))
        text.remove(0, 1);
    while (text.endsWith(u' '))
        text.chop(1);
    return text;
}

// The raw lines: lengths, the header block's field names in order, its folding and its
// encoded words. Only a line of one address alone may be longer than 78: it cannot fold.
void checkLines(const QByteArray& message, const QString& sender, const QString& recipient)
{
    const QByteArrayList alone = {sender.toLatin1(), '<' + sender.toLatin1() + '>', recipient.trimmed().toLatin1()};
    for (const QByteArray& line : message.split('\n')) {
        if (line.size() > 998)
            fault("a line longer than 998 octets", message);
    }
    const qsizetype end = message.indexOf("\n\n");
    if (end < 0)
        fault("no blank line after the headers", message);
    QByteArrayList names;
    for (const QByteArray& line : message.left(end).split('\n')) {
        if (line.contains('\r'))
            fault("a carriage return in a header line", message);
        if (line.startsWith(' ')) {
            if (names.isEmpty() || line.trimmed().isEmpty())
                fault("a continuation line without a field, or of blanks only", message);
        } else {
            const qsizetype colon = line.indexOf(':');
            if (colon <= 0)
                fault("a header line that starts neither a field nor with a blank", message);
            names.append(line.left(colon));
        }
        if (line.contains("=?") && line.size() > 76)
            fault("a header line holding an encoded word longer than 76 characters", message);
        const QByteArray value = line.startsWith(' ') ? line : line.mid(line.indexOf(':') + 1);
        if (line.size() > 78 && !alone.contains(value.trimmed()))
            fault("a header line longer than 78 characters", message);
        for (const QByteArray& word : line.split(' ')) {
            if (word.contains("=?") && (word.size() > 75 || !word.startsWith("=?UTF-8?Q?") || !word.endsWith("?=")))
                fault("an encoded word the composer does not make, or longer than 75 characters", message);
        }
    }
    QByteArrayList expected;
    for (const char* name : kFields)
        expected.append(name);
    if (names != expected)
        fault("the header fields are not those the composer writes", message);
}

void checkParsed(const QByteArray& message, const QString& name, const QString& account, const QString& recipient,
                 const QString& subject, const QByteArray& body)
{
    Owned<GMimeStream> stream(g_mime_stream_mem_new_with_buffer(message.constData(), size_t(message.size())));
    Owned<GMimeParser> parser(g_mime_parser_new_with_stream(stream.get()));
    Owned<GMimeMessage> parsed(g_mime_parser_construct_message(parser.get(), nullptr));
    if (!parsed)
        fault("GMime reads no message", message);
    // GMime keeps the message's own fields on the message and the content's on its part.
    const auto checkFields = [&message](GMimeObject* object, int first, int count) {
        GMimeHeaderList* headers = g_mime_object_get_header_list(object);
        if (g_mime_header_list_get_count(headers) != count)
            fault("GMime reads another number of header fields", message);
        for (int i = 0; i < count; ++i) {
            if (qstricmp(g_mime_header_get_name(g_mime_header_list_get_header_at(headers, i)), kFields[first + i]) != 0)
                fault("GMime reads other header fields", message);
        }
    };
    checkFields(GMIME_OBJECT(parsed.get()), 0, 6);
    GMimeHeaderList* headers = g_mime_object_get_header_list(GMIME_OBJECT(parsed.get()));

    InternetAddressList* from = g_mime_message_get_from(parsed.get());
    if (internet_address_list_length(from) != 1)
        fault("From is not one address", message);
    InternetAddress* sender = internet_address_list_get_address(from, 0);
    if (!INTERNET_ADDRESS_IS_MAILBOX(sender))
        fault("From is not a mailbox", message);
    const QString address =
        platform::mail::utf8Text(internet_address_mailbox_get_addr(INTERNET_ADDRESS_MAILBOX(sender)));
    if (localPart(address) != account || !address.endsWith(QStringLiteral("@example.com")))
        fault("From's address is not the account's at the host", message);
    if (platform::mail::utf8Text(internet_address_get_name(sender)) != withoutEndBlanks(plainText(name)))
        fault("the display name does not decode to the name", message);

    InternetAddressList* to = g_mime_message_get_addresses(parsed.get(), GMIME_ADDRESS_TYPE_TO);
    if (internet_address_list_length(to) != 1)
        fault("To is not one address", message);
    if (!INTERNET_ADDRESS_IS_MAILBOX(internet_address_list_get_address(to, 0)))
        fault("To is not a mailbox", message);
    // As written: GMime shows a domain's "xn--" labels decoded, as any reader may.
    const char* written = g_mime_header_get_raw_value(g_mime_header_list_get_header_at(headers, 1));
    if (QByteArray(written).trimmed() != recipient.trimmed().toUtf8())
        fault("To's address is not the recipient", message);

    if (platform::mail::utf8Text(g_mime_message_get_subject(parsed.get())) != plainText(subject))
        fault("the subject does not decode to the subject", message);

    GMimeObject* part = g_mime_message_get_mime_part(parsed.get());
    if (part == nullptr || !GMIME_IS_TEXT_PART(part))
        fault("no text part", message);
    checkFields(part, 6, 2);
    Owned<GMimeStream> decoded(g_mime_stream_mem_new());
    GMimeDataWrapper* content = g_mime_part_get_content(GMIME_PART(part));
    if (content == nullptr || g_mime_data_wrapper_write_to_stream(content, decoded.get()) < 0)
        fault("the body cannot be decoded", message);
    GByteArray* bytes = g_mime_stream_mem_get_byte_array(GMIME_STREAM_MEM(decoded.get()));
    // A text's line break goes as the mail's own, which a reader gives back as a line feed.
    QByteArray expected = body;
    expected.replace("\r\n", "\n");
    if (QByteArray(reinterpret_cast<const char*>(bytes->data), qsizetype(bytes->len)) != expected)
        fault("the body does not decode to the record", message);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > 0x10000)
        return 0;
    static const bool initialized = [] {
        g_mime_init();
        return true;
    }();
    (void)initialized;
    const QByteArray input(reinterpret_cast<const char*>(data), qsizetype(size));
    QByteArrayList parts;
    qsizetype from = 0;
    while (parts.size() < 3) {
        const qsizetype nul = input.indexOf('\0', from);
        if (nul < 0)
            break;
        parts.append(input.mid(from, nul - from));
        from = nul + 1;
    }
    parts.append(input.mid(from));
    while (parts.size() < 4)
        parts.append(QByteArray());
    const QString name = platform::mail::utf8Text(parts[0].constData());
    const QString subject = platform::mail::utf8Text(parts[1].constData());
    const QString recipient =
        parts[2].isEmpty() ? QStringLiteral("register@example.com") : platform::mail::utf8Text(parts[2].constData());
    const QByteArray& body = parts[3];

    const QDateTime now = QDateTime::fromSecsSinceEpoch(1772874330);
    QString account = name;
    QString sender = platform::mail::mailAddress(account, QStringLiteral("example.com"));
    QByteArray message;
    const bool accepted = platform::mail::composeMessage(name, sender, recipient, subject, body, now, message);
    if (!accepted) {
        account = QStringLiteral("owner");
        sender = QStringLiteral("owner@example.com");
        // Refused for its recipient: nothing more to read.
        if (!platform::mail::composeMessage(name, sender, recipient, subject, body, now, message))
            return 0;
    }
    if (accepted != canBeSender(name))
        fault(accepted ? "a sender no address can carry was taken" : "an account an address can carry was refused",
              message);
    checkLines(message, sender, recipient);
    checkParsed(message, name, account, recipient, subject, body);
    return 0;
}
