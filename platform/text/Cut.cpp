#include "platform/text/Cut.h"

#include "platform/text/Characters.h"

namespace platform {

qsizetype cutLength(QStringView text, qsizetype n)
{
    if (text.size() <= n)
        return text.size();
    if (n <= 0)
        return 0;
    if (const qsizetype at = characterBoundaryAtOrBefore(text, n); at > 0)
        return at;
    // The first character alone is longer than the limit: keep its whole code points that fit.
    return text[n - 1].isHighSurrogate() && text[n].isLowSurrogate() ? n - 1 : n;
}

QString cutText(const QString& text, qsizetype n)
{
    return text.left(cutLength(text, n));
}

QString cutTextToUtf8(const QString& text, qsizetype bytes)
{
    // The units whose UTF-8 fits, counted by code point (a lone surrogate as three bytes, the
    // most an encoder writes for it), then the cut to that many units.
    qsizetype used = 0;
    qsizetype units = 0;
    while (units < text.size()) {
        const char16_t c = text[units].unicode();
        const bool pair = QChar::isHighSurrogate(c) && units + 1 < text.size() && text[units + 1].isLowSurrogate();
        const qsizetype size = pair ? 4 : c < 0x80 ? 1 : c < 0x800 ? 2 : 3;
        if (used + size > bytes)
            break;
        used += size;
        units += pair ? 2 : 1;
    }
    return cutText(text, units);
}

}  // namespace platform
