#include "regengine/core/CharacterClass.h"

#include "platform/text/Characters.h"

#include <QChar>

namespace engine {

namespace {

bool isMark(char32_t c)
{
    switch (QChar::category(c)) {
    case QChar::Mark_NonSpacing:
    case QChar::Mark_SpacingCombining:
    case QChar::Mark_Enclosing: return true;
    default: return false;
    }
}

bool isOfClass(char32_t c, CharacterClass kind)
{
    switch (kind) {
    case CharacterClass::Letter: return QChar::isLetter(c);
    case CharacterClass::Digit: return QChar::isDigit(c);
    case CharacterClass::LetterOrDigit: return QChar::isLetterOrNumber(c);
    case CharacterClass::AsciiDigit: return c >= U'0' && c <= U'9';
    }
    return false;
}

}  // namespace

bool IsAllOfClass(QStringView text, CharacterClass kind)
{
    bool afterLetter = false;
    qsizetype units = 0;
    for (qsizetype at = 0; at < text.size(); at += units) {
        const char32_t c = platform::codePointAt(text, at, units);
        if (isMark(c)) {
            if (!afterLetter)
                return false;
        } else if (isOfClass(c, kind)) {
            afterLetter = QChar::isLetter(c);
        } else {
            return false;
        }
    }
    return true;
}

}  // namespace engine
