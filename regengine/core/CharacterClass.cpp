#include "regengine/core/CharacterClass.h"

#include "platform/text/Characters.h"
#include "platform/text/CodePoints.h"

#include <algorithm>

namespace engine {

namespace {

// Whether `character` (one whole character) is of the class. A letter is judged by the code
// point it is built on and takes whatever the rules join to it: its marks and vowel signs, and
// the joiners (U+200D, U+200C) that shape it with the next one. A digit must stand alone: a
// mark or a keycap's enclosing mark makes it something else.
bool isOfClass(QStringView character, CharacterClass kind)
{
    qsizetype units = 0;
    const char32_t base = platform::codePointAt(character, 0, units);
    const bool alone = units == character.size();
    switch (kind) {
    case CharacterClass::Letter: return platform::isLetter(base);
    case CharacterClass::Digit: return alone && platform::isDecimalDigit(base);
    case CharacterClass::LetterOrDigit: return platform::isLetter(base) || (alone && platform::isNumber(base));
    case CharacterClass::AsciiDigit: return alone && base >= U'0' && base <= U'9';
    }
    return false;
}

}  // namespace

bool IsAllOfClass(QStringView text, CharacterClass kind)
{
    const QList<QStringView> characters = platform::characters(text);
    return std::all_of(characters.begin(), characters.end(),
                       [kind](QStringView character) { return isOfClass(character, kind); });
}

}  // namespace engine
