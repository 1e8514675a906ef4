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

// The code point at `at` of `text` and, in `units`, how many UTF-16 units it takes: a
// surrogate pair is one code point, a lone surrogate stands for itself.
char32_t CodePointAt(QStringView text, qsizetype at, qsizetype& units);

// Whether every code point of `text` is of the class. A combining mark belongs to the letter
// before it and passes with it, so a vowel sign or a combining accent never splits a name; a
// mark after anything else (a digit, a keycap's enclosing mark, nothing) fails. The empty
// text passes.
bool IsAllOfClass(QStringView text, CharacterClass kind);

}  // namespace engine
