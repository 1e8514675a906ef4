// script-preview run as a process on one-field pages: what is typed is judged, limited and
// masked by whole characters in every script, and the record keeps what was typed.
#include "PreviewTestSupport.h"

#include <gtest/gtest.h>

namespace {

using previewtest::kUnsetExitCode;
using previewtest::outputLines;
using testsupport::RunResult;

// A page holding the one edit NAME ("name" in messages) that `rule` constrains, its initial
// text `initial`, and a second page that moving forward validates on the way to. Each page
// starts in a sandbox of its own, so no run finds the answers an earlier one kept.
QString onePage(const QString& rule, const QString& initial = QStringLiteral("_"),
                const QString& keyword = QStringLiteral("EDIT"), int height = 20)
{
    const QString path = testsupport::isolateEnvironment() + QStringLiteral("/one-field.txt");
    const QString script = QStringLiteral(
                               ">STRINGTABLE FLDN ENGL\n"
                               "1 NAME:name\n"
                               ">CMNT End Table\n"
                               ">WIND PRVW 0 0 400 200 0x00000000 One field\n"
                               ">FONT body Arial 9 LT\n"
                               ">PAGE PG01 0 0 380 160 0 Your name\n"
                               ">USEFONT body\n"
                               ">%1\n"
                               ">%2 NAME 20 20 200 %4 %3\n"
                               ">SETCONSTRAINT NAME Name\n"
                               ">PAGE PG02 0 0 380 160 0 Done\n"
                               ">END\n")
                               .arg(rule, keyword, initial, QString::number(height));
    testsupport::writeFile(path, script.toUtf8());
    return path;
}

RunResult preview(const QString& script, const QStringList& args)
{
    return previewtest::runPreview(script, args);
}

QString fieldLine(const QStringList& out)
{
    for (const QString& line : out) {
        if (line.startsWith(QStringLiteral("NAME:")))
            return line;
    }
    return QString();
}

// The every-control page's NAME holds 40 characters: an emoji typed into the last place is
// kept whole, and a character past the limit is refused with a beep.
TEST(TypedTextPreview, AnEditsLimitCountsWholeCharacters)
{
    const QString fixture =
        testsupport::sourceDir() + QStringLiteral("/tests/tools/script-preview/fixtures/every-control.txt");
    const QString devanagari = QString::fromUtf16(u"\u0915\u093F\u0930\u0923");
    struct Case {
        const char* name;
        QString typed;
        QString stored;
        qsizetype beeps;
    } const cases[] = {
        {"an emoji in the last place", QString(39, u'a') + QString::fromUtf16(u"\U0001F631b"),
         QString(39, u'a') + QString::fromUtf16(u"\U0001F631"), 1},
        {"forty characters of fifty units", devanagari.repeated(10) + QStringLiteral("abcdefghijk"),
         devanagari.repeated(10) + QStringLiteral("abcdefghij"), 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        testsupport::isolateEnvironment();
        const RunResult r =
            preview(fixture, {QStringLiteral("--set"), QStringLiteral("NAME=") + c.typed, QStringLiteral("--fields")});
        ASSERT_FALSE(r.crashed);
        EXPECT_EQ(r.exitCode, kUnsetExitCode) << r.err.toStdString();
        const QStringList out = outputLines(r.out);
        EXPECT_EQ(fieldLine(out), QStringLiteral("NAME:") + c.stored) << r.out.toStdString();
        EXPECT_EQ(out.count(QStringLiteral("beep")), c.beeps) << r.out.toStdString();
    }
}

// Names in several scripts pass a letters-only field and move the page on; a character that
// is no letter stops it with the letters message.
TEST(TypedTextPreview, NamesInEveryScriptAreLetters)
{
    struct Case {
        const char* name;
        const char16_t* text;
        bool letters;
    } const cases[] = {
        {"Devanagari", u"\u0915\u093F\u0930\u0923", true},
        {"Thai", u"\u0E2A\u0E21\u0E28\u0E31\u0E01\u0E14\u0E34\u0E4C", true},
        {"Latin with a combining acute", u"Jose\u0301", true},
        {"CJK outside the BMP", u"\U00020BB7\u7530", true},
        {"Arabic", u"\u0645\u062D\u0645\u062F", true},
        {"Cyrillic", u"\u0410\u043B\u0435\u043A\u0441\u0430\u043D\u0434\u0440", true},
        {"an emoji", u"Ada\U0001F631", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString text = QString::fromUtf16(c.text);
        const RunResult r = preview(onePage(QStringLiteral("CONSTRAINT Name 3 0 0")),
                                    {QStringLiteral("--set"), QStringLiteral("NAME=") + text, QStringLiteral("--page"),
                                     QStringLiteral("1"), QStringLiteral("--tree"), QStringLiteral("--fields")});
        ASSERT_FALSE(r.crashed);
        const QStringList out = outputLines(r.out);
        EXPECT_EQ(fieldLine(out), QStringLiteral("NAME:") + text) << r.out.toStdString();
        EXPECT_EQ(out.contains(QStringLiteral("message box: Required: The selected field must contain only letters.")),
                  !c.letters)
            << r.out.toStdString();
        EXPECT_EQ(r.out.contains("QmRegPage PG02 "), c.letters) << r.out.toStdString();
    }
}

// A set of 8-bit characters takes nothing past U+00FF: typed, such a character is refused
// with a beep; in a text the page set, the message names it whole.
TEST(TypedTextPreview, ACharacterSetJudgesWholeCharacters)
{
    const QString rule = QStringLiteral("CONSTRAINT Name 0x40 0 0\n0-9 \\ -");
    struct Case {
        const char* name;
        const char16_t* typed;
        const char16_t* stored;
        qsizetype beeps;
    } const cases[] = {
        {"Cyrillic whose low bytes are digits", u"555-\u0430\u0431\u0432", u"555-", 3},
        {"an emoji whose low surrogate's byte is a digit", u"5\U0001F631", u"5", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const RunResult r =
            preview(onePage(rule), {QStringLiteral("--set"), QStringLiteral("NAME=") + QString::fromUtf16(c.typed),
                                    QStringLiteral("--fields")});
        ASSERT_FALSE(r.crashed);
        const QStringList out = outputLines(r.out);
        EXPECT_EQ(fieldLine(out), QStringLiteral("NAME:") + QString::fromUtf16(c.stored)) << r.out.toStdString();
        EXPECT_EQ(out.count(QStringLiteral("beep")), c.beeps) << r.out.toStdString();
    }

    const RunResult r =
        preview(onePage(rule, QString::fromUtf16(u"5\U0001F631")), {QStringLiteral("--page"), QStringLiteral("1")});
    ASSERT_FALSE(r.crashed);
    EXPECT_TRUE(outputLines(r.out).contains(
        QString::fromUtf16(u"message box: Required: The character '\U0001F631' is not allowable in name")))
        << r.out.toStdString();
}

// A masked position takes one whole character; Backspace puts the picture back over one.
TEST(TypedTextPreview, AMaskTakesOneWholeCharacterAPosition)
{
    struct Case {
        const char* name;
        const char* mask;
        const char16_t* typed;
        QStringList keys;
        const char16_t* stored;
    } const cases[] = {
        {"Devanagari in three letters",
         "MASK Name 0 AAA SSS",
         u"\u0915\u093F\u0930\u0923",
         {},
         u"\u0915\u093F\u0930\u0923"},
        {"CJK outside the BMP in six letters",
         "MASK Name 0 AAAAAA SSSSSS",
         u"\U00020BB7\u7530",
         {},
         u"\U00020BB7\u7530    "},
        {"and Backspace after it",
         "MASK Name 0 AAAAAA SSSSSS",
         u"\U00020BB7\u7530",
         {"--key", "Backspace"},
         u"\U00020BB7     "},
        {"Thai in five letters",
         "MASK Name 0 AAAAA SSSSS",
         u"\u0E2A\u0E21\u0E28\u0E31\u0E01\u0E14\u0E34\u0E4C",
         {},
         u"\u0E2A\u0E21\u0E28\u0E31\u0E01\u0E14\u0E34\u0E4C"},
        {"an emoji in no letter", "MASK Name 0 AAA SSS", u"\U0001F631", {}, u"   "},
        // A mark typed after a refused key goes with it, and a key that would fuse two
        // positions into one character is refused rather than shift the mask.
        {"an acute after a refused digit", "MASK Name 0 AAA SSS", u"a5\u0301", {}, u"a  "},
        {"a prepended letter and the key it joins", "MASK Name 0 A&S(( SSS((", u"\u0D4Exy", {}, u"y  (("},
        {"a Thai SARA AM on a blank", "MASK Name 0 SA SS", u"\u0E33\u0E01", {}, u" \u0E01"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString script = onePage(QString::fromLatin1(c.mask), QStringLiteral("_"), QStringLiteral("MASKEDIT"));
        const RunResult r = preview(
            script, QStringList{QStringLiteral("--set"), QStringLiteral("NAME=") + QString::fromUtf16(c.typed)} +
                        c.keys + QStringList{QStringLiteral("--fields")});
        ASSERT_FALSE(r.crashed);
        EXPECT_EQ(r.exitCode, kUnsetExitCode) << r.err.toStdString();
        EXPECT_EQ(fieldLine(outputLines(r.out)), QStringLiteral("NAME:") + QString::fromUtf16(c.stored))
            << r.out.toStdString();
    }
}

// A user's keys on a plain edit: a mark typed after the character the limit refused goes
// with it, and a paste is judged and taken whole; a no-break space stays one in a multi-line
// edit and a C1 control goes, so the set that takes the space passes the value.
TEST(TypedTextPreview, RefusedKeysPastesAndInvisibleCharacters)
{
    struct Case {
        const char* name;
        QString rule;
        int height;
        const char* option;
        const char16_t* text;
        const char16_t* stored;
        qsizetype beeps;
    } const cases[] = {
        {"an acute typed after the e the limit refuses", QStringLiteral("CONSTRAINT Name 0 0 4"), 20, "--set",
         u"Renee\u0301", u"Rene", 1},
        {"a skin tone typed after the thumb the limit refuses", QStringLiteral("CONSTRAINT Name 0 0 1"), 20, "--set",
         u"a\U0001F44D\U0001F3FD", u"a", 1},
        {"a paste keeps what fits", QStringLiteral("CONSTRAINT Name 0 0 4"), 20, "--paste", u"Rene\u0301e\u0301",
         u"Rene\u0301", 1},
        // The record's line form writes the line break as a blank.
        {"a multi-line paste", QStringLiteral("CONSTRAINT Name 0 0 0"), 100, "--paste", u"ab\u00A0cd\u0085\r\nef",
         u"ab\u00A0cd ef", 0},
        {"a no-break space typed into a multi-line edit", QStringLiteral("CONSTRAINT Name 0x40 0 0\na-z \u00A0"), 100,
         "--set", u"ab\u00A0cd", u"ab\u00A0cd", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const RunResult r = preview(
            onePage(c.rule, QStringLiteral("_"), QStringLiteral("EDIT"), c.height),
            {QString::fromLatin1(c.option), QStringLiteral("NAME=") + QString::fromUtf16(c.text),
             QStringLiteral("--page"), QStringLiteral("1"), QStringLiteral("--tree"), QStringLiteral("--fields")});
        ASSERT_FALSE(r.crashed);
        const QStringList out = outputLines(r.out);
        EXPECT_EQ(fieldLine(out), QStringLiteral("NAME:") + QString::fromUtf16(c.stored)) << r.out.toStdString();
        EXPECT_EQ(out.count(QStringLiteral("beep")), c.beeps) << r.out.toStdString();
        // The value passes its rule, so the page moves on.
        EXPECT_TRUE(r.out.contains("QmRegPage PG02 ")) << r.out.toStdString();
    }
}

}  // namespace
