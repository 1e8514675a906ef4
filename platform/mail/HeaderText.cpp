#include "platform/mail/HeaderText.h"

#include <QStringList>

#include <algorithm>
#include <cstring>

namespace platform::mail {

namespace {

// RFC 5322's line length every folded line keeps to, RFC 2047's for a line that holds an
// encoded word, its longest encoded word, and the longest word that goes as it is (a
// longer one is encoded, which can be cut anywhere).
constexpr qsizetype kLineLimit = 78;
constexpr qsizetype kEncodedLineLimit = 76;
constexpr qsizetype kEncodedWordLimit = 75;
constexpr qsizetype kPlainWordLimit = 64;
// The longest local part SMTP carries (quotes and escapes included), and the longest path.
constexpr qsizetype kLocalPartLimit = 64;
constexpr qsizetype kAddressLimit = 254;
constexpr char kWordStart[] = "=?UTF-8?Q?";
constexpr char kWordEnd[] = "?=";
// What one encoded word holds besides its characters, and the most one character takes.
constexpr qsizetype kWordFrame = sizeof(kWordStart) - 1 + sizeof(kWordEnd) - 1;
constexpr qsizetype kLongestCharacter = 12;

bool isLineBreak(char16_t c)
{
    return c == u'\r' || c == u'\n' || c == u'\t' || c == 0x0b || c == 0x0c || c == 0x85 || c == 0x2028 || c == 0x2029;
}

bool isControl(char16_t c)
{
    return c < 0x20 || (c >= 0x7f && c <= 0x9f);
}

bool isAsciiAlnum(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}

// RFC 5322's atext: what a word of a display name or an address may hold unquoted.
bool isAtext(char c)
{
    return isAsciiAlnum(c) || (c != '\0' && std::strchr("!#$%&'*+-/=?^_`{|}~", c) != nullptr);
}

// Words of printable ASCII, one blank between two, none at either end, none of them long,
// and nothing a reader could take for an encoded word: such a text goes as it is. A
// display name's words must also be atoms (no specials that would need quoting).
bool isPlain(const QString& text, bool phrase)
{
    if (text.isEmpty() || text.startsWith(u' ') || text.endsWith(u' ') || text.contains(QStringLiteral("  ")) ||
        text.contains(QStringLiteral("=?")))
        return false;
    qsizetype word = 0;
    for (QChar qc : text) {
        const char16_t c = qc.unicode();
        if (c == u' ') {
            word = 0;
            continue;
        }
        if (c < 0x21 || c > 0x7e || (phrase && !isAtext(char(c))) || ++word > kPlainWordLimit)
            return false;
    }
    return true;
}

// One field being written: tokens separated by blanks, a line folded before a token that
// would pass the limit, which is the shorter one for a line holding an encoded word.
class FieldWriter {
public:
    explicit FieldWriter(const char* name) : out_(name) { out_ += ':'; }

    qsizetype lineLength() const { return out_.size() - (out_.lastIndexOf('\n') + 1); }
    // Room for a token (an encoded word, or not) after a blank on the current line.
    qsizetype room(bool encoded) const
    {
        return (encoded || lineEncoded_ ? kEncodedLineLimit : kLineLimit) - lineLength() - 1;
    }
    void add(const QByteArray& token, bool encoded = false)
    {
        const bool lineHasToken = out_.lastIndexOf('\n') >= 0 || out_.contains(' ');
        if (token.size() > room(encoded) && lineHasToken) {
            out_ += '\n';
            lineEncoded_ = false;
        }
        out_ += ' ';
        out_ += token;
        lineEncoded_ = lineEncoded_ || encoded;
    }
    QByteArray finish() { return out_ + '\n'; }

private:
    QByteArray out_;
    bool lineEncoded_ = false;
};

// A character, its one or two UTF-16 units, as RFC 2047's Q encoding writes it in any
// header: letters, digits and a few marks as they are, a blank as "_", everything else its
// UTF-8 bytes as "=XX". The units are converted as they stand: a conversion from UTF-32
// would take U+FEFF for a byte-order mark and drop it.
QByteArray encodedCharacter(QStringView character)
{
    const char16_t c = character.front().unicode();
    if (character.size() == 1 && c < 0x80 && c != 0 &&
        (isAsciiAlnum(char(c)) || std::strchr("!*+-/", int(c)) != nullptr))
        return QByteArray(1, char(c));
    if (c == u' ')
        return QByteArrayLiteral("_");
    QByteArray out;
    for (char b : character.toUtf8())
        out += '=' + QByteArray::number(quint8(b), 16).rightJustified(2, '0').toUpper();
    return out;
}

// The whole text as encoded words, each whole characters, blanks included: readers drop
// the folding between two encoded words, so the text comes back exactly.
void addEncoded(FieldWriter& writer, const QString& text)
{
    qsizetype i = 0;
    while (i < text.size()) {
        qsizetype limit = std::min(kEncodedWordLimit, writer.room(true));
        if (limit < kWordFrame + kLongestCharacter)
            limit = kEncodedWordLimit;
        QByteArray word(kWordStart);
        while (i < text.size()) {
            const qsizetype units =
                text[i].isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate() ? 2 : 1;
            const QByteArray c = encodedCharacter(QStringView(text).sliced(i, units));
            if (word.size() + c.size() + qsizetype(sizeof(kWordEnd) - 1) > limit)
                break;
            word += c;
            i += units;
        }
        word += kWordEnd;
        writer.add(word, true);
    }
}

void addText(FieldWriter& writer, const QString& text)
{
    if (isPlain(text, false)) {
        for (const QString& word : text.split(u' '))
            writer.add(word.toLatin1());
    } else {
        addEncoded(writer, text);
    }
}

// A dot-atom: labels of atext (or, for a host, letters, digits and hyphens) between dots.
bool isDotAtom(QByteArrayView text, bool host)
{
    if (text.isEmpty())
        return false;
    qsizetype label = 0;
    for (char c : text) {
        if (c == '.') {
            if (label == 0)
                return false;
            label = 0;
            continue;
        }
        if (!(host ? isAsciiAlnum(c) || c == '-' : isAtext(c)) || (host && ++label > 63))
            return false;
        if (!host)
            ++label;
    }
    return label > 0;
}

}  // namespace

QString headerText(const QString& text)
{
    QString out;
    out.reserve(text.size());
    bool inBreak = false;
    for (QChar qc : text) {
        const char16_t c = qc.unicode();
        if (isLineBreak(c)) {
            if (!inBreak)
                out += u' ';
            inBreak = true;
        } else if (!isControl(c)) {
            out += qc;
            inBreak = false;
        }
    }
    return out;
}

bool isPlainAddress(const QString& address)
{
    // "=?" is left to encoded words.
    if (address.isEmpty() || address.size() > kAddressLimit || address.contains(QStringLiteral("=?")))
        return false;
    for (QChar c : address) {
        if (c.unicode() < 0x21 || c.unicode() > 0x7e)
            return false;
    }
    const QByteArray ascii = address.toLatin1();
    const qsizetype at = ascii.lastIndexOf('@');
    if (at <= 0 || at > kLocalPartLimit)
        return false;
    return isDotAtom(QByteArrayView(ascii).first(at), false) && isDotAtom(QByteArrayView(ascii).sliced(at + 1), true);
}

QString mailAddress(const QString& localPart, const QString& domain)
{
    const bool ascii = std::all_of(localPart.begin(), localPart.end(),
                                   [](QChar c) { return c.unicode() >= 0x21 && c.unicode() <= 0x7e; });
    if (ascii && isDotAtom(localPart.toLatin1(), false))
        return localPart + u'@' + domain;
    QString quoted(u'"');
    for (QChar c : localPart) {
        if (c == u'\\' || c == u'"')
            quoted += u'\\';
        quoted += c;
    }
    return quoted + QStringLiteral("\"@") + domain;
}

bool isSenderAddress(const QString& address)
{
    if (!address.startsWith(u'"'))
        return isPlainAddress(address);
    // The quoted-string: printable ASCII and blanks, a backslash escaping the character
    // after it, up to the first double quote not escaped; then "@" and a plain domain.
    if (address.size() > kAddressLimit || address.contains(QStringLiteral("=?")))
        return false;
    qsizetype end = 1;
    for (; end < address.size() && address[end] != u'"'; ++end) {
        if (address[end] == u'\\')
            ++end;
        if (end == address.size() || address[end].unicode() < 0x20 || address[end].unicode() > 0x7e)
            return false;
    }
    // Not empty, closed, within SMTP's length and followed by "@" and a domain.
    if (end == 1 || end >= kLocalPartLimit || end + 2 >= address.size() || address[end + 1] != u'@')
        return false;
    const QString domain = address.sliced(end + 2);
    return isPlainAddress(QStringLiteral("a@") + domain);
}

QByteArray textField(const char* name, const QString& text)
{
    FieldWriter writer(name);
    const QString clean = headerText(text);
    if (!clean.isEmpty())
        addText(writer, clean);
    return writer.finish();
}

QByteArray mailboxField(const char* name, const QString& displayName, const QString& address)
{
    FieldWriter writer(name);
    // Blanks at a name's ends say nothing, and readers drop them.
    QString clean = headerText(displayName);
    while (clean.startsWith(u' '))
        clean.remove(0, 1);
    while (clean.endsWith(u' '))
        clean.chop(1);
    const QByteArray ascii = address.toLatin1();
    if (clean.isEmpty()) {
        writer.add(ascii);
        return writer.finish();
    }
    // A plain name is never folded: readers keep the fold inside a name's words (GMime
    // does), which they drop between encoded words.
    const QByteArray angle = '<' + ascii + '>';
    if (isPlain(clean, true) && clean.size() + angle.size() + 1 <= writer.room(false))
        writer.add(clean.toLatin1());
    else
        addEncoded(writer, clean);
    writer.add(angle);
    return writer.finish();
}

}  // namespace platform::mail
