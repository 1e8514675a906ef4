#include "platform/text/Ascii.h"
#include "platform/text/CodePoints.h"

#include <gtest/gtest.h>

namespace {

// What a code point is comes from the same Unicode version as the boundaries of characters,
// scripts Qt's own tables do not know yet included.
TEST(CodePoints, PropertiesOfEveryScript)
{
    const struct Case {
        const char* name;
        char32_t c;
        bool letter;
        int digit;  // -1: no decimal digit
        bool number;
    } cases[] = {
        {"an ASCII digit", U'7', false, 7, true},
        {"an Arabic-Indic digit", U'\u0663', false, 3, true},
        {"a Kawi digit", U'\U00011F55', false, 5, true},
        {"a Nag Mundari digit", U'\U0001E4F9', false, 9, true},
        {"a mathematical digit outside the BMP", U'\U0001D7CF', false, 1, true},
        {"a superscript two has a value but is no decimal digit", U'\u00B2', false, -1, true},
        {"a Roman numeral is a number", U'\u216B', false, -1, true},
        {"a Sinhala letter", U'\u0DC1', true, -1, false},
        {"a CJK letter outside the BMP", U'\U00020BB7', true, -1, false},
        {"a Kawi letter", U'\U00011F12', true, -1, false},
        {"a virama is a mark", U'\u0DCA', false, -1, false},
        {"a ZWJ is a format character", U'\u200D', false, -1, false},
        {"a Tibetan tsheg is punctuation", U'\u0F0B', false, -1, false},
        {"a lone surrogate", U'\xD842', false, -1, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(platform::isLetter(c.c), c.letter);
        EXPECT_EQ(platform::isDecimalDigit(c.c), c.digit >= 0);
        EXPECT_EQ(platform::decimalDigitValue(c.c), c.digit);
        EXPECT_EQ(platform::isNumber(c.c), c.number);
    }
}

// What leaves the machine to be dialled: digits of every script as ASCII digits, the full-width
// dial signs as the signs; every other character as it stands, for the dialler to drop.
TEST(Ascii, DigitsAndDialSignsOfEveryScript)
{
    const struct Case {
        const char* name;
        const char16_t* text;
        const char16_t* ascii;
    } cases[] = {
        {"ASCII stands", u"+1 (800) 555-0199,*70#", u"+1 (800) 555-0199,*70#"},
        {"full-width digits and plus", u"\uFF0B\uFF11 \uFF18\uFF10\uFF10 \uFF15\uFF15\uFF15 \uFF10\uFF11\uFF19\uFF19",
         u"+1 800 555 0199"},
        {"full-width star, hash and comma", u"\uFF19\uFF0C\uFF11\uFF18\uFF10\uFF10\uFF0A\uFF15\uFF15\uFF15\uFF03",
         u"9,1800*555#"},
        {"Kawi and Nag Mundari digits", u"\U00011F50\U00011F59\U0001E4F0\U0001E4F9", u"0909"},
        {"Arabic-Indic and Devanagari digits", u"\u0661\u0662\u0966", u"120"},
        {"a superscript is no digit", u"1\u00B2", u"1\u00B2"},
        // A full-width letter or semicolon would be a command to the modem: it stays for the
        // dialler to drop, as do the full-width brackets and dash.
        {"full-width letters and other signs stand", u"\uFF34\uFF30\uFF37\uFF1B\uFF08\uFF0D\uFF09",
         u"\uFF34\uFF30\uFF37\uFF1B\uFF08\uFF0D\uFF09"},
        {"a lone surrogate stands", u"1\xD842", u"1\xD842"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(platform::asciiDigitsAndDialSigns(QString::fromUtf16(c.text)), QString::fromUtf16(c.ascii));
    }
}

}  // namespace
