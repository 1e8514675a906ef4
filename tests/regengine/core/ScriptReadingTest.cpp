/*
 * Tests the script-reading helpers that work on a QmStrStream. They cover token and line readers,
 * the stream's number parsing and its sticky fail state, hex unescaping, URL encoding and
 * grapheme-aware cutting of encoded text, and keyword lookup. QmRect reading shares a static
 * previous rectangle and a relative-mode switch, so each case sets both before it reads.
 */
#include "regengine/core/QmRect.h"
#include "regengine/core/QmStrStream.h"
#include "regengine/core/ScriptReading.h"

#include <gtest/gtest.h>

using namespace engine;

// Printing rectangles in failure messages.
void PrintTo(const QmRect& r, std::ostream* os)
{
    *os << "(" << r.left << ", " << r.top << ", " << r.right << ", " << r.bottom << ")";
}

namespace {

// Returns the unread part of the stream, which shows exactly where a reader stopped and which
// delimiter it consumed.
QString rest(const QmStrStream& stream)
{
    return stream.text().mid(stream.pos());
}

TEST(ScriptToken, Table)
{
    struct Case {
        const char16_t* text;
        const char16_t* token;
        const char16_t* rest;
    };
    const Case cases[] = {
        {u"\"a b\" next", u"a b", u" next"},   {u"\"say \\\"hi\\\"\"", u"say \"hi\"", u""},
        {u"abc\tdef", u"abc", u"def"},         {u"abc\ndef", u"abc", u"def"},
        {u"abc\r\ndef", u"abc", u"\ndef"},     {u"  x\\ny", u"x\ny", u""},
        {u"a\\qb c", u"a\\qb", u"c"},          {u"back\\\\slash", u"back\\slash", u""},
        {u"\"open\nrest", u"open", u"rest"},   {u"\"\" after", u"", u" after"},
        {u"Ovex\\\\Ovex", u"Ovex\\Ovex", u""},
    };
    for (const Case& c : cases) {
        QmStrStream stream{QString::fromUtf16(c.text)};
        EXPECT_EQ(ReadScriptToken(stream), QString::fromUtf16(c.token)) << QString::fromUtf16(c.text).toStdString();
        EXPECT_EQ(rest(stream), QString::fromUtf16(c.rest)) << QString::fromUtf16(c.text).toStdString();
    }
}

// Reading the final token reaches eof without failing. Only a read with nothing left returns a
// null string and sets fail.
TEST(ScriptToken, LastTokenOfTheTextStillCountsAndNothingLeftFails)
{
    QmStrStream stream(QStringLiteral("  last"));
    EXPECT_EQ(ReadScriptToken(stream), u"last");
    EXPECT_FALSE(stream.fail());
    EXPECT_TRUE(stream.eof());
    EXPECT_EQ(ReadScriptToken(stream), QString());
    EXPECT_TRUE(stream.fail());
}

TEST(ScriptLine, TrimsAndDropsCarriageReturn)
{
    QmStrStream stream(QStringLiteral("abc  \t\r\nnext\n"));
    QString line;
    // The limit works like a buffer size: at most limit - 1 characters are kept.
    ASSERT_TRUE(ReadScriptLine(stream, line, 100));
    EXPECT_EQ(line, u"abc");
    ASSERT_TRUE(ReadScriptLine(stream, line, 100));
    EXPECT_EQ(line, u"next");
    // At the end of the text the read fails and the output line is left empty.
    EXPECT_FALSE(ReadScriptLine(stream, line, 100));
    EXPECT_TRUE(line.isEmpty());
}

// A line over the limit keeps what fits and the rest of it is skipped; the stream stays
// usable for the next line.
TEST(ScriptLine, OverlongLineIsCutAndTheStreamGoesOn)
{
    // With limit 10, nine characters "abcdefghi" are kept and the rest of the line, including its
    // \r\n, is skipped.
    QmStrStream stream(QStringLiteral("abcdefghijklmnop  \r\nnext\r\n"));
    QString line;
    ASSERT_TRUE(ReadScriptLine(stream, line, 10));
    EXPECT_EQ(line, u"abcdefghi");
    EXPECT_FALSE(stream.fail());
    ASSERT_TRUE(ReadScriptLine(stream, line, 10));
    EXPECT_EQ(line, u"next");

    // Exactly n - 1 characters still fit, also at the very end of the text.
    QmStrStream exact(QStringLiteral("123456789\n123456789"));
    ASSERT_TRUE(ReadScriptLine(exact, line, 10));
    EXPECT_EQ(line, u"123456789");
    ASSERT_TRUE(ReadScriptLine(exact, line, 10));
    EXPECT_EQ(line, u"123456789");
    EXPECT_FALSE(ReadScriptLine(exact, line, 10));

    // The cut falls before the trim: blanks that reach the limit go as well.
    QmStrStream blanks(QStringLiteral("abc         xyz\n"));
    ASSERT_TRUE(ReadScriptLine(blanks, line, 10));
    EXPECT_EQ(line, u"abc");

    // The cut keeps whole characters, also where Qt 6.4's grapheme finder, after Thai
    // letters, reports boundaries inside the emoji's surrogate pairs.
    const QString thai = QStringLiteral("\u0E01\u0E02");
    const QString emoji = QStringLiteral("\U0001F600");
    // With limit 10, nine units fit. The two Thai letters plus three emoji make 8 units, and a
    // fourth emoji would need 10, so three are kept.
    QmStrStream pairs(thai + emoji.repeated(10) + QStringLiteral("\nnext\n"));
    ASSERT_TRUE(ReadScriptLine(pairs, line, 10));
    EXPECT_EQ(line, thai + emoji.repeated(3));
    ASSERT_TRUE(ReadScriptLine(pairs, line, 10));
    EXPECT_EQ(line, u"next");
    // An emoji keeps its skin tone, which lies outside the BMP as well.
    QmStrStream toned(QStringLiteral("abc\U0001F44D\U0001F3FDx\n"));
    ASSERT_TRUE(ReadScriptLine(toned, line, 6));
    EXPECT_EQ(line, u"abc");
}

TEST(StrStream, GetlineRemovesCarriageReturnOnlyBeforeLineFeed)
{
    QmStrStream stream(QStringLiteral("one\r\ntwo\r;three"));
    QString line;
    ASSERT_TRUE(stream.getline(line, 100));
    EXPECT_EQ(line, u"one");
    // With another delimiter the \r before it is kept as part of the line.
    ASSERT_TRUE(stream.getline(line, 100, u';'));
    EXPECT_EQ(line, u"two\r");
}

TEST(StrStream, Numbers)
{
    struct IntCase {
        const char16_t* text;
        bool ok;
        qint32 value;
    };
    // A leading blank is skipped, reading stops at the first non-digit, and a sign is accepted.
    // Any value beyond the qint32 range fails instead of wrapping, as does text with no leading
    // digit.
    const IntCase ints[] = {
        {u" 42", true, 42},        {u"-17x", true, -17},
        {u"+5", true, 5},          {u"2147483647", true, 2147483647},
        {u"2147483648", false, 0}, {u"-2147483648", true, qint32(-2147483647 - 1)},
        {u"x1", false, 0},         {u"99999999999999999999", false, 0},
    };
    for (const IntCase& c : ints) {
        QmStrStream stream{QString::fromUtf16(c.text)};
        qint32 value = 0;
        EXPECT_EQ(stream.readInt(value), c.ok) << QString::fromUtf16(c.text).toStdString();
        if (c.ok) {
            EXPECT_EQ(value, c.value);
        }
    }

    // Flag words use the whole 32-bit range.
    struct HexCase {
        const char16_t* text;
        bool ok;
        quint32 value;
    };
    // An optional 0x or 0X prefix is accepted, a bare "0x" reads as 0, and more than eight hex
    // digits fail.
    const HexCase hexes[] = {
        {u"0x80000000", true, 0x80000000u},
        {u" FFFFFFFF", true, 0xFFFFFFFFu},
        {u"0x00420000", true, 0x00420000u},
        {u"0X1f", true, 0x1F},
        {u"10", true, 0x10},
        {u"0x", true, 0},
        {u"100000000", false, 0},
        {u"zz", false, 0},
    };
    for (const HexCase& c : hexes) {
        QmStrStream stream{QString::fromUtf16(c.text)};
        quint32 value = 0;
        EXPECT_EQ(stream.readHex(value), c.ok) << QString::fromUtf16(c.text).toStdString();
        if (c.ok) {
            EXPECT_EQ(value, c.value) << QString::fromUtf16(c.text).toStdString();
        }
    }
}

TEST(StrStream, FailedStreamStaysFailedUntilCleared)
{
    QmStrStream stream(QStringLiteral("abc 5"));
    qint32 value = 0;
    // The first failed read leaves the position at "abc", since the word is read there after the
    // clear, and the second read fails only because fail is sticky.
    EXPECT_FALSE(stream.readInt(value));
    EXPECT_FALSE(stream.readInt(value));
    stream.clear();
    QString word;
    EXPECT_TRUE(stream.readWord(word));
    EXPECT_EQ(word, u"abc");
    EXPECT_TRUE(stream.readInt(value));
    EXPECT_EQ(value, 5);
}

TEST(UnescapeHex, Table)
{
    struct Case {
        const char16_t* text;
        const char16_t* expected;
    };
    // Only a backslash followed by x or X and two hex digits is replaced by that code point, so
    // \xe9 becomes U+00E9 rather than a UTF-8 byte. A doubled backslash does not shield the escape
    // after it. \x00 ends the text, and the length is reported as the final size.
    const Case cases[] = {
        {u"A\\x41B", u"AAB"}, {u"a\\", u"a\\"},      {u"\\\\x41", u"\\A"},
        {u"\\X4a", u"J"},     {u"\\x4", u"\\x4"},    {u"\\xZZ", u"\\xZZ"},
        {u"\\q", u"\\q"},     {u"ab\\x00cd", u"ab"}, {u"\\xe9t\\xE9", u"\u00E9t\u00E9"},
    };
    for (const Case& c : cases) {
        QString text = QString::fromUtf16(c.text);
        qsizetype length = -1;
        UnescapeHex(text, &length);
        EXPECT_EQ(text, QString::fromUtf16(c.expected)) << QString::fromUtf16(c.text).toStdString();
        EXPECT_EQ(length, text.size());
    }
}

TEST(UrlEncode, Table)
{
    struct Case {
        const char16_t* text;
        const char16_t* expected;
    };
    // Only ASCII letters and digits pass through. Every other character, including -_.~, becomes
    // uppercase %XX escapes of its UTF-8 bytes.
    const Case cases[] = {
        {u"abcXYZ019", u"abcXYZ019"}, {u"a b&c=d", u"a%20b%26c%3Dd"}, {u"-_.~", u"%2D%5F%2E%7E"},
        {u"\u00E9", u"%C3%A9"},       {u"\u20AC", u"%E2%82%AC"},      {u"", u""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(UrlEncode(QString::fromUtf16(c.text)), QString::fromUtf16(c.expected));
}

// An encoded text is cut before the escapes of a character, never among them.
TEST(CutUrlEncoded, Table)
{
    // The limit counts encoded characters. Example: two CJK characters take 18, and limit 15 would
    // end inside the second one's escapes, so the cut goes back to 9. A % not followed by two hex
    // digits counts as a plain character, and combining marks and flag pairs stay with their base.
    const struct Case {
        const char* name;
        QString text;
        qsizetype limit;
        QString expected;
    } cases[] = {
        {"plain text", QStringLiteral("abc"), 2, QStringLiteral("ab")},
        {"within the limit", QStringLiteral("a%E6%97%A5"), 10, QStringLiteral("a%E6%97%A5")},
        {"inside one escape", QStringLiteral("a%20b"), 2, QStringLiteral("a")},
        {"after a whole escape", QStringLiteral("a%20b"), 4, QStringLiteral("a%20")},
        {"between a character's escapes", QStringLiteral("%E6%97%A5%E6%97%A5"), 15, QStringLiteral("%E6%97%A5")},
        {"inside the last escape of four", QStringLiteral("x%F0%9F%98%80y"), 12, QStringLiteral("x")},
        {"after a whole character of four", QStringLiteral("x%F0%9F%98%80y"), 13, QStringLiteral("x%F0%9F%98%80")},
        {"a percent sign that escapes nothing", QStringLiteral("100%zz%E6%97%A5"), 8, QStringLiteral("100%zz")},
        {"a letter keeps its combining mark", QStringLiteral("ae%CC%81"), 7, QStringLiteral("a")},
        {"a flag keeps both its letters", QStringLiteral("a%F0%9F%87%A9%F0%9F%87%AAb"), 20, QStringLiteral("a")},
        {"one character longer than the limit keeps its whole code points", QStringLiteral("e%CC%81%CC%81"), 12,
         QStringLiteral("e%CC%81")},
        {"a leading U+FEFF is a character of its own", QStringLiteral("%EF%BB%BF%F0%9F%A7%91"), 7, QString()},
        {"a leading U+FEFF that fits is kept", QStringLiteral("%EF%BB%BF%F0%9F%A7%91"), 20,
         QStringLiteral("%EF%BB%BF")},
        {"a U+FEFF inside keeps the cut before it", QStringLiteral("A%EF%BB%BFB"), 9, QStringLiteral("A")},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CutUrlEncoded(c.text, c.limit), c.expected) << c.name;
}

TEST(FindKeyword, ExactMatchOnly)
{
    // The count bounds the search, so limiting it to three hides "END", and matching is
    // case-sensitive and whole-word.
    static const QStringView table[] = {u"LIST", u"FONT", u"PAGE", u"END"};
    EXPECT_EQ(FindKeyword(table, 4, u"PAGE"), 2);
    EXPECT_EQ(FindKeyword(table, 4, u"Page"), -1);
    EXPECT_EQ(FindKeyword(table, 4, u"PAGES"), -1);
    EXPECT_EQ(FindKeyword(table, 3, u"END"), -1);
    EXPECT_EQ(FindKeyword(nullptr, 4, u"LIST"), -1);
}

TEST(QmRect, ReadFromScript)
{
    struct Case {
        bool relative;
        const char16_t* text;
        QmRect expected;
    };
    const Case cases[] = {
        {true, u"+5 +0 +99 30", {15, 20, 115, 50}},  {true, u"5 -10 100 +1", {5, 10, 105, 60}},
        {true, u"0 0 580 480", {0, 0, 580, 480}},    {false, u"+5 +0 +99 30", {5, 0, 104, 30}},
        {false, u"5 -10 100 +1", {5, -10, 105, -9}},
    };
    for (const Case& c : cases) {
        // ReadFromScript depends on Previous and the relative mode and stores its result as the
        // new Previous, so both are reset before every case.
        QmRect::Previous() = QmRect(10, 20, 110, 70);
        QmRect::SetRelativeMode(c.relative);
        QmStrStream stream{QString::fromUtf16(c.text)};
        QmRect rect;
        EXPECT_TRUE(rect.ReadFromScript(stream));
        EXPECT_EQ(rect, c.expected) << QString::fromUtf16(c.text).toStdString() << " relative " << c.relative;
        EXPECT_EQ(QmRect::Previous(), c.expected);
    }
}

TEST(QmRect, MissingNumbersFailTheRead)
{
    QmStrStream stream(QStringLiteral("1 2 x"));
    QmRect rect;
    // Reading stops at "x", so the read fails and leaves the stream failed.
    EXPECT_FALSE(rect.ReadFromScript(stream));
    EXPECT_TRUE(stream.fail());
}

TEST(QmRect, ScaleForDpi)
{
    struct Case {
        quint8 options;
        int dpiX, dpiY;
        QmRect rect, expected;
    };
    // Option 1 scales by dpi / 96 and drops fractions. Example at 144x120: left 10 becomes 15,
    // width 100 becomes 150, so right is 165; top 20 becomes 25, height 50 becomes 62.5 and then
    // 62, so bottom is 87. Option 2 leaves the rectangle as it was.
    const Case cases[] = {
        {1, 120, 120, {10, 10, 110, 110}, {12, 12, 137, 137}}, {1, 96, 96, {10, 20, 110, 70}, {10, 20, 110, 70}},
        {1, 144, 120, {10, 20, 110, 70}, {15, 25, 165, 87}},   {1, 120, 120, {-10, -10, 0, 0}, {-12, -12, 0, 0}},
        {2, 120, 120, {10, 10, 110, 110}, {10, 10, 110, 110}},
    };
    for (const Case& c : cases) {
        QmRect rect = c.rect;
        rect.ScaleForDpi(c.options, c.dpiX, c.dpiY);
        EXPECT_EQ(rect, c.expected) << c.dpiX << "x" << c.dpiY;
    }
    // Width scales on its own: left 10 and width 100 become left 12 and width 125.
    QmRect rect(10, 0, 110, 0);
    rect.ScaleForDpi(1, 120, 96);
    EXPECT_EQ(rect.left, 12);
    EXPECT_EQ(rect.right - rect.left, 125);
}

}  // namespace
