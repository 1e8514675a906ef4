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

// Whether every code point of `text` is of the class. A combining mark belongs to the letter
// before it and passes with it, so a vowel sign or a combining accent never splits a name; a
// mark after anything else (a digit, a keycap's enclosing mark, nothing) fails. The empty
// text passes.
bool IsAllOfClass(QStringView text, CharacterClass kind);

}  // namespace engine
