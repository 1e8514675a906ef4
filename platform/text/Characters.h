#pragma once

#include <QList>
#include <QStringView>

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

}  // namespace platform
