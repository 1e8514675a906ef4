#include "platform/text/Characters.h"

#include "platform/text/TextNotice.h"

#include <unicode/ubrk.h>
#include <unicode/uchar.h>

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

namespace {

void closeIterator(UBreakIterator* it)
{
    if (it != nullptr)
        ubrk_close(it);
}

UBreakIterator* openEmptyIterator()
{
    UErrorCode status = U_ZERO_ERROR;
    UBreakIterator* it = ubrk_open(UBRK_CHARACTER, "", nullptr, 0, &status);
    return U_SUCCESS(status) ? it : nullptr;
}

}  // namespace

namespace {

// Past the first code point of a text that is none of these, the text's own boundaries are
// the ones it has after anything: only a run of regional indicators (paired from its start) and
// an emoji's joiner (which joins the pictograph before it) look further back than one code point.
bool looksBack(char32_t c)
{
    switch (u_getIntPropertyValue(UChar32(c), UCHAR_GRAPHEME_CLUSTER_BREAK)) {
    case U_GCB_EXTEND:
    case U_GCB_ZWJ:
    case U_GCB_REGIONAL_INDICATOR: return true;
    default: return false;
    }
}

}  // namespace

GrowingText::GrowingText(QStringView before, QStringView after)
    : grown_(before.toString()), after_(after), iterator_(openEmptyIterator(), closeIterator)
{
    qsizetype units = 0;
    while (afterHead_ < after.size() && looksBack(codePointAt(after, afterHead_, units)))
        afterHead_ += units;
    if (afterHead_ < after.size())
        afterHead_ += units;
    // The boundaries from the head's end on: the end of the whole text when `after` is empty.
    afterTail_ = after.isEmpty() ? 1 : 0;
    for (const QStringView character : characters(after))
        afterTail_ += character.constEnd() - after.constBegin() >= afterHead_ ? 1 : 0;
}

GrowingText::~GrowingText() = default;

qsizetype GrowingText::boundariesBetween(qsizetype from, qsizetype to, bool& fromIsBoundary)
{
    UErrorCode status = U_ZERO_ERROR;
    if (iterator_ && grown_.size() <= std::numeric_limits<int32_t>::max())
        ubrk_setText(iterator_.get(), reinterpret_cast<const UChar*>(grown_.utf16()), int32_t(grown_.size()), &status);
    if (!iterator_ || U_FAILURE(status))
        return -1;
    fromIsBoundary = from == 0 || ubrk_isBoundary(iterator_.get(), int32_t(from));
    qsizetype n = 0;
    for (int32_t end = ubrk_following(iterator_.get(), int32_t(from)); end != UBRK_DONE && end < to;
         end = ubrk_next(iterator_.get()))
        ++n;
    return n;
}

// Counting waits until a count is asked for, so a text that never comes near its limit is
// never counted. Only the characters from the end last counted on can have changed: that end
// stays a boundary or joins what follows it, and the boundaries past it are counted.
qsizetype GrowingText::grownCount()
{
    if (counted_ == grown_.size())
        return grownCount_;
    bool atCounted = true;
    const qsizetype past = boundariesBetween(counted_, grown_.size() + 1, atCounted);
    grownCount_ = past < 0 ? characterCount(grown_) : grownCount_ - (counted_ > 0 && !atCounted ? 1 : 0) + past;
    counted_ = grown_.size();
    return grownCount_;
}

// The whole text's count is grown_'s, less its end if that joins what follows, plus the
// boundaries from there to the end of `after`'s head, read with what stands before them, and
// those of `after` from its head's end on, which nothing before changes.
qsizetype GrowingText::countWith(QStringView more)
{
    const qsizetype old = grown_.size();
    const qsizetype base = grownCount();
    grown_.append(more);
    grown_.append(after_.first(afterHead_));
    bool atOld = true;
    const qsizetype between = boundariesBetween(old, grown_.size(), atOld);
    const qsizetype total = between < 0 ? characterCount(grown_ + after_.sliced(afterHead_).toString())
                                        : base - (old > 0 && !atOld ? 1 : 0) + between + afterTail_;
    grown_.truncate(old);
    return total;
}

void GrowingText::append(QStringView more)
{
    grown_.append(more);
}

}  // namespace platform
