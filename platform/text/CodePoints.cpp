/*
 * Answers Unicode category questions from ICU's own character data, mostly by testing a code
 * point's general-category bit against a category mask.
 */
#include "platform/text/CodePoints.h"

#include <unicode/uchar.h>

namespace platform {

namespace {

bool inCategories(char32_t c, uint32_t mask)
{
    return (U_GET_GC_MASK(UChar32(c)) & mask) != 0;
}

}  // namespace

bool isLetter(char32_t c)
{
    return inCategories(c, U_GC_L_MASK);
}

bool isDecimalDigit(char32_t c)
{
    return inCategories(c, U_GC_ND_MASK);
}

int decimalDigitValue(char32_t c)
{
    // The Nd check comes first, so only a decimal digit ever gets a value from ICU.
    return isDecimalDigit(c) ? int(u_charDigitValue(UChar32(c))) : -1;
}

bool isNumber(char32_t c)
{
    return inCategories(c, U_GC_N_MASK);
}

// The plain space is excepted before the switch because it is a space separator. Any code point
// whose category is not listed still counts as invisible if ICU marks it default-ignorable.
bool isInvisible(char32_t c)
{
    if (c == U' ')
        return false;
    switch (u_charType(UChar32(c))) {
    case U_CONTROL_CHAR:
    case U_FORMAT_CHAR:
    case U_SPACE_SEPARATOR:
    case U_LINE_SEPARATOR:
    case U_PARAGRAPH_SEPARATOR:
    case U_UNASSIGNED:
    case U_PRIVATE_USE_CHAR:
    case U_SURROGATE: return true;
    default: return u_hasBinaryProperty(UChar32(c), UCHAR_DEFAULT_IGNORABLE_CODE_POINT);
    }
}

}  // namespace platform
