#pragma once

#include <QString>

namespace platform {

// Where the text helpers say that they did less than asked (ICU giving no boundaries, so a
// text is cut at code points). The layers keep no trace of their own: the engine points
// this at its trace. None is set at first, and then nothing is said.
using TextNotice = void (*)(const QString& text);
void setTextNotice(TextNotice notice);
// Says `text` through the notice set, if any.
void textNotice(const QString& text);

}  // namespace platform
