#pragma once

namespace platform {

// What a code point is, from the ICU that gives `characters` its boundaries, so that where a
// character ends and what it is come from one Unicode version (Qt's own tables are older: they
// know no Kawi or Nag Mundari digits). A lone surrogate is none of these.

// A letter of any script (general category L).
bool isLetter(char32_t c);
// A decimal digit of any script (general category Nd).
bool isDecimalDigit(char32_t c);
// The value 0 to 9 of a decimal digit; -1 for anything else, a superscript two included.
int decimalDigitValue(char32_t c);
// A number of any kind (general category N): a decimal digit, a Roman numeral, a fraction.
bool isNumber(char32_t c);
// Nothing of it is seen when drawn: a control, a format character, a blank other than the
// space, a line or paragraph separator, a code point with no glyph of its own (unassigned,
// private use, a lone surrogate) or one ignored when drawn.
bool isInvisible(char32_t c);

}  // namespace platform
