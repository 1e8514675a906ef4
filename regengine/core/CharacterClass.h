#pragma once

#include <QStringView>

namespace engine {

// The classes the letter and digit rules of constraints and masks judge typed text by.
enum class CharacterClass {
    Letter,         // a Unicode letter
    Digit,          // a Unicode decimal digit, of any script
    LetterOrDigit,  // a Unicode letter or number
    AsciiDigit,     // "0" to "9"
};

// Whether every character of `text` (its whole characters, as platform::characters cuts them)
// is of the class, judged by the code point it is built on. A letter passes with all that
// joins it, so a vowel sign, a combining accent or a joiner after a virama never splits a name;
// a digit passes only alone (a digit with an accent or a keycap's enclosing mark fails), and a
// mark or joiner with nothing before it fails. The empty text passes.
bool IsAllOfClass(QStringView text, CharacterClass kind);

}  // namespace engine
