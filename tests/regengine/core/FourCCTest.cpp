/*
 * Pins down two small code types. FourCC is built from narrow or wide text, raw bytes or a text
 * stream, and the tests cover its byte order, its default value and exact equality. Further tests
 * cover which codes may appear bare in a line or among quoted items, and the escaped form used in
 * traces. LangCode is a three-byte language code with a times-33 hash, a translation map and a
 * current language. SetMapping and SetCurrent are static calls whose effects the following checks
 * read back.
 */
#include "regengine/core/FourCC.h"
#include "regengine/core/LangCode.h"
#include "regengine/core/QmStrStream.h"

#include <gtest/gtest.h>

using namespace engine;

namespace {

// Builds bytes from int values, so 0 and bytes above 127 can be listed without a string terminator
// cutting them short.
QByteArray bytes(std::initializer_list<int> list)
{
    QByteArray out;
    for (int b : list)
        out += char(b);
    return out;
}

TEST(FourCC, GoesToFilesAsItsFourBytesFirstCharacterFirst)
{
    // The first character is the first byte, whether the source text is narrow or wide.
    EXPECT_EQ(FourCC("MFGR").Bytes(), bytes({0x4D, 0x46, 0x47, 0x52}));
    EXPECT_EQ(FourCC(u"MFGR").Bytes(), bytes({0x4D, 0x46, 0x47, 0x52}));
    char out[4] = {};
    // CopyTo writes exactly four bytes and no terminator.
    FourCC("PROD").CopyTo(out);
    EXPECT_EQ(QByteArray(out, 4), QByteArray("PROD"));
    EXPECT_EQ(FourCC::FromBytes(bytes({0x4D, 0x46, 0x47, 0x52})), FourCC("MFGR"));
}

TEST(FourCC, DefaultIsFourQuestionMarksAndEqualityIsExact)
{
    // A default code is four '?' bytes, the value that a failed ReadFourCC leaves in place.
    EXPECT_EQ(FourCC(), FourCC("????"));
    EXPECT_NE(FourCC(), FourCC("MFGR"));
    // Comparison is byte for byte, so case matters.
    EXPECT_NE(FourCC("MFGR"), FourCC("mfgr"));
    EXPECT_TRUE(FourCC("ENGL").IsEqual(FourCC(u"ENGL")));
}

TEST(FourCC, ConstructionFromTexts)
{
    struct Case {
        const char* name;
        FourCC code;
        QByteArray expected;
    };
    // A text is read up to four units or its terminator, whichever comes first, and a shorter one
    // pads with zeros: "ABC" gives its terminator's 0 as the fourth byte.
    const Case cases[] = {
        {"six wide letters keep the first four", FourCC(u"MFGRXY"), "MFGR"},
        {"three characters end in the terminator's 0", FourCC(u"ABC"), bytes({'A', 'B', 'C', 0})},
        {"two characters stop at the end and pad", FourCC(u"AB"), bytes({'A', 'B', 0, 0})},
        {"empty text is all 0", FourCC(u""), bytes({0, 0, 0, 0})},
        {"narrow text stops at its terminator", FourCC("XY"), bytes({'X', 'Y', 0, 0})},
        {"characters above 255 lose their high byte", FourCC(u"\u0141\u20ACAB"), bytes({0x41, 0xAC, 'A', 'B'})},
        {"blanks are bytes too", FourCC(u"A B "), "A B "},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.code.Bytes(), c.expected) << c.name;
}

TEST(FourCC, TextFormAlwaysHasFourCharacters)
{
    FourCC code("MFGR");
    // A zero first byte checks that FieldCodeToString keeps all four positions instead of stopping
    // at the 0.
    code.SetFirstByte(0);
    const QString text = FieldCodeToString(code);
    ASSERT_EQ(text.size(), 4);
    EXPECT_EQ(text[0], QChar());
    EXPECT_EQ(text.mid(1), u"FGR");
    // ToWide reads each byte as Latin-1, so the byte 0xE9 becomes U+00E9.
    EXPECT_EQ(FourCC("ab\xE9z").ToWide(), QString::fromUtf16(u"ab\u00E9z"));
    EXPECT_EQ(code[1], 'F');
}

TEST(FourCC, ReadFromStream)
{
    struct Case {
        const char16_t* text;
        bool ok;
        QByteArray code;
        const char16_t* rest;
    };
    // Blanks, tabs and line ends are skipped first, then exactly the next four characters are
    // taken, blanks included: "MF GR" gives "MF G" and leaves "R".
    const Case cases[] = {
        {u"   MFGR more", true, "MFGR", u" more"},
        {u"MF GR", true, "MF G", u"R"},
        {u"\t\r\nPROD", true, "PROD", u""},
        // Too short: the code keeps its value and the stream fails.
        {u"  AB", false, "????", u""},
        {u"", false, "????", u""},
    };
    for (const Case& c : cases) {
        QmStrStream stream{QString::fromUtf16(c.text)};
        FourCC code;
        EXPECT_EQ(ReadFourCC(stream, code), c.ok) << QString::fromUtf16(c.text).toStdString();
        EXPECT_EQ(code.Bytes(), c.code);
        EXPECT_EQ(stream.fail(), !c.ok);
        if (c.ok) {
            EXPECT_EQ(stream.text().mid(stream.pos()), QString::fromUtf16(c.rest));
        }
    }
    QmStrStream stream(QStringLiteral(" -RGC 1"));
    // The stream constructor reads the same way; '-' is just another byte.
    EXPECT_EQ(FourCC(stream), FourCC("-RGC"));
}

TEST(LangCode, NarrowAndWideCodesCompareByAllThreeBytes)
{
    // Narrow and wide texts give equal codes, and only three characters count, so "ENGLISH" equals
    // "ENG". A two-letter code has 0 as its third byte, which makes it differ from "ENU".
    EXPECT_EQ(LangCode("EN"), LangCode(u"EN"));
    EXPECT_NE(LangCode("EN"), LangCode("ENU"));
    EXPECT_EQ(LangCode("ENGLISH"), LangCode("ENG"));
    EXPECT_EQ(LangCode(u"EN").GetString(), u"EN");
    EXPECT_EQ(LangCode("CHS").GetString(), u"CHS");
    EXPECT_EQ(LangCode("EN")[2], 0);
}

// Whether a code reads back as itself from a line of code, ':' and value (read back
// trimmed, '#' a comment and '>' a marker first), and bare among quoted items (a blank ends
// it, '"' opens a quote, a backslash escapes a backslash).
TEST(FourCC, WhichCodesStandInTheTextForms)
{
    const struct {
        const char* name;
        QByteArray code;
        bool line;
        bool quotedItems;
    } cases[] = {
        {"letters", "MFGR", true, true},
        {"a line feed", bytes({'A', '\n', 'B', 'C'}), false, false},
        {"a carriage return", bytes({'A', 'B', 'C', '\r'}), false, false},
        {"a tab", bytes({'A', '\t', 'B', 'C'}), false, false},
        {"a NUL", bytes({'A', 'B', 'C', 0}), false, false},
        {"a C1 next line", bytes({'A', 'B', 0x85, 'C'}), false, false},
        {"a colon", "A:BC", false, false},
        {"a comment's mark first", "#REF", false, false},
        {"a marker first", ">End", false, false},
        {"marks after the first byte", "A#>C", true, true},
        {"a leading blank", " ABC", false, false},
        {"a leading no-break space", bytes({0xA0, 'A', 'B', 'C'}), false, false},
        {"a no-break space inside", bytes({'A', 0xA0, 'B', 'C'}), true, true},
        {"a trailing blank, followed by the separator", "ABC ", true, false},
        {"a blank inside", "A BC", true, false},
        {"a double quote", "A\"BC", true, false},
        {"a backslash", "A\\BC", true, true},
        {"a last backslash, followed by '='", "ABC\\", true, true},
        {"two backslashes", "A\\\\B", true, false},
        {"Latin-1 letters", bytes({0xC4, 'B', 0xE9, 'D'}), true, true},
        {"the packet's end code", "ZZZZ", true, true},
    };
    // Each code is tested in both forms. A line refuses control bytes, the C1 next line, a colon,
    // and a leading blank, no-break space, '#' or '>'. Quoted items also refuse a blank, a double
    // quote and a double backslash.
    for (const auto& c : cases) {
        const FourCC code = FourCC::FromBytes(c.code);
        EXPECT_EQ(CodeStandsIn(code), c.line) << c.name;
        EXPECT_EQ(CodeStandsIn(code, CodeForm::QuotedItems), c.quotedItems) << c.name;
    }
}

TEST(FourCC, ATraceShowsACodeOnOneLine)
{
    EXPECT_EQ(CodeForTrace(FourCC("MFGR")), u"MFGR");
    // Bytes that could break the line are written as \x with two lowercase hex digits, and so are
    // 0x7F, 0x85, 0xA0, a double quote and a backslash.
    EXPECT_EQ(CodeForTrace(FourCC::FromBytes(bytes({'A', '\n', 'B', 0}))), u"A\\x0aB\\x00");
    // A printable Latin-1 byte such as 0xE9 shows as itself; a blank also stays as it is.
    EXPECT_EQ(CodeForTrace(FourCC::FromBytes(bytes({0xA0, 0x85, 0x7F, 0xE9}))), u"\\xa0\\x85\\x7f\u00e9");
    EXPECT_EQ(CodeForTrace(FourCC("A\"\\ ")), u"A\\x22\\x5c ");
}

TEST(LangCode, HashIsTimes33OverTheText)
{
    // The hash starts at 0 and, for each byte before the first 0, multiplies by 33 and adds the
    // byte: "EN" is 69*33+78 = 2355, and an empty code is 0.
    EXPECT_EQ(HashLangCode(LangCode("EN")), 69u * 33u + 78u);
    EXPECT_EQ(HashLangCode(LangCode("CHS")), (67u * 33u + 72u) * 33u + 83u);
    EXPECT_EQ(HashLangCode(LangCode()), 0u);
}

TEST(LangCode, MapTranslatesOnlyWhatItHolds)
{
    EXPECT_EQ(LangCode::Translate(LangCode("CHS")), LangCode("CHS"));
    // A second mapping for the same code replaces the first; a code with no mapping translates to
    // itself.
    LangCode::SetMapping(LangCode("CHS"), LangCode("ZX"));
    LangCode::SetMapping(LangCode("CHS"), LangCode("ZH"));
    EXPECT_EQ(LangCode::Translate(LangCode("CHS")), LangCode("ZH"));
    EXPECT_EQ(LangCode::Translate(LangCode("FR")), LangCode("FR"));
}

TEST(LangCode, CurrentLanguageIsEnglishUntilSet)
{
    // Passes only if nothing earlier in the process has called SetCurrent.
    EXPECT_EQ(LangCode::Current(), LangCode("EN"));
    LangCode::SetCurrent(LangCode("DEU"));
    EXPECT_EQ(LangCode::Current().GetString(), u"DEU");
}

}  // namespace
