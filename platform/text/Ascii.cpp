#include "platform/text/Ascii.h"

#include "platform/text/Characters.h"
#include "platform/text/CodePoints.h"

namespace platform {

namespace {
inline char16_t lower(char16_t c)
{
    return (c >= u'A' && c <= u'Z') ? char16_t(c + 32) : c;
}
inline char16_t upper(char16_t c)
{
    return (c >= u'a' && c <= u'z') ? char16_t(c - 32) : c;
}
}  // namespace

QString asciiLower(const QString& s)
{
    QString r = s;
    for (QChar& c : r)
        c = QChar(lower(c.unicode()));
    return r;
}

QString asciiUpper(const QString& s)
{
    QString r = s;
    for (QChar& c : r)
        c = QChar(upper(c.unicode()));
    return r;
}

QByteArray asciiLower(const QByteArray& s)
{
    QByteArray r = s;
    for (char& c : r)
        if (c >= 'A' && c <= 'Z')
            c = char(c + 32);
    return r;
}

int asciiCompareIgnoreCase(const QString& a, const QString& b)
{
    const qsizetype n = qMin(a.size(), b.size());
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t x = lower(a[i].unicode()), y = lower(b[i].unicode());
        if (x != y)
            return x < y ? -1 : 1;
    }
    return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
}

bool asciiEqualsIgnoreCase(const QString& a, const QString& b)
{
    return a.size() == b.size() && asciiCompareIgnoreCase(a, b) == 0;
}

QString asciiDigitsAndDialSigns(const QString& s)
{
    QString out;
    out.reserve(s.size());
    qsizetype units = 0;
    for (qsizetype i = 0; i < s.size(); i += units) {
        const char32_t c = codePointAt(s, i, units);
        // Only decimal digits: a superscript two has a digit value too, but is no digit to dial.
        // Only the four dial signs of the full-width forms: a full-width "T", "P", "W" or ";"
        // would become a command to the modem, so it stands, for the dialler to drop.
        if (const int value = decimalDigitValue(c); value >= 0)
            out += QChar(char16_t(u'0' + value));
        else if (c == U'\uFF0B' || c == U'\uFF0A' || c == U'\uFF03' || c == U'\uFF0C')
            out += QChar(char16_t(c - 0xFEE0));
        else
            out += QStringView(s).sliced(i, units);
    }
    return out;
}

}  // namespace platform
