#include "platform/text/Cut.h"

#include <gtest/gtest.h>

namespace {

const QString kGrinning = QStringLiteral("\U0001F600");
const QString kMathBoldA = QStringLiteral("\U0001D400");

// Two letters of each script. Qt 6.4's grapheme finder reports a boundary at every unit of a
// run of the Brahmic and Thai ones followed by characters outside the Basic Multilingual
// Plane; Latin and CJK are read right.
const struct Script {
    const char* name;
    QString letters;
} kScripts[] = {
    {"Devanagari", QStringLiteral("\u0915\u0916")}, {"Bengali", QStringLiteral("\u0995\u0996")},
    {"Tamil", QStringLiteral("\u0B95\u0B99")},      {"Malayalam", QStringLiteral("\u0D15\u0D16")},
    {"Thai", QStringLiteral("\u0E01\u0E02")},       {"Khmer", QStringLiteral("\u1780\u1781")},
    {"Myanmar", QStringLiteral("\u1000\u1001")},    {"Latin", QStringLiteral("ab")},
    {"CJK", QStringLiteral("\u4E00\u4E01")},
};

// A text, the limit it is cut to, and what is left.
struct Case {
    const char* name;
    QString text;
    qsizetype limit;
    QString expected;
};

bool endsInsidePair(const QString& text, const QString& cut)
{
    return !cut.isEmpty() && cut.size() < text.size() && cut.back().isHighSurrogate() &&
           text[cut.size()].isLowSurrogate();
}

TEST(Cut, NeverHalvesASurrogatePairWhateverScriptComesFirst)
{
    for (const Script& script : kScripts) {
        for (const QString& tail : {kGrinning, kMathBoldA}) {
            SCOPED_TRACE(std::string(script.name) + (tail == kGrinning ? " and emoji" : " and mathematical letters"));
            // A last name of two letters and 200 characters outside the BMP, cut to 255 units.
            const QString name = script.letters + tail.repeated(200);
            EXPECT_EQ(platform::cutText(name, 255), script.letters + tail.repeated(126));

            // Every limit on a shorter text: a start of it, within the limit, never empty,
            // never ending in half a pair.
            const QString text = script.letters + tail.repeated(4) + QStringLiteral("e\u0301") + tail;
            for (qsizetype n = 1; n <= text.size(); ++n) {
                const QString cut = platform::cutText(text, n);
                EXPECT_TRUE(text.startsWith(cut)) << n;
                EXPECT_LE(cut.size(), n);
                EXPECT_FALSE(cut.isEmpty()) << n;
                EXPECT_FALSE(endsInsidePair(text, cut)) << n;
                EXPECT_EQ(platform::cutLength(text, n), cut.size()) << n;
            }
        }
    }
}

TEST(Cut, KeepsWholeCharactersAndNeverEmptiesAText)
{
    const QString accents255 = QString(255, QChar(0x0301));
    const Case cases[] = {
        {"a text within the limit stays", QStringLiteral("abc"), 3, QStringLiteral("abc")},
        {"ASCII is cut at the limit", QStringLiteral("abcdef"), 3, QStringLiteral("abc")},
        {"a limit of nothing keeps nothing", QStringLiteral("abc"), 0, QString()},
        {"a pair at the limit goes whole", QStringLiteral("a") + kGrinning + QStringLiteral("b"), 2,
         QStringLiteral("a")},
        {"a letter keeps its combining mark", QStringLiteral("abe\u0301"), 3, QStringLiteral("ab")},
        {"an emoji keeps its skin tone", QStringLiteral("a\U0001F44D\U0001F3FD"), 4, QStringLiteral("a")},
        {"a flag keeps both its letters", QStringLiteral("a\U0001F1E9\U0001F1EA"), 4, QStringLiteral("a")},
        {"CR LF stays together", QStringLiteral("ab\r\n"), 3, QStringLiteral("ab")},
        {"one cluster longer than the limit is cut at a code point", QStringLiteral("e") + accents255, 255,
         QStringLiteral("e") + accents255.left(254)},
        {"a cluster of pairs longer than the limit keeps whole pairs",
         kGrinning + QStringLiteral("\U000E0101").repeated(3), 5, kGrinning + QStringLiteral("\U000E0101")},
        {"no whole character fits", kGrinning, 1, QString()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(platform::cutText(c.text, c.limit), c.expected);
    }
}

TEST(Cut, ToUtf8BytesKeepsWholeCharacters)
{
    const QString cjk800 = QStringLiteral("Kelvo ") + QString(800, QChar(0x4E2D));
    // The limit in bytes of UTF-8.
    const Case cases[] = {
        {"a text within the limit stays", QStringLiteral("a\u00e9"), 3, QStringLiteral("a\u00e9")},
        {"three-byte characters", cjk800, 2042, QStringLiteral("Kelvo ") + QString(678, QChar(0x4E2D))},
        {"a four-byte character goes whole", QStringLiteral("a") + kGrinning, 4, QStringLiteral("a")},
        {"a letter keeps its combining mark", QStringLiteral("abe\u0301"), 4, QStringLiteral("ab")},
        {"one cluster longer than the limit is cut at a code point", QStringLiteral("e") + QString(9, QChar(0x0301)),
         10, QStringLiteral("e") + QString(4, QChar(0x0301))},
        {"a lone surrogate counts as the three bytes an encoder may write for it",
         QStringLiteral("ab") + QChar(0xD800) + QStringLiteral("c"), 5, QStringLiteral("ab") + QChar(0xD800)},
        {"no bytes keep nothing", QStringLiteral("abc"), 0, QString()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString cut = platform::cutTextToUtf8(c.text, c.limit);
        EXPECT_EQ(cut, c.expected);
        EXPECT_LE(cut.toUtf8().size(), c.limit);
    }
}

}  // namespace
