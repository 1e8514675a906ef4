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
    return isDecimalDigit(c) ? int(u_charDigitValue(UChar32(c))) : -1;
}

bool isNumber(char32_t c)
{
    return inCategories(c, U_GC_N_MASK);
}

}  // namespace platform
