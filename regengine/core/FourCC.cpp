#include "regengine/core/FourCC.h"

#include "regengine/core/QmStrStream.h"
#include "regengine/core/ScriptReading.h"

#include <QHashFunctions>

namespace engine {

FourCC::FourCC() : bytes_{'?', '?', '?', '?'} {}

FourCC::FourCC(QStringView text) : bytes_{0, 0, 0, 0}
{
    AssignWide(text);
}

FourCC::FourCC(const char* text) : bytes_{0, 0, 0, 0}
{
    for (size_t i = 0; text != nullptr && i < 4 && text[i] != '\0'; ++i)
        bytes_[i] = static_cast<quint8>(text[i]);
}

FourCC::FourCC(QmStrStream& stream) : FourCC()
{
    ReadFourCC(stream, *this);
}

FourCC FourCC::FromBytes(QByteArrayView bytes)
{
    FourCC code;
    for (qsizetype i = 0; i < 4; ++i)
        code.bytes_[static_cast<size_t>(i)] = i < bytes.size() ? static_cast<quint8>(bytes[i]) : 0;
    return code;
}

void FourCC::AssignWide(QStringView text)
{
    for (qsizetype i = 0; i < 4; ++i)
        bytes_[static_cast<size_t>(i)] = i < text.size() ? static_cast<quint8>(text[i].unicode() & 0xFF) : 0;
}

void FourCC::CopyTo(char* out) const
{
    for (size_t i = 0; i < 4; ++i)
        out[i] = static_cast<char>(bytes_[i]);
}

QByteArray FourCC::Bytes() const
{
    return QByteArray(reinterpret_cast<const char*>(bytes_.data()), 4);
}

QString FourCC::ToWide() const
{
    QString text(4, QChar());
    for (size_t i = 0; i < 4; ++i)
        text[qsizetype(i)] = QChar(static_cast<char16_t>(bytes_[i]));
    return text;
}

QString FieldCodeToString(const FourCC& code)
{
    return code.ToWide();
}

// What the forms' readers do with such a byte:
// - a control character: a line's reader ends the line at LF, CR, VT, FF or NEL, the bar
//   code's and the tab-separated record's end the field at TAB, a NUL fails the whole
//   registration file, the client's calls drop the other C0 controls, and an 8-bit reader of
//   the private-prefs text takes C1 bytes for other characters; no value holds one either;
// - ':': the line splits at the first one;
// - first, a blank or U+00A0 (the line is read back trimmed), '#' (a comment) or '>' (a
//   marker);
// - bare among quoted items, a blank (the item ends), '"' (a quote opens) or two backslashes
//   (read as one).
bool CodeStandsIn(const FourCC& code, CodeForm form)
{
    const QChar first{char16_t(code[0])};
    if (first.isSpace() || first == u'#' || first == u'>')
        return false;
    for (int i = 0; i < 4; ++i) {
        const QChar c{char16_t(code[i])};
        if (c.category() == QChar::Other_Control || c == u':')
            return false;
        if (form == CodeForm::QuotedItems && (c == u' ' || c == u'"' || (c == u'\\' && i < 3 && code[i + 1] == '\\')))
            return false;
    }
    return true;
}

QString CodeForTrace(const FourCC& code)
{
    QString text;
    for (int i = 0; i < 4; ++i) {
        const quint8 b = code[i];
        const bool plain = (b >= 0x20 && b < 0x7F && b != '\\' && b != '"') || b > 0xA0;
        text += plain ? QString(QChar(char16_t(b))) : QStringLiteral("\\x%1").arg(b, 2, 16, QLatin1Char('0'));
    }
    return text;
}

bool ReadFourCC(QmStrStream& stream, FourCC& code)
{
    SkipScriptBlanks(stream);
    QString four;
    for (int i = 0; i < 4; ++i) {
        QChar c;
        if (!stream.get(c))
            return false;
        four += c;
    }
    code.AssignWide(four);
    return true;
}

size_t qHash(const FourCC& code, size_t seed) noexcept
{
    return ::qHash(code.Bytes(), seed);
}

}  // namespace engine
