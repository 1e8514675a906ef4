/*
 * Checks the typed formatter against a table of printf-style patterns. Each Case holds a pattern,
 * its FormatArg values and the text expected; run passes the arguments as a span, and a
 * parameterized suite runs one test per row, named by the row's name. A second test checks that
 * the ASCII case helpers fold only A to Z and leave other letters, such as a dotted or dotless I,
 * as they are.
 */
#include "platform/text/Ascii.h"
#include "platform/text/Format.h"

#include <gtest/gtest.h>

using platform::FormatArg;

namespace {

struct Case {
    const char* name;
    QString pattern;
    std::vector<FormatArg> args;
    QString expected;
};

// The span covers exactly the vector's arguments. A pattern asking for more gets empty text for
// each extra conversion, as MissingArgumentsWriteNothing expects.
QString run(const Case& c)
{
    return platform::format(c.pattern, std::span<const FormatArg>(c.args));
}

const Case kCases[] = {
    {"Text",
     "Unable to lock database file: %s",
     {QStringLiteral("database is locked")},
     "Unable to lock database file: database is locked"},
    {"WideAndLongForms",
     "%S|%ls|%ld|%lld|%I64d",
     {QStringLiteral("a"), QStringLiteral("b"), 42L, -7LL, 5LL},
     "a|b|42|-7|5"},
    {"StatusStamp", "%c %02.2d%02.2d%02.2d%02.2d%02.2d", {QChar(u'R'), 8, 3, 5, 14, 7}, "R 0803051407"},
    {"WidthAndAlign",
     "[%5s][%-5s][%05d][%-4d]",
     {QStringLiteral("ab"), QStringLiteral("cd"), -42, 7},
     "[   ab][cd   ][-0042][7   ]"},
    {"Hex", "%x %X %08lX %#x", {255, 255, 0x80000000u, 16}, "ff FF 80000000 0x10"},
    {"NegativeAsUnsigned", "%u %x", {-1, -1}, "4294967295 ffffffff"},
    {"Percent", "100%% sure", {}, "100% sure"},
    // A server text asking for more arguments than there are gets nothing, never memory.
    {"MissingArgumentsWriteNothing", "%s and %d and %s", {QStringLiteral("one")}, "one and  and "},
    {"MismatchedTypesStaySafe", "%d %s %c", {QStringLiteral("12abc"), 34, QStringLiteral("xyz")}, "12 34 x"},
    {"UnknownConversionCopied", "%n %p %q", {1}, "%n %p %q"},
    {"TrailingPercent", "50%", {}, "50%"},
    {"StarWidth", "[%*d]", {4, 7}, "[   7]"},
    {"PrecisionCutsText", "%.3s", {QStringLiteral("abcdef")}, "abc"},
    {"PrecisionKeepsWholeCharacters", "%.3s", {QStringLiteral("ab\U0001F600")}, "ab"},
    {"CharOfATextIsItsFirstWholeCharacter",
     "'%c' '%c'",
     {QStringLiteral("\U0001F600x"), QStringLiteral("e\u0301z")},
     "'\U0001F600' 'e\u0301'"},
    {"CharOfACharacterNameIsTheWholeName",
     "'%c' '%s' '%-8c'",
     {FormatArg::characterName(QStringLiteral("U+000D U+000A")), FormatArg::characterName(QStringLiteral("U+0085")),
      FormatArg::characterName(QStringLiteral("U+200B"))},
     "'U+000D U+000A' 'U+0085' 'U+200B  '"},
    {"Unicode", "%s \u2014 %c", {QStringLiteral("Gr\u00fc\u00dfe"), QChar(0x20AC)}, "Gr\u00fc\u00dfe \u2014 \u20ac"},
    {"Real", "%.2f", {3.14159}, "3.14"},
};

class SafeFormat : public ::testing::TestWithParam<Case> {};

TEST_P(SafeFormat, Formats)
{
    EXPECT_EQ(run(GetParam()), GetParam().expected);
}

// The lambda turns each row's name into the test's name. gtest takes only letters, digits and
// underscores there, so the names are CamelCase with no blanks.
INSTANTIATE_TEST_SUITE_P(Table, SafeFormat, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(Ascii, FoldsOnlyAToZ)
{
    EXPECT_EQ(platform::asciiLower(QStringLiteral("UserOptIn \u0130\u00c9")), QStringLiteral("useroptin \u0130\u00c9"));
    EXPECT_EQ(platform::asciiUpper(QStringLiteral("enu \u0131")), QStringLiteral("ENU \u0131"));
    EXPECT_TRUE(platform::asciiEqualsIgnoreCase(QStringLiteral("MFGR"), QStringLiteral("mfgr")));
    EXPECT_FALSE(platform::asciiEqualsIgnoreCase(QStringLiteral("I"), QStringLiteral("\u0131")));
    EXPECT_LT(platform::asciiCompareIgnoreCase(QStringLiteral("abc"), QStringLiteral("ABD")), 0);
    EXPECT_LT(platform::asciiCompareIgnoreCase(QStringLiteral("ab"), QStringLiteral("ABC")), 0);
}

}  // namespace
