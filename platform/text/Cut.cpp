#include "platform/text/Cut.h"

#include <QTextBoundaryFinder>

#include <algorithm>

namespace platform {

namespace {

bool splitsPair(QStringView text, qsizetype at)
{
    return at > 0 && at < text.size() && text[at - 1].isHighSurrogate() && text[at].isLowSurrogate();
}

}  // namespace

qsizetype cutLength(QStringView text, qsizetype n)
{
    if (text.size() <= n)
        return text.size();
    if (n <= 0)
        return 0;
    // Whether the cut splits a character depends only on what comes before it and on the
    // character at it, so the finder reads no further than that.
    QTextBoundaryFinder characters(QTextBoundaryFinder::Grapheme, text.data(), std::min(text.size(), n + 2));
    characters.setPosition(n);
    qsizetype at = n;
    // Qt 6.4's finder reports a boundary at every unit of a run of a Brahmic or Thai letter
    // followed by characters outside the Basic Multilingual Plane, so a boundary it gives
    // inside a surrogate pair is no boundary.
    while (at > 0 && (!characters.isAtBoundary() || splitsPair(text, at)))
        at = std::max<qsizetype>(characters.toPreviousBoundary(), 0);
    if (at == 0)
        at = splitsPair(text, n) ? n - 1 : n;
    return at;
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
