#include "platform/text/Characters.h"

#include "platform/text/TextNotice.h"

#include <unicode/ubrk.h>

#include <limits>
#include <memory>

namespace platform {

namespace {

struct BreakIteratorClose {
    void operator()(UBreakIterator* it) const { ubrk_close(it); }
};
using BreakIterator = std::unique_ptr<UBreakIterator, BreakIteratorClose>;

// ICU's character break iterator over `text`, or null when ICU cannot give one (its data
// missing, no memory, a text longer than it indexes); the callers then split at code points,
// which still never halves a pair. The trace says so: a cut would otherwise look wrong for
// no reason a reader could see.
BreakIterator openCharacters(QStringView text)
{
    if (text.isEmpty())
        return nullptr;
    UErrorCode status = U_ZERO_ERROR;
    BreakIterator it;
    if (text.size() > std::numeric_limits<int32_t>::max())
        status = U_INDEX_OUTOFBOUNDS_ERROR;
    else
        it.reset(
            ubrk_open(UBRK_CHARACTER, "", reinterpret_cast<const UChar*>(text.utf16()), int32_t(text.size()), &status));
    if (U_FAILURE(status)) {
        textNotice(QStringLiteral("Text: ICU gives no character boundaries (%1); the text is cut at code points")
                       .arg(QLatin1String(u_errorName(status))));
        return nullptr;
    }
    return it;
}

qsizetype nextCodePoint(QStringView text, qsizetype at)
{
    qsizetype units = 0;
    codePointAt(text, at, units);
    return at + units;
}

// The end of each character of `text`.
QList<qsizetype> characterEnds(QStringView text)
{
    QList<qsizetype> ends;
    if (const BreakIterator it = openCharacters(text)) {
        for (int32_t end = ubrk_following(it.get(), 0); end != UBRK_DONE; end = ubrk_next(it.get()))
            ends << end;
        return ends;
    }
    for (qsizetype at = 0; at < text.size(); at = nextCodePoint(text, at))
        ends << nextCodePoint(text, at);
    return ends;
}

}  // namespace

char32_t codePointAt(QStringView text, qsizetype at, qsizetype& units)
{
    const QChar c = text[at];
    if (c.isHighSurrogate() && at + 1 < text.size() && text[at + 1].isLowSurrogate()) {
        units = 2;
        return QChar::surrogateToUcs4(c, text[at + 1]);
    }
    units = 1;
    return c.unicode();
}

QList<QStringView> characters(QStringView text)
{
    QList<QStringView> out;
    qsizetype start = 0;
    for (const qsizetype end : characterEnds(text)) {
        out << text.sliced(start, end - start);
        start = end;
    }
    return out;
}

qsizetype characterCount(QStringView text)
{
    return characterEnds(text).size();
}

QStringView firstCharacter(QStringView text)
{
    if (text.isEmpty())
        return text;
    if (const BreakIterator it = openCharacters(text))
        return text.first(ubrk_following(it.get(), 0));
    return text.first(nextCodePoint(text, 0));
}

qsizetype characterBoundaryAtOrBefore(QStringView text, qsizetype at)
{
    if (at >= text.size())
        return text.size();
    if (at <= 0)
        return 0;
    // A boundary falls between code points; ICU's "preceding" would pass over the start of
    // the pair `at` splits.
    if (text[at - 1].isHighSurrogate() && text[at].isLowSurrogate())
        --at;
    // Whether `at` is a boundary depends only on what comes before it and on the code point
    // at it, so the iterator reads no further.
    const QStringView read = text.first(std::min(text.size(), at + 2));
    if (const BreakIterator it = openCharacters(read)) {
        if (ubrk_isBoundary(it.get(), int32_t(at)))
            return at;
        const int32_t before = ubrk_preceding(it.get(), int32_t(at));
        return before == UBRK_DONE ? 0 : before;
    }
    return at;
}

}  // namespace platform
