#pragma once

#include <QString>
#include <QStringView>

namespace platform {

// The one cut of a text to a limit. It ends between whole characters (Characters.h): never
// inside a surrogate pair, between a letter and its marks, inside a flag or an emoji
// sequence, so the result may be shorter than the limit. It never empties a text that has
// anything to keep: when the first character is itself longer than the limit, the cut falls
// at the last whole code point before the limit instead.

// How many UTF-16 units of `text` a cut to at most `n` units keeps.
qsizetype cutLength(QStringView text, qsizetype n);
// At most `n` UTF-16 units of `text`.
QString cutText(const QString& text, qsizetype n);
// At most `bytes` bytes of `text` in UTF-8.
QString cutTextToUtf8(const QString& text, qsizetype bytes);

}  // namespace platform
