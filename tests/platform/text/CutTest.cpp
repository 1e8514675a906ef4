#include "platform/text/Cut.h"

#include "platform/text/Characters.h"

#include <QFile>

#include <gtest/gtest.h>

namespace {

const QString kGrinning = QStringLiteral("\U0001F600");
const QString kMathBoldA = QStringLiteral("\U0001D400");

// Two letters of each script. Qt 6.4's grapheme finder reported a boundary at every unit of a
// run of the Brahmic and Thai ones followed by characters outside the Basic Multilingual
// Plane; Latin and CJK were read right.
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

// What the cut must give for a text whose characters end at `ends`: the last end within the
// limit, or, when the first character is longer than the limit, its whole code points.
qsizetype expectedCut(const QString& text, const QList<qsizetype>& ends, qsizetype n)
{
    if (n >= text.size())
        return text.size();
    qsizetype at = 0;
    for (const qsizetype end : ends)
        if (end <= n)
            at = end;
    if (at == 0 && n > 0)
        at = text[n - 1].isHighSurrogate() && text[n].isLowSurrogate() ? n - 1 : n;
    return at;
}

// Unicode's own test of its grapheme rules (Debian's unicode-data, the Unicode version ICU 72
// implements): every text in it splits into the characters it marks, and every cut of it
// falls at one of their ends.
TEST(Characters, SplitAsUnicodesBreakTestMarks)
{
    QFile file(QStringLiteral("/usr/share/unicode/auxiliary/GraphemeBreakTest.txt"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << "unicode-data is not installed";
    int lines = 0;
    while (!file.atEnd()) {
        const QString line = QString::fromUtf8(file.readLine()).section(u'#', 0, 0).trimmed();
        if (line.isEmpty())
            continue;
        ++lines;
        QString text;
        QList<qsizetype> ends;
        for (const QString& token : line.split(u' ', Qt::SkipEmptyParts)) {
            if (token == QStringLiteral("\u00f7")) {
                if (!text.isEmpty())
                    ends << text.size();
            } else if (token != QStringLiteral("\u00d7")) {
                const char32_t c = token.toUInt(nullptr, 16);
                text += QString::fromUcs4(&c, 1);
            }
        }
        SCOPED_TRACE(line.toStdString());
        QList<qsizetype> got;
        qsizetype start = 0;
        for (const QStringView c : platform::characters(text)) {
            EXPECT_EQ(c.data(), text.constData() + start);
            start += c.size();
            got << start;
        }
        EXPECT_EQ(got, ends);
        EXPECT_EQ(platform::characterCount(text), ends.size());
        EXPECT_EQ(platform::firstCharacter(text).size(), ends.value(0));
        for (qsizetype n = 0; n <= text.size(); ++n)
            EXPECT_EQ(platform::cutLength(text, n), expectedCut(text, ends, n)) << n;
    }
    EXPECT_GT(lines, 500);
}

// The characters the cut must keep whole, in the scripts and sequences a name or a note holds.
TEST(Cut, KeepsEveryScriptsCharactersWhole)
{
    const QString flag = QStringLiteral("\U0001F1E9\U0001F1EA");
    const QString thumb = QStringLiteral("\U0001F44D\U0001F3FD");
    const QString family = QStringLiteral("\U0001F468\u200D\U0001F469\u200D\U0001F467");
    const QString syllable = QStringLiteral("\u1019\u103C\u1014\u103A");  // Myanmar: two characters
    const Case cases[] = {
        {"a Devanagari letter and 100 flags end in whole flags", QStringLiteral("\u0915") + flag.repeated(100), 255,
         QStringLiteral("\u0915") + flag.repeated(63)},
        {"a Thai letter and 100 thumbs keep their skin tones", QStringLiteral("\u0E01") + thumb.repeated(100), 255,
         QStringLiteral("\u0E01") + thumb.repeated(63)},
        {"flag letters pair from the start", QStringLiteral("a\U0001F1E9") + flag, 6,
         QStringLiteral("a\U0001F1E9\U0001F1E9")},
        {"a family is one character", QStringLiteral("a") + family + family, 15, QStringLiteral("a") + family},
        {"a family is never cut after its first person", QStringLiteral("a") + family, 4, QStringLiteral("a")},
        {"a keycap keeps its digit", QStringLiteral("a1\uFE0F\u20E3"), 3, QStringLiteral("a")},
        {"Myanmar keeps a letter's medial", syllable.repeated(16), 61, syllable.repeated(15)},
        {"Myanmar keeps a letter's asat", syllable.repeated(16), 63, syllable.repeated(15) + syllable.left(2)},
        {"Khmer keeps a letter's vowel and sign", QStringLiteral("a\u1780\u17BB\u17C6"), 3, QStringLiteral("a")},
        {"Bengali keeps a letter's vowel sign", QStringLiteral("\u0995\u09BF\u0995\u09BF"), 3,
         QStringLiteral("\u0995\u09BF")},
        {"Tamil keeps a letter's vowel sign", QStringLiteral("\u0B95\u0BCA\u0B95\u0BCA"), 3,
         QStringLiteral("\u0B95\u0BCA")},
        {"a Devanagari conjunct keeps its vowel sign", QStringLiteral("\u0915\u094D\u0937\u093F").repeated(2), 5,
         QStringLiteral("\u0915\u094D\u0937\u093F")},
        {"Hangul jamo are one syllable", QStringLiteral("a\u1100\u1161\u11A8"), 3, QStringLiteral("a")},
        {"a Hangul syllable keeps its final jamo", QStringLiteral("a\uAC00\u11A8"), 2, QStringLiteral("a")},
        {"CR LF is one character", QStringLiteral("ab\r\ncd"), 3, QStringLiteral("ab")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(platform::cutText(c.text, c.limit), c.expected);
        // The same boundaries in UTF-8: the limit in bytes of what the cut to units keeps.
        const QString cut = platform::cutTextToUtf8(c.text, c.expected.toUtf8().size() + 1);
        EXPECT_EQ(cut, c.expected);
    }
}

}  // namespace

// A text grown a code point at a time keeps the count of characters the whole text has, at
// the end of a text and in front of one (each split of it), through every sequence of
// Unicode's own test.
TEST(GrowingText, CountsAsTheWholeTextWould)
{
    QFile file(QStringLiteral("/usr/share/unicode/auxiliary/GraphemeBreakTest.txt"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << "unicode-data is not installed";
    while (!file.atEnd()) {
        const QString line = QString::fromUtf8(file.readLine()).section(u'#', 0, 0).trimmed();
        if (line.isEmpty())
            continue;
        QList<QString> codePoints;
        for (const QString& token : line.split(u' ', Qt::SkipEmptyParts)) {
            if (token != QStringLiteral("\u00f7") && token != QStringLiteral("\u00d7")) {
                const char32_t c = token.toUInt(nullptr, 16);
                codePoints << QString::fromUcs4(&c, 1);
            }
        }
        SCOPED_TRACE(line.toStdString());
        for (qsizetype split = 0; split <= codePoints.size(); ++split) {
            const QString after = codePoints.mid(split).join(QString());
            platform::GrowingText grown(QString(), after);
            QString made;
            for (qsizetype i = 0; i < split; ++i) {
                EXPECT_EQ(grown.countWith(codePoints[i]), platform::characterCount(made + codePoints[i] + after)) << i;
                grown.append(codePoints[i]);
                made += codePoints[i];
                EXPECT_EQ(grown.grown(), made);
                EXPECT_EQ(grown.size(), made.size() + after.size());
            }
        }
    }
}

// Half a pair on each side of the growing point makes one character; a text begun before
// the point is counted with it.
TEST(GrowingText, JoinsWhatMeetsAtThePoint)
{
    const QString emoji = QStringLiteral("\U0001F631");
    struct Case {
        const char* name;
        QString before, more, after;
        qsizetype count;
    } const cases[] = {
        {"a mark joins the letter before", QStringLiteral("Rene"), QStringLiteral("\u0301"), QString(), 4},
        {"a mark joins what it is typed in front of", QStringLiteral("ab"), QStringLiteral("x"),
         QStringLiteral("\u0301cd"), 5},
        {"the halves of a pair", QString(emoji.front()), QString(emoji.back()), QString(), 1},
        {"CR and the LF after it", QStringLiteral("a\r"), QString(), QStringLiteral("\nb"), 3},
        {"CR typed in front of LF", QStringLiteral("a"), QStringLiteral("\r"), QStringLiteral("\nb"), 3},
        {"a flag's second letter pairs the run after it anew", QStringLiteral("\U0001F1E9"),
         QStringLiteral("\U0001F1EA"), QStringLiteral("\U0001F1EB\U0001F1F7"), 2},
        {"a joiner between two emoji", QStringLiteral("\U0001F468"), QStringLiteral("\u200D"),
         QStringLiteral("\U0001F469\u0301x"), 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        platform::GrowingText grown(c.before, c.after);
        EXPECT_EQ(grown.countWith(c.more), c.count);
        EXPECT_EQ(platform::characterCount(c.before + c.more + c.after), c.count);
    }
}
