/*
 * Runs Constraint and MaskConstraint through the forms a field check takes. A rule is either read
 * from a line by a QmStrStream, or built empty and filled by SetCharSet and SetCharRange. Validate
 * is then run on a value and an optional label. Each failure is seen as a box with a text and a
 * caption, gathered by a RecordingSink made in the same scope, so each case builds its own sink
 * first. Other tests cover the quiet switch, the error limit, a string table read from a script,
 * the list kept by Register and Find, and a mask's picture.
 */
#include "tests/support/RecordingSink.h"

#include "regengine/core/Constraint.h"
#include "regengine/core/QmStrStream.h"
#include "regengine/core/QmStringTable.h"
#include "regengine/core/StringTableMgr.h"

#include <gtest/gtest.h>

#include <memory>

using namespace engine;
using testsupport::RecordingSink;

namespace {

// The line holds a name, flags, a minimum and a maximum, as ConstraintLine reads from Zip 0x11 2
// 9. The returned rule is used after the stream is gone.
std::unique_ptr<Constraint> fromLine(const QString& line)
{
    QmStrStream s(line);
    return std::make_unique<Constraint>(s);
}

// Every case: a CONSTRAINT line, a value and a label, and what the one box (if any) says.
struct ValidateCase {
    const char* name;
    const char* line;
    const char16_t* text;
    const char* label;  // null: no display name
    bool passes;
    // Null when the value passes and no box may appear; otherwise the text of the one box, whose
    // title is caption.
    const char16_t* message;
    const char* caption;
};

// These cases tie flag bits to checks. 1 asks for a value, and 0x40000 with it keeps blanks that
// would otherwise be trimmed. 2 allows letters, 4 digits, 6 either, 0x10 ASCII digits only, and 8
// an e-mail address. Required is expected to come first, so an empty E 9 reports the missing mail.
// The classes and the minimum let an empty text pass, and a maximum of 0 holds 32767.
const ValidateCase kValidateCases[] = {
    {"three blanks are empty when trimmed", "R 1 0 0", u"   ", "name", false, u"Please enter your name.", "Required"},
    {"without a label the generic text", "R 1 0 0", u"", nullptr, false, u"The selected field must be filled in.",
     "Required"},
    {"no trimming keeps the blanks", "R 0x40001 0 0", u"   ", "name", true, nullptr, nullptr},
    {"shorter than the minimum", "M 0 3 0", u"ab", nullptr, false,
     u"The selected field must have a length of at least 3.", "Minimum Length"},
    {"an empty text is not measured", "M 0 3 0", u"", nullptr, true, nullptr, nullptr},
    {"trailing blanks count toward the maximum", "X 0 0 5", u"abcde  ", nullptr, false,
     u"The selected field can only hold 5 characters.", "Maximum Length"},
    {"a maximum of 0 keeps 32767", "X 0 0 0", u"abcdefghij", nullptr, true, nullptr, nullptr},
    {"letters refuse a digit", "L 2 0 0", u"ab1", nullptr, false, u"The selected field must contain only letters.",
     "Required"},
    {"letters take accented letters", "L 2 0 0", u"Jos\u00e9", nullptr, true, nullptr, nullptr},
    {"digits refuse a letter", "D 4 0 0", u"12a", nullptr, false, u"The selected field must contain only numbers.",
     "Required"},
    {"letters and digits together", "B 6 0 0", u"a1-", nullptr, false,
     u"The selected field must contain only numbers and letters.", "Required"},
    {"ascii digits refuse an Arabic-Indic digit", "N 0x10 0 0", u"1\u0662", nullptr, false,
     u"The selected field must contain only numbers.", "Required"},
    {"an empty text passes the classes", "L 2 0 0", u"", nullptr, true, nullptr, nullptr},
    {"a bad address", "E 8 0 0", u"a@b.", nullptr, false, u"A valid E-Mail address is required.", "Required"},
    {"a good address skips the class tests", "E 0xA 0 0", u"a1@b.c", nullptr, true, nullptr, nullptr},
    {"required comes before the address", "E 9 0 0", u"", "mail", false, u"Please enter your mail.", "Required"},
};

TEST(ConstraintValidate, FlagCombinations)
{
    for (const ValidateCase& c : kValidateCases) {
        SCOPED_TRACE(c.name);
        // A fresh sink for each case, so the box count below covers only this case's Validate.
        RecordingSink sink;
        auto rule = fromLine(QString::fromLatin1(c.line));
        const QString label = c.label != nullptr ? QString::fromLatin1(c.label) : QString();
        // A null label rather than an empty one selects the generic text; otherwise the label
        // fills the message.
        EXPECT_EQ(rule->Validate(QString::fromUtf16(c.text), c.label != nullptr ? &label : nullptr), c.passes);
        if (c.message == nullptr) {
            EXPECT_TRUE(sink.boxes.empty());
        } else {
            ASSERT_EQ(sink.boxes.size(), 1u);
            EXPECT_EQ(sink.boxes[0].text, QString::fromUtf16(c.message));
            EXPECT_EQ(sink.boxes[0].caption, QString::fromLatin1(c.caption));
        }
    }
}

// Names as people write them: a letter keeps its combining marks, vowel signs and joiners, a
// character outside the Basic Multilingual Plane is judged by its own code point, and the
// lengths count whole characters.
TEST(ConstraintValidate, NamesInEveryScript)
{
    const char16_t* const letters = u"The selected field must contain only letters.";
    const char16_t* const numbers = u"The selected field must contain only numbers.";
    // Lengths count characters, not units. U+0915 U+093F U+0930 U+0923 is four units but three
    // characters, because the vowel sign joins the first letter, so X 0 0 3 passes and M 0 4 0
    // fails. Three emoji are six units and three characters, over a maximum of 2. A mark, ZWJ or
    // ZWNJ passes only after a letter, so one at the start, after a blank or after a digit is
    // refused.
    const ValidateCase cases[] = {
        {"Devanagari with a vowel sign", "L 2 0 0", u"\u0915\u093F\u0930\u0923", nullptr, true, nullptr, nullptr},
        {"Thai with its marks", "L 2 0 0", u"\u0E2A\u0E21\u0E28\u0E31\u0E01\u0E14\u0E34\u0E4C", nullptr, true, nullptr,
         nullptr},
        {"Latin with a combining acute", "L 2 0 0", u"Jose\u0301", nullptr, true, nullptr, nullptr},
        {"CJK outside the BMP", "L 2 0 0", u"\U00020BB7\u7530", nullptr, true, nullptr, nullptr},
        {"Arabic", "L 2 0 0", u"\u0645\u062D\u0645\u062F", nullptr, true, nullptr, nullptr},
        {"Cyrillic", "L 2 0 0", u"\u0410\u043B\u0435\u043A\u0441\u0430\u043D\u0434\u0440", nullptr, true, nullptr,
         nullptr},
        {"Tamil with a virama", "L 2 0 0", u"\u0BA4\u0BAE\u0BBF\u0BB4\u0BCD", nullptr, true, nullptr, nullptr},
        {"Hebrew with its points", "L 2 0 0", u"\u05E9\u05C1\u05B8\u05DC\u05D5\u05B9\u05DD", nullptr, true, nullptr,
         nullptr},
        {"a mark with no letter before it", "L 2 0 0", u"\u0301abc", nullptr, false, letters, "Required"},
        // A joiner shapes the letter before it with the next one, and belongs to it as a mark does.
        {"Sinhala with a ZWJ after the virama", "L 2 0 0", u"\u0DC1\u0DCA\u200D\u0DBB\u0DD3", nullptr, true, nullptr,
         nullptr},
        {"a Sinhala name with a ZWJ", "L 2 0 0", u"\u0DB4\u0DCA\u200D\u0DBB\u0DD2\u0DBA\u0DB1\u0DCA\u0DAD", nullptr,
         true, nullptr, nullptr},
        {"Persian with a ZWNJ", "L 2 0 0", u"\u0639\u0644\u06CC\u200C\u0631\u0636\u0627", nullptr, true, nullptr,
         nullptr},
        {"Devanagari with a ZWNJ after the virama", "L 2 0 0", u"\u0915\u094D\u200C\u0937", nullptr, true, nullptr,
         nullptr},
        {"a ZWNJ with no letter before it", "L 2 0 0", u"\u200Cabc", nullptr, false, letters, "Required"},
        {"a ZWJ after a blank", "L 2 0 0", u"ab \u200Dc", nullptr, false, letters, "Required"},
        {"a Tibetan tsheg is punctuation", "L 2 0 0", u"\u0F56\u0F40\u0FB2\u0F0B\u0F64\u0F72\u0F66", nullptr, false,
         letters, "Required"},
        {"a Persian name or a digit", "B 6 0 0", u"\u0639\u0644\u06CC\u200C\u0631\u0636\u0627\u06F2", nullptr, true,
         nullptr, nullptr},
        {"a ZWJ after a digit among letters or digits", "B 6 0 0", u"a1\u200D", nullptr, false,
         u"The selected field must contain only numbers and letters.", "Required"},
        {"a Roman numeral alone among letters or digits", "B 6 0 0", u"Louis\u216B", nullptr, true, nullptr, nullptr},
        {"an emoji is no letter", "L 2 0 0", u"Ada\U0001F631", nullptr, false, letters, "Required"},
        {"a lone surrogate is no letter", "L 2 0 0", u"Ada\xD842", nullptr, false, letters, "Required"},
        {"letters or digits in two scripts", "B 6 0 0", u"\U00020BB7\u7530\u0915\u093F2", nullptr, true, nullptr,
         nullptr},
        {"Arabic-Indic digits are digits", "D 4 0 0", u"\u0661\u0662\u0663", nullptr, true, nullptr, nullptr},
        {"a digit outside the BMP", "D 4 0 0", u"1\U0001D7CF", nullptr, true, nullptr, nullptr},
        {"Kawi digits", "D 4 0 0", u"\U00011F50\U00011F59", nullptr, true, nullptr, nullptr},
        {"Nag Mundari digits", "D 4 0 0", u"\U0001E4F0\U0001E4F9", nullptr, true, nullptr, nullptr},
        {"a superscript two is no decimal digit", "D 4 0 0", u"1\u00B2", nullptr, false, numbers, "Required"},
        {"a digit with a ZWJ", "D 4 0 0", u"1\u200D2", nullptr, false, numbers, "Required"},
        {"a letter among digits", "D 4 0 0", u"\u0661a", nullptr, false, numbers, "Required"},
        // Marks belong to letters: a digit with an accent or a keycap is no digit.
        {"a digit with a combining acute", "D 4 0 0", u"5\u0301", nullptr, false, numbers, "Required"},
        {"a 0-9 digit with a combining acute", "N 10 0 0", u"5\u0301", nullptr, false, numbers, "Required"},
        {"a keycap among letters or digits", "B 6 0 0", u"a1\uFE0F\u20E3", nullptr, false,
         u"The selected field must contain only numbers and letters.", "Required"},
        {"a maximum of three holds a name of three characters", "X 0 0 3", u"\u0915\u093F\u0930\u0923", nullptr, true,
         nullptr, nullptr},
        {"two emoji are two characters", "X 0 0 2", u"\U0001F631\U0001F631", nullptr, true, nullptr, nullptr},
        {"three emoji are over two", "X 0 0 2", u"\U0001F631\U0001F631\U0001F631", nullptr, false,
         u"The selected field can only hold 2 characters.", "Maximum Length"},
        {"a minimum of four is not met by three characters", "M 0 4 0", u"\u0915\u093F\u0930\u0923", nullptr, false,
         u"The selected field must have a length of at least 4.", "Minimum Length"},
        {"one emoji is shorter than two", "M 0 2 0", u"\U0001F631", nullptr, false,
         u"The selected field must have a length of at least 2.", "Minimum Length"},
    };
    for (const ValidateCase& c : cases) {
        SCOPED_TRACE(c.name);
        RecordingSink sink;
        auto rule = fromLine(QString::fromLatin1(c.line));
        EXPECT_EQ(rule->Validate(QString::fromUtf16(c.text), nullptr), c.passes);
        // ASSERT rather than EXPECT, so boxes[0] is read only when exactly one box came.
        ASSERT_EQ(sink.boxes.size(), c.message != nullptr ? 1u : 0u);
        if (c.message != nullptr) {
            EXPECT_EQ(sink.boxes[0].text, QString::fromUtf16(c.message));
            EXPECT_EQ(sink.boxes[0].caption, QString::fromLatin1(c.caption));
        }
    }
}

// IsEmailAddress is called alone, with no box. A valid address has one @ with text before it, and
// after it a domain whose dot has text on both sides, with no blank, doubled dot or leading dot. A
// dot only before the @, as in ab.c@d, fails.
TEST(ConstraintValidate, EmailCases)
{
    struct Case {
        const char* text;
        bool valid;
    } const cases[] = {
        {"a@b.c", true},    {"x.y@mail.example.org", true},
        {"@b.c", false},    {"a@.c", false},
        {"a@b.", false},    {"a..b@c.d", false},
        {"a b@c.d", false}, {"a@b@c.d", false},
        {"ab.c@d", false},  {".a@b.c", false},
        {"a@b", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Constraint::IsEmailAddress(QString::fromLatin1(c.text)), c.valid) << c.text;
}

TEST(ConstraintValidate, QuietSwitchShowsAndCountsNothing)
{
    RecordingSink sink;
    auto rule = fromLine(QStringLiteral("R 1 0 0"));
    // The quiet flag is cleared right after the one Validate, so it does not reach later tests.
    // While it is set, the failure shows no box and adds nothing to GetErrorCount.
    SetConstraintQuietFlags(1);
    EXPECT_FALSE(rule->Validate(QString(), nullptr));
    SetConstraintQuietFlags(0);
    EXPECT_TRUE(sink.boxes.empty());
    EXPECT_EQ(rule->GetErrorCount(), 0);
}

TEST(ConstraintValidate, ErrorLimitTurnsEveryLaterMessageIntoTheLimitText)
{
    RecordingSink sink;
    auto rule = fromLine(QStringLiteral("R 1 0 0"));
    // With a limit of 2, the first two failures show their own text, and the third shows the limit
    // text under the same Required caption.
    rule->SetErrorLimit(2, FourCC("????"), 1);
    for (int i = 0; i < 3; ++i)
        rule->Validate(QString(), nullptr);
    ASSERT_EQ(sink.boxes.size(), 3u);
    EXPECT_EQ(sink.boxes[1].text, QStringLiteral("The selected field must be filled in."));
    EXPECT_EQ(sink.boxes[2].text, QStringLiteral("Too many errors validating constraints."));
    EXPECT_EQ(sink.boxes[2].caption, QStringLiteral("Required"));
}

// A downloaded script's table text goes through the typed formatter: a "%s" too many or
// a "%n" writes nothing and reads no memory.
TEST(ConstraintValidate, TableTextsAreNeverRawFormats)
{
    // The script gives the line numbered 18 a text with two %s, a %n and a %d. The box starting
    // with Give shows that the Required message is taken from this table in place of the built-in
    // text.
    QmStrStream table(QStringLiteral("CNST ENGL\r\n18 Give %s %s %n %d now\r\n>CMNT End Table\r\n"));
    QmStringTable::CreateFromScript(table);
    RecordingSink sink;
    auto rule = fromLine(QStringLiteral("R 1 0 0"));
    // The label's own %s appears in the box as written, so it is put in as text and not read as a
    // further pattern; only that start is checked.
    const QString label = QStringLiteral("%s name");
    EXPECT_FALSE(rule->Validate(QString(), &label));
    // The table is removed before the asserts, so an assert that ends the test early still leaves
    // later tests with the built-in texts.
    StringTableMgr::Instance().RemoveAll();
    ASSERT_EQ(sink.boxes.size(), 1u);
    EXPECT_TRUE(sink.boxes[0].text.startsWith(QStringLiteral("Give %s name "))) << sink.boxes[0].text.toStdString();
}

TEST(ConstraintCharSet, TokensRangesAndTheBlank)
{
    // Flags 0x40 make Validate test characters against the set line that follows: a-z, a blank
    // escaped by the backslash, and 0.
    QmStrStream s(QStringLiteral("SET 0x40 0 0\n   a-z \\ 0\n>NEXT"));
    Constraint rule(s);
    for (char16_t c = u'a'; c <= u'z'; ++c)
        EXPECT_TRUE(rule.IsCharAllowed(QChar(c)));
    EXPECT_TRUE(rule.IsCharAllowed(QChar(u' ')));
    EXPECT_TRUE(rule.IsCharAllowed(QChar(u'0')));
    EXPECT_FALSE(rule.IsCharAllowed(QChar(u'1')));
    EXPECT_FALSE(rule.IsCharAllowed(QChar(u'A')));
    // The set line is consumed; the next keyword is still there.
    QString rest;
    // The constructor reads the set line and stops there, so the next word in the stream is the
    // keyword after it.
    s.readWord(rest);
    EXPECT_EQ(rest, QStringLiteral(">NEXT"));

    RecordingSink sink;
    const QString label = QStringLiteral("City");
    EXPECT_FALSE(rule.Validate(QStringLiteral("abXd"), &label));
    ASSERT_EQ(sink.boxes.size(), 1u);
    EXPECT_EQ(sink.boxes[0].text, QStringLiteral("The character 'X' is not allowable in City"));
    // Control characters are not tested.
    EXPECT_TRUE(rule.Validate(QStringLiteral("ab\tc"), &label));
}

// The table holds the 256 characters up to U+00FF: a character past it is never allowed,
// whatever its low byte, and the message names it whole.
TEST(ConstraintCharSet, ACharacterPastTheTableIsNeverInIt)
{
    // Allows digits, a blank and a dash, all within the table of 256 entries up to U+00FF.
    QmStrStream s(QStringLiteral("Phone 0x40 0 0\n0-9 \\ -"));
    Constraint phone(s);
    // Each refused character has a low byte that would hit the table. U+0430 ends in 0x30, the
    // digit 0, and the emoji's low surrogate U+DE31 ends in 0x31, the digit 1; U+0100 ends in
    // 0x00. The message quotes the whole character, so the emoji appears as both units and 5
    // appears with its mark.
    struct Case {
        const char* name;
        const char16_t* text;
        const char16_t* refused;  // null: passes
    } const cases[] = {
        {"digits, a blank and a dash", u"555-123 4567", nullptr},
        {"Cyrillic whose low bytes are digits", u"555-\u0430\u0431\u0432", u"\u0430"},
        {"an emoji whose low surrogate's byte is a digit", u"5\U0001F631", u"\U0001F631"},
        {"a low byte under the blank", u"5\u0100", u"\u0100"},
        {"a digit with a combining mark", u"5\u0301", u"5\u0301"},
        {"a control character is not tested", u"5\t5", nullptr},
    };
    const QString label = QStringLiteral("phone");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RecordingSink sink;
        EXPECT_EQ(phone.Validate(QString::fromUtf16(c.text), &label), c.refused == nullptr);
        ASSERT_EQ(sink.boxes.size(), c.refused != nullptr ? 1u : 0u);
        if (c.refused != nullptr) {
            EXPECT_EQ(
                sink.boxes[0].text,
                QStringLiteral("The character '%1' is not allowable in phone").arg(QString::fromUtf16(c.refused)));
        }
    }

    // A set line naming characters past the table marks nothing for them, not their low bytes.
    Constraint wide;
    // The characters checked below are the low bytes these would give. The emoji's units D83D and
    // DE31 end in 0x3D (=) and 0x31 (1), U+0101 ends in 0x01, and U+0141 and U+0142 end in 0x41
    // (A) and 0x42 (B). None of them is marked.
    wide.SetCharSet(QString::fromUtf16(u"a-z \U0001F631 \u0101 \u0141-\u0142"));
    EXPECT_TRUE(wide.IsCharAllowed(QChar(u'q')));
    for (char16_t c : {u'=', u'1', u'\x01', u'A', u'B', u'\xD83D', u'\u0101'})
        EXPECT_FALSE(wide.IsCharAllowed(QChar(c))) << int(c);
}

// A refused character nothing of which would be seen between the quotes is named by its
// code points; one with anything visible in it is shown as itself.
TEST(ConstraintCharSet, AnInvisibleRefusedCharacterIsNamedByItsCodePoints)
{
    // Each case refuses one character outside a-z, and shown is what the quotes hold. A character
    // with nothing visible is shown by its U+ names, any other by itself, with a trailing joiner
    // kept when a letter comes before it.
    QmStrStream s(QStringLiteral("Name 0x40 0 0\na-z"));
    Constraint rule(s);
    struct Case {
        const char* name;
        const char16_t* text;
        const char* shown;
    } const cases[] = {
        {"a C1 control", u"ab\u0085c", "U+0085"},
        {"a no-break space", u"ab\u00A0c", "U+00A0"},
        {"a zero-width space", u"ab\u200Bc", "U+200B"},
        {"a joiner alone at the start", u"\u200Dab", "U+200D"},
        {"a line separator", u"a\u2028b", "U+2028"},
        {"a private-use code point", u"a\uE000", "U+E000"},
        {"a lone surrogate", u"a\xD800", "U+D800"},
        {"an unassigned code point past the BMP", u"a\U000E0080", "U+E0080"},
        {"a visible letter stays itself", u"abC", "C"},
        {"a letter with a joiner after it is seen", u"aB\u200D", "B\u200D"},
        {"the plain blank stays itself", u"a b", " "},
    };
    const QString label = QStringLiteral("Name");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RecordingSink sink;
        EXPECT_FALSE(rule.Validate(QString::fromUtf16(c.text), &label));
        ASSERT_EQ(sink.boxes.size(), 1u);
        EXPECT_EQ(sink.boxes[0].text,
                  QStringLiteral("The character '%1' is not allowable in Name").arg(QString::fromUtf8(c.shown)));
    }

    // A control's own finding names each code point of a character the same way.
    RecordingSink sink;
    // Code 64 names a character the same way. CR LF appears as two names joined by a blank and a
    // lone joiner by its name, while a family joined by ZWJ shows as itself because its people are
    // visible.
    rule.ReportFailure(64, QStringLiteral("\r\n"), label);
    rule.ReportFailure(64, QStringLiteral("\u200D"), label);
    rule.ReportFailure(64, QStringLiteral("\U0001F469\u200D\U0001F4BB"), label);
    ASSERT_EQ(sink.boxes.size(), 3u);
    EXPECT_EQ(sink.boxes[0].text, QStringLiteral("The character 'U+000D U+000A' is not allowable in Name"));
    EXPECT_EQ(sink.boxes[1].text, QStringLiteral("The character 'U+200D' is not allowable in Name"));
    EXPECT_EQ(sink.boxes[2].text,
              QStringLiteral("The character '\U0001F469\u200D\U0001F4BB' is not allowable in Name"));
}

TEST(ConstraintCharSet, WordsMarkEachCharacterAndLongRangesStayInTheTable)
{
    Constraint rule;
    // Setting a word marks each of its characters.
    rule.SetCharSet(QStringLiteral("xyz"));
    EXPECT_TRUE(rule.IsCharAllowed(QChar(u'y')));
    // The ends here are reversed, and 4, which lies between them, stays unmarked.
    rule.SetCharRange(5, 3);
    EXPECT_FALSE(rule.IsCharAllowed(QChar(4)));
    // A range far past both ends of the table is kept within it, so '!' is marked.
    rule.SetCharRange(-100000, 100000);
    EXPECT_TRUE(rule.IsCharAllowed(QChar(u'!')));
    // A character past the table is not its low 8 bits.
    Constraint low;
    low.SetCharRange(u'a', u'a');
    EXPECT_TRUE(low.IsCharAllowed(QChar(u'a')));
    // U+0161 ends in 0x61, the letter a, yet it is not allowed.
    EXPECT_FALSE(low.IsCharAllowed(QChar(0x161)));
}

TEST(ConstraintList, RegisterFindUnregisterDeleteAll)
{
    auto* first = new Constraint;
    first->SetName(QStringLiteral("Name"));
    auto* second = new Constraint;
    second->SetName(QStringLiteral("Name"));
    // Both rules are kept under the same name, and Find returns the one registered first. The
    // lookup matches case, so "name" finds nothing.
    Constraint::Register(first);
    Constraint::Register(second);
    EXPECT_EQ(Constraint::Find(QStringLiteral("Name")), first);
    EXPECT_EQ(Constraint::Find(QStringLiteral("name")), nullptr);
    // Unregister gives true once and false for a rule already removed; after that, Find reaches
    // second.
    EXPECT_TRUE(first->Unregister());
    EXPECT_FALSE(first->Unregister());
    EXPECT_EQ(Constraint::Find(QStringLiteral("Name")), second);
    // first is no longer registered and is deleted here; second is left to DeleteAll, after which
    // no Name is found.
    delete first;
    Constraint::DeleteAll();
    EXPECT_EQ(Constraint::Find(QStringLiteral("Name")), nullptr);
}

TEST(ConstraintLine, ResetSetFlagsAndFailures)
{
    auto rule = fromLine(QStringLiteral("Zip 0x11 2 9"));
    EXPECT_EQ(rule->GetName(), QStringLiteral("Zip"));
    EXPECT_EQ(rule->GetFlags(), 0x11u);
    EXPECT_EQ(rule->GetMinLength(), 2);
    EXPECT_EQ(rule->GetMaxLength(), 9);
    // SetFlags adds the first mask and clears the second: 0x11 becomes 0x40011, then loses 0x1,
    // giving 0x40010.
    rule->SetFlags(0x40000, 0x1);
    EXPECT_EQ(rule->GetFlags(), 0x40010u);
    rule->Reset();
    EXPECT_EQ(rule->GetFlags(), 0u);
    EXPECT_EQ(rule->GetMaxLength(), Constraint::kDefaultMaxLength);

    RecordingSink sink;
    // Codes 32 and 64 each show a box, with the future-date text and the refused-character text.
    // Code 1 shows none, so three calls give two boxes.
    rule->ReportFailure(32, QChar(), QStringLiteral("Birthday"));
    rule->ReportFailure(64, QChar(u'#'), QStringLiteral("Zip"));
    rule->ReportFailure(1, QChar(), QStringLiteral("Zip"));
    ASSERT_EQ(sink.boxes.size(), 2u);
    EXPECT_EQ(sink.boxes[0].text, QStringLiteral("You may not use a future date for Birthday."));
    EXPECT_EQ(sink.boxes[1].text, QStringLiteral("The character '#' is not allowable in Zip"));
}

TEST(MaskConstraint, LineAndValidation)
{
    // Read with flag 1, the rule holds 0x10001. The picture turns each S place into a blank and
    // keeps the dashes, which is the form an untouched field has.
    QmStrStream s(QStringLiteral("Phone 1 000-000-0000 SSS-SSS-SSSS"));
    MaskConstraint required(s);
    EXPECT_EQ(required.GetFlags(), 0x10001u);
    QString mask, picture;
    required.GetMask(mask, picture);
    EXPECT_EQ(mask, QStringLiteral("000-000-0000"));
    EXPECT_EQ(picture, QStringLiteral("   -   -    "));

    // Same mask with flag 0. An untouched field fails when required and passes here, while one
    // filled in part fails with the completely-or-not text.
    QmStrStream t(QStringLiteral("Phone 0 000-000-0000 SSS-SSS-SSSS"));
    MaskConstraint optional(t);
    struct Case {
        const char* name;
        MaskConstraint* rule;
        const char* text;
        bool passes;
        const char* message;
    } const cases[] = {
        {"required and complete", &required, "555-123-4567", true, nullptr},
        {"required and untouched", &required, "   -   -    ", false,
         "The selected field should look like 000-000-0000."},
        {"required and empty", &required, "", false, "The selected field should look like 000-000-0000."},
        {"optional and untouched", &optional, "   -   -    ", true, nullptr},
        {"optional and half done", &optional, "555-1  -    ", false,
         "The selected field must be completely filled out or not filled out at all."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RecordingSink sink;
        EXPECT_EQ(c.rule->Validate(QString::fromLatin1(c.text), nullptr), c.passes);
        ASSERT_EQ(sink.boxes.size(), c.message != nullptr ? 1u : 0u);
        if (c.message != nullptr) {
            EXPECT_EQ(sink.boxes[0].text, QString::fromLatin1(c.message));
        }
    }
}

}  // namespace
