/*
 * Tests an input mask for edit fields. KeyFilter makes one item per mask character or braced set,
 * and each item accepts a class of characters; a picture supplies what empty positions show.
 * IsAllowed checks a whole text, and FilterKey settles one character already placed in the text.
 * Type, Backspace, Delete and Normalized keep an Edit of text, selection and caret at one
 * character per mask position. Positions count whole characters as platform::characterCount does,
 * so a letter with its marks, a surrogate pair or a joined sequence fills one position, and a key
 * that would merge two positions is refused.
 */
#include "regengine/core/KeyFilter.h"

#include "platform/text/Characters.h"

#include <gtest/gtest.h>

#include <vector>

using namespace engine;

namespace {

// The picture has '-' wherever the mask has a literal '-', so unfilled positions show as blanks
// between fixed dashes.
const QString kPhoneMask = QStringLiteral("000-000-0000");
const QString kPhonePicture = QStringLiteral("   -   -    ");

TEST(KeyFilterItems, EachMaskCharacterMakesOneItem)
{
    // Eleven mask characters make seven items because the braced set is one. Here '&' takes
    // letters and digits, 'A' letters, '0' digits, '-' and ' ' only themselves, and the braces x,
    // y or z. '#' refuses both characters tried.
    const KeyFilter filter(QStringLiteral("&A-0 {xyz}#"), QString());
    ASSERT_EQ(filter.ItemCount(), 7);
    struct Case {
        int item;
        QChar c;
        bool matches;
    } const cases[] = {
        {0, u'a', true},
        {0, u'7', true},
        {0, u'-', false},
        {1, u'Q', true},
        {1, u'1', false},
        {2, u'-', true},
        {2, u'x', false},
        {3, u'9', true},
        {3, u'a', false},
        {4, u' ', true},
        {4, u'x', false},
        {5, u'y', true},
        {5, u'w', false},
        {6, u'#', false},
        {6, u'a', false},
        // Past the mask nothing fits.
        {7, u'a', false},
        {-1, u'a', false},
    };
    // An index outside 0 to ItemCount-1 gives an item that matches nothing.
    for (const Case& c : cases)
        EXPECT_EQ(filter.Item(c.item).Matches(c.c), c.matches) << c.item << " " << char(c.c.unicode());
}

TEST(KeyFilterItems, AnUnclosedBraceTakesTheRestAndFiftyIsTheMost)
{
    // An unclosed brace takes the rest of the mask as one set, so "0{ab" makes only two items.
    const KeyFilter open(QStringLiteral("0{ab"), QString());
    ASSERT_EQ(open.ItemCount(), 2);
    EXPECT_TRUE(open.Item(1).Matches(u'b'));
    // Eighty digit positions are cut to kMaxItems items.
    const KeyFilter longMask(QString(80, u'0'), QString());
    EXPECT_EQ(longMask.ItemCount(), KeyFilter::kMaxItems);
}

TEST(KeyFilterIsAllowed, PositionsBeyondTheMaskAreNotTested)
{
    const KeyFilter filter(QStringLiteral("00#"), QString());
    // A text shorter than the mask passes when each of its characters fits its position, so the
    // empty text passes too.
    EXPECT_TRUE(filter.IsAllowed(QStringLiteral("12")));
    EXPECT_TRUE(filter.IsAllowed(QString()));
    EXPECT_FALSE(filter.IsAllowed(QStringLiteral("1a")));
    // A position that accepts nothing: a text reaching it never passes.
    EXPECT_FALSE(filter.IsAllowed(QStringLiteral("12#")));
    const KeyFilter shortMask(QStringLiteral("0"), QString());
    // Characters past the last item are not checked at all.
    EXPECT_TRUE(shortMask.IsAllowed(QStringLiteral("1abc")));
}

TEST(KeyFilterFilterKey, DashAndBlankPositionsAndTheEnd)
{
    const KeyFilter filter(kPhoneMask, kPhonePicture);
    struct Case {
        const char* name;
        const char* text;  // with the typed character already at `position`
        int position;
        bool accepted;
        const char* after;
        int caret;
    } const cases[] = {
        {"a digit on a digit", "5  -   -    ", 0, true, "5  -   -    ", 1},
        {"a digit on the dash inserts the dash", "5551   -    ", 3, true, "555-1  -    ", 5},
        {"a letter on a digit", "a  -   -    ", 0, false, "a  -   -    ", 0},
        {"the last position keeps the caret on it", "555-123-4567", 11, true, "555-123-4567", 11},
        {"past the text", "555", 3, false, "555", 3},
        {"a negative position", "555", -1, false, "555", -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QString text = QString::fromLatin1(c.text);
        int caret = c.position;
        // The text already holds the typed character at position. FilterKey returns whether to
        // keep it, and may rewrite the text and move the caret.
        EXPECT_EQ(filter.FilterKey(text, c.position, filter.ItemCount(), caret), c.accepted);
        EXPECT_EQ(text, QString::fromLatin1(c.after));
        EXPECT_EQ(caret, c.caret);
    }
    // The blank kind works as the dash does.
    const KeyFilter blank(QStringLiteral("00 00"), QStringLiteral("     "));
    QString text = QStringLiteral("127 ");
    // Typing '7' at 2, which is the mask's ' ', inserts the blank and moves '7' to 3, so the caret
    // goes to 4, as the dash case moves from 3 to 5.
    int caret = 2;
    EXPECT_TRUE(blank.FilterKey(text, 2, blank.ItemCount(), caret));
    EXPECT_EQ(text, QStringLiteral("12 7"));
    EXPECT_EQ(caret, 4);
}

TEST(KeyFilterEdit, TypingBackspaceAndDelete)
{
    const KeyFilter filter(kPhoneMask, kPhonePicture);
    KeyFilter::Edit edit;
    for (QChar c : QStringLiteral("5551234567"))
        filter.Type(edit, c);
    EXPECT_EQ(edit.text, QStringLiteral("555-123-4567"));
    EXPECT_EQ(edit.caret, 11);

    struct Case {
        const char* name;
        int selStart, selEnd, caret;
        bool backspace;
        const char* after;
        int caretAfter;
    } const cases[] = {
        {"backspace takes the character before the caret", 4, 4, 4, true, "555-123-4567", 3},
        {"backspace after a digit", 2, 2, 2, true, "5 5-123-4567", 1},
        {"backspace at the start changes nothing", 0, 0, 0, true, "555-123-4567", 0},
        {"backspace on a selection clears it", 4, 7, 4, true, "555-   -4567", 4},
        {"delete takes the character at the caret", 0, 0, 0, false, " 55-123-4567", 0},
        {"delete on a selection", 8, 12, 8, false, "555-123-    ", 8},
        {"delete at the end stays in the text", 12, 12, 12, false, "555-123-4567", 12},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts from the full number; the fields are text, selection start, selection
        // end and caret. Backspace just after a dash only moves the caret over it, and cleared
        // positions take the picture's character.
        KeyFilter::Edit e{QStringLiteral("555-123-4567"), c.selStart, c.selEnd, c.caret};
        if (c.backspace)
            filter.Backspace(e);
        else
            filter.Delete(e);
        EXPECT_EQ(e.text, QString::fromLatin1(c.after));
        EXPECT_EQ(e.caret, c.caretAfter);
    }
}

TEST(KeyFilterEdit, NormalizedCutsPadsAndShowsThePicture)
{
    const KeyFilter filter(kPhoneMask, kPhonePicture);
    // Normalized cuts the text to the mask's length and fills the missing positions from the
    // picture.
    EXPECT_EQ(filter.Normalized(QString()), kPhonePicture);
    EXPECT_EQ(filter.Normalized(QStringLiteral("555-123-45678")), QStringLiteral("555-123-4567"));
    EXPECT_EQ(filter.Normalized(QStringLiteral("555")), QStringLiteral("555-   -    "));
    // A picture shorter than the mask pads with blanks.
    const KeyFilter shortPicture(QStringLiteral("0000"), QStringLiteral("-"));
    // A picture shorter than the mask is padded, so "-" becomes "-" plus three blanks.
    EXPECT_EQ(shortPicture.Normalized(QString()), QStringLiteral("-   "));
    // A refused character leaves the text as it was.
    KeyFilter::Edit edit;
    filter.Type(edit, u'x');
    // The empty Edit is normalized to the picture even though 'x' is refused on the first digit
    // position, and the caret stays at 0.
    EXPECT_EQ(edit.text, kPhonePicture);
    EXPECT_EQ(edit.caret, 0);
}

// A position takes one whole character: a letter with its vowel signs or marks, a pair.
// Characters come typed one at a time, as keys and input methods give them.
TEST(KeyFilterCharacters, NamesInEveryScriptFillOnePositionEach)
{
    struct Case {
        const char* name;
        const char* mask;
        std::vector<const char16_t*> typed;
        const char16_t* text;
    } const cases[] = {
        {"Devanagari keeps its vowel sign",
         "AAA",
         {u"\u0915\u093F", u"\u0930", u"\u0923"},
         u"\u0915\u093F\u0930\u0923"},
        {"CJK outside the BMP", "AAAAAA", {u"\U00020BB7", u"\u7530"}, u"\U00020BB7\u7530    "},
        {"Thai with its marks",
         "AAAAA",
         {u"\u0E2A", u"\u0E21", u"\u0E28\u0E31", u"\u0E01", u"\u0E14\u0E34\u0E4C"},
         u"\u0E2A\u0E21\u0E28\u0E31\u0E01\u0E14\u0E34\u0E4C"},
        {"Latin with a combining acute", "AAAA", {u"J", u"o", u"s", u"e\u0301"}, u"Jose\u0301"},
        {"Arabic", "AAAA", {u"\u0645", u"\u062D", u"\u0645", u"\u062F"}, u"\u0645\u062D\u0645\u062F"},
        {"Cyrillic", "AAA", {u"\u042F", u"\u043D", u"\u0430"}, u"\u042F\u043D\u0430"},
        {"Arabic-Indic digits", "000", {u"\u0661", u"\u0662", u"\u0663"}, u"\u0661\u0662\u0663"},
        {"letters or digits", "&&&", {u"\U00020BB7", u"1", u"\u0E01"}, u"\U00020BB71\u0E01"},
        {"a braced set of whole characters", "{e\u0301\U0001F631}0", {u"\U0001F631", u"7"}, u"\U0001F6317"},
        // A keyboard gives a vowel sign or a mark as a key of its own: it joins the letter
        // typed last, on the last position too, where the caret stays.
        {"Devanagari a code point a key",
         "AAA",
         {u"\u0915", u"\u093F", u"\u0930", u"\u0923"},
         u"\u0915\u093F\u0930\u0923"},
        {"Thai a code point a key",
         "AAAAA",
         {u"\u0E2A", u"\u0E21", u"\u0E28", u"\u0E31", u"\u0E01", u"\u0E14", u"\u0E34", u"\u0E4C"},
         u"\u0E2A\u0E21\u0E28\u0E31\u0E01\u0E14\u0E34\u0E4C"},
        {"a mark joins its letter across the dash the caret moved past", "A-A", {u"a", u"\u0301"}, u"a\u0301  "},
        {"a mark alone fits no position", "AAA", {u"\u0301", u"\u093F"}, u"   "},
        // A joiner is a key of its own too, and joins the letter before it.
        {"Sinhala a code point a key",
         "AA",
         {u"\u0DC1", u"\u0DCA", u"\u200D", u"\u0DBB", u"\u0DD3"},
         u"\u0DC1\u0DCA\u200D\u0DBB\u0DD3"},
        {"Persian a code point a key",
         "AAAAAA",
         {u"\u0639", u"\u0644", u"\u06CC", u"\u200C", u"\u0631", u"\u0636", u"\u0627"},
         u"\u0639\u0644\u06CC\u200C\u0631\u0636\u0627"},
        {"Devanagari with a ZWNJ among letters or digits",
         "&&",
         {u"\u0915\u094D\u200C", u"\u0937"},
         u"\u0915\u094D\u200C\u0937"},
        {"a ZWNJ alone fits no position", "AAA", {u"\u200C", u"a"}, u"a  "},
        {"a tsheg fits no letter's position", "AAA", {u"\u0F56", u"\u0F0B", u"\u0F40"}, u"\u0F56\u0F40 "},
        {"Kawi and Nag Mundari digits", "000", {u"\U00011F53", u"\U0001E4F7"}, u"\U00011F53\U0001E4F7 "},
        {"a ZWJ after a digit", "000", {u"1", u"\u200D", u"2"}, u"12 "},
        {"an emoji is no letter", "AAA", {u"\U0001F631"}, u"   "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Without a picture, unfilled positions become blanks, so two characters in six positions
        // leave four blanks.
        const KeyFilter filter(QString::fromUtf8(c.mask), QString());
        KeyFilter::Edit edit;
        for (const char16_t* typed : c.typed)
            filter.Type(edit, QStringView(typed));
        EXPECT_EQ(edit.text, QString::fromUtf16(c.text));
        // Every typed character stands at a position that takes it.
        EXPECT_TRUE(filter.IsAllowed(edit.text.trimmed()));
    }
}

// A key the rules join to the character refused before it goes with it, up to the next key
// that starts a character of its own; a key that would make two positions one character (and
// shift the mask) is refused.
TEST(KeyFilterCharacters, RefusedKeysTakeTheirMarksAndPositionsNeverFuse)
{
    struct Case {
        const char* name;
        const char* mask;
        const char* picture;
        std::vector<const char16_t*> typed;
        const char16_t* text;
    } const cases[] = {
        {"an acute after a refused digit", "AAA", "", {u"a", u"5", u"\u0301"}, u"a  "},
        {"then a letter starts again", "AAA", "", {u"a", u"5", u"\u0301", u"b"}, u"ab "},
        {"a skin tone after a refused thumb", "AA", "", {u"a", u"\U0001F44D", u"\U0001F3FD"}, u"a "},
        {"a prepended letter would join the blank after it", "A& ((", "   ((", {u"\u0D4E", u"x", u"y"}, u"y  (("},
        {"a Thai SARA AM on a blank would join it", " A", "", {u"\u0E33", u"\u0E01"}, u" \u0E01"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Unlike the previous test, a picture is given here, so the literal positions of "A& (("
        // show as themselves.
        const KeyFilter filter(QString::fromUtf8(c.mask), QString::fromUtf8(c.picture));
        KeyFilter::Edit edit;
        for (const char16_t* typed : c.typed)
            filter.Type(edit, QStringView(typed));
        EXPECT_EQ(edit.text, QString::fromUtf16(c.text));
        // Each result still has exactly as many characters as the mask has items, so no refused or
        // joined key shifted a position.
        EXPECT_EQ(platform::characterCount(edit.text), filter.ItemCount());
    }
}

TEST(KeyFilterCharacters, BackspaceAndDeleteTakeWholeCharacters)
{
    const KeyFilter filter(QStringLiteral("AAA"), QStringLiteral("   "));
    const QString name = QString::fromUtf16(u"\u0915\u093F\u0930\u0923");
    EXPECT_TRUE(filter.IsAllowed(name));
    EXPECT_FALSE(filter.IsAllowed(QString::fromUtf16(u"\u093F\u0930")));
    // Units: the first character is two, the others one each; the caret ends after the last.
    struct Case {
        const char* name;
        int selStart, selEnd, caret;
        bool backspace;
        const char16_t* after;
        int caretAfter;
    } const cases[] = {
        {"backspace at the end", 4, 4, 4, true, u"\u0915\u093F\u0930 ", 3},
        {"backspace after the first character", 2, 2, 2, true, u" \u0930\u0923", 0},
        {"backspace inside the first character", 1, 1, 1, true, u" \u0930\u0923", 0},
        {"delete at the start", 0, 0, 0, false, u" \u0930\u0923", 0},
        {"delete on a selection of the last two", 2, 4, 2, false, u"\u0915\u093F  ", 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The first character takes units 0 and 1, so carets 1 and 2 both fall in or just after
        // it, and backspace removes it whole and puts the caret at 0.
        KeyFilter::Edit e{name, c.selStart, c.selEnd, c.caret};
        if (c.backspace)
            filter.Backspace(e);
        else
            filter.Delete(e);
        EXPECT_EQ(e.text, QString::fromUtf16(c.after));
        EXPECT_EQ(e.caret, c.caretAfter);
    }
    // Typed over the middle character with the caret after the first.
    KeyFilter::Edit e{name, 2, 2, 2};
    // Caret 2 marks the second position; the pair replaces the one-unit character there, so the
    // caret ends at 2 + 2 = 4.
    filter.Type(e, QStringView(u"\U00020BB7"));
    EXPECT_EQ(e.text, QString::fromUtf16(u"\u0915\u093F\U00020BB7\u0923"));
    EXPECT_EQ(e.caret, 4);

    // A mask's and a picture's characters are whole too; a longer text is cut to whole ones.
    const KeyFilter wide(QString::fromUtf16(u"\U0001F63100"), QString::fromUtf16(u"\U0001F631  "));
    // The emoji in the mask is one item, so a four-unit mask makes three items.
    EXPECT_EQ(wide.ItemCount(), 3);
    EXPECT_EQ(wide.Normalized(QString()), QString::fromUtf16(u"\U0001F631  "));
    // A four-character text is cut back to the mask's three whole characters, not to a count of
    // units.
    EXPECT_EQ(filter.Normalized(name + QStringLiteral("x")), name);
}

}  // namespace
