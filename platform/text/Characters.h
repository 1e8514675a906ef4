#pragma once

#include <QList>
#include <QString>
#include <QStringView>

#include <memory>

struct UBreakIterator;

namespace platform {

// A text's characters as a reader sees them: Unicode's extended grapheme clusters (UAX #29),
// from ICU's character break iterator. A letter keeps its combining marks and vowel signs, a
// flag its two letters, an emoji its skin tone and the rest of its ZWJ sequence, CR its LF.
// A surrogate pair is never split; a lone surrogate is a character of its own.

// The code point at `at` of `text` and, in `units`, how many UTF-16 units it takes: a
// surrogate pair is one code point, a lone surrogate stands for itself.
char32_t codePointAt(QStringView text, qsizetype at, qsizetype& units);
// The characters of `text`, in order, each a non-empty view into it.
QList<QStringView> characters(QStringView text);
// How many characters `text` holds.
qsizetype characterCount(QStringView text);
// The first character of `text`; empty only when the text is.
QStringView firstCharacter(QStringView text);
// The last boundary between characters at or before `at` (0 when the first character reaches
// past it). Only the text up to the character at `at` is read.
qsizetype characterBoundaryAtOrBefore(QStringView text, qsizetype at);

// A text that grows at one point: `before`, what is appended, then `after`. It keeps the
// count of the whole text's characters as it grows, so that judging each appended character
// against the text it would make costs what that character costs, not what the text does.
class GrowingText {
public:
    GrowingText(QStringView before, QStringView after);
    ~GrowingText();
    GrowingText(const GrowingText&) = delete;
    GrowingText& operator=(const GrowingText&) = delete;

    // How many characters the whole text would hold with `more` appended; nothing is kept.
    qsizetype countWith(QStringView more);
    void append(QStringView more);
    // `before` and what was appended.
    const QString& grown() const { return grown_; }
    // The whole text's length in UTF-16 units.
    qsizetype size() const { return grown_.size() + after_.size(); }

private:
    // The characters of grown_ as a text of its own.
    qsizetype grownCount();
    // Over grown_ as it stands: whether `from` is a boundary, and how many boundaries lie past
    // it and before `to`; -1 when ICU gives none.
    qsizetype boundariesBetween(qsizetype from, qsizetype to, bool& fromIsBoundary);

    QString grown_;
    // The characters of grown_'s first counted_ units.
    qsizetype counted_ = 0;
    qsizetype grownCount_ = 0;
    QStringView after_;
    // The units of `after` up to its first code point whose boundaries nothing before it changes.
    qsizetype afterHead_ = 0;
    // The boundaries of `after` from afterHead_ on.
    qsizetype afterTail_ = 0;
    std::unique_ptr<UBreakIterator, void (*)(UBreakIterator*)> iterator_;
};

}  // namespace platform
