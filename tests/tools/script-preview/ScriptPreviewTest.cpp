/*
 * Runs the built script-preview program as a separate process and checks what it prints to
 * standard output and standard error, its exit code, and the PNG it saves. The local preview
 * helper runs the program on the every-control fixture unless a test gives another script. Some
 * tests first write their own script into the sandbox: a UTF-16 copy of the fixture, or a page
 * with two links. Tree lines, record lines, message boxes and opened addresses are each matched as
 * whole output lines.
 */
#include "PreviewTestSupport.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QSet>
#include <QStringDecoder>

namespace {

using previewtest::kUnsetExitCode;
using testsupport::RunResult;

// Relative to the source directory, which preview prepends.
const QString kFixture = QStringLiteral("/tests/tools/script-preview/fixtures/every-control.txt");

// The arguments follow the script path unchanged, so each test lists its options in the order they
// should run.
RunResult preview(const QStringList& args, const QString& script = testsupport::sourceDir() + kFixture)
{
    return previewtest::runPreview(script, args);
}

QStringList lines(const QByteArray& out)
{
    return previewtest::outputLines(out);
}

// A tree line holds the class, the code, left, top, width, height, the flags in hex and the quoted
// value. PHON was given "55x51234567", but it is expected as "555-123-4567": only the ten digits
// are kept, and the dashes come from the field itself.
TEST(ScriptPreview, SetTypesThroughTheFiltersTreeAndFieldsShowTheResult)
{
    // Letters beyond ASCII are typed too.
    const RunResult r = preview({QStringLiteral("--set"), QStringLiteral("NAME=Adä 名"), QStringLiteral("--set"),
                                 QStringLiteral("PHON=55x51234567"), QStringLiteral("--set"),
                                 QStringLiteral("ZIP1=10115"), QStringLiteral("--tree"), QStringLiteral("--fields")});
    ASSERT_FALSE(r.crashed);
    EXPECT_EQ(r.exitCode, kUnsetExitCode) << r.err.toStdString();
    const QStringList out = lines(r.out);
    // Each line only has to appear somewhere in the output; only the last line's position is
    // checked, below.
    for (const char* expected : {
             "QmRegPage PG01 0 0 580 400 0x00000000 \"Every control\"",
             "  QmCaption TITL 20 12 540 26 0x00000000 \"Register <Ovex Kelvo> & stay informed\"",
             "  QmCaption SUBT 20 42 540 18 0x00080000 \"Fields marked * are required.\"",
             "  QmEdit NAME 150 76 220 20 0x00000000 \"Adä 名\"",
             "  QmMaskEdit PHON 150 128 120 20 0x00000000 \"555-123-4567\"",
             "  QmMultiGroup MULT 150 272 220 28 0x00002000 \"10115\"",
             "    QmEdit ZIP1 4 4 80 20 0x00000000 \"10115\"",
             "  QmHyperLink LINK 20 316 300 18 0x00200000 \"Read our privacy policy\"",
             "  QmDataHolder HIDN 0 0 0 0 0x00000000 \"a value nobody sees\"",
             "NAME:Adä 名",
             "PHON:555-123-4567",
             "LINK:https://www.ovex.example/privacy",
             "HIDN:a value nobody sees",
         })
        EXPECT_TRUE(out.contains(QString::fromUtf8(expected))) << expected << "\n" << r.out.toStdString();
    // The record comes last, whatever the order of the options.
    EXPECT_TRUE(out.last().startsWith(QStringLiteral("HIDN:")));
}

// The first --page 1 runs with nothing set, so it expects the name message. The second has a name
// but a bad address, so it expects the e-mail message. After the address is fixed and LINK is
// clicked, the third --page 1 reaches PG02.
TEST(ScriptPreview, MessageBoxesAndLinksArePrintedAndOptionsRunInOrder)
{
    const RunResult r = preview(
        {QStringLiteral("--page"), QStringLiteral("1"), QStringLiteral("--set"), QStringLiteral("NAME=Ada"),
         QStringLiteral("--set"), QStringLiteral("MAIL=ada@example"), QStringLiteral("--page"), QStringLiteral("1"),
         QStringLiteral("--set"), QStringLiteral("MAIL=ada@example.org"), QStringLiteral("--click"),
         QStringLiteral("LINK"), QStringLiteral("--page"), QStringLiteral("1"), QStringLiteral("--tree")});
    ASSERT_FALSE(r.crashed);
    const QStringList out = lines(r.out);
    const QStringList expected = {
        QStringLiteral("message box: Required: Please enter your name."),
        QStringLiteral("message box: Required: A valid E-Mail address is required."),
        QStringLiteral("open: https://www.ovex.example/privacy"),
        QStringLiteral("QmRegPage PG02 0 0 580 400 0x00000000 \"Thank you\""),
    };
    // Each search starts where the previous line was found, so the expected lines must appear in
    // this order, not just somewhere.
    qsizetype at = 0;
    for (const QString& line : expected) {
        at = out.indexOf(line, at);
        EXPECT_GE(at, 0) << line.toStdString() << "\n" << r.out.toStdString();
    }
}

TEST(ScriptPreview, ScreenshotOfThePageIsNotBlank)
{
    // The image is written into the sandbox, so the test leaves no file in the source tree.
    const QString png = testsupport::sandboxRoot() + QStringLiteral("/page.png");
    const RunResult r =
        preview({QStringLiteral("--set"), QStringLiteral("NAME=Ada"), QStringLiteral("--screenshot"), png});
    EXPECT_EQ(r.exitCode, kUnsetExitCode) << r.err.toStdString();
    QImage image(png);
    ASSERT_FALSE(image.isNull());
    EXPECT_EQ(image.size(), QSize(600, 440));
    QSet<QRgb> colours;
    // Samples every second pixel in each direction, a quarter of the image, which is enough to
    // count distinct colours.
    for (int y = 0; y < image.height(); y += 2) {
        for (int x = 0; x < image.width(); x += 2)
            colours.insert(image.pixel(x, y));
    }
    // Text, frames, the rule and the link make many colours; an empty window has one.
    EXPECT_GT(colours.size(), 20);
}

TEST(ScriptPreview, Utf16WithItsMarkReadsAsUtf8Does)
{
    const QByteArray utf8 = testsupport::readFile(testsupport::sourceDir() + kFixture);
    // FF FE is the little-endian UTF-16 byte order mark.
    QByteArray utf16("\xFF\xFE", 2);
    const QString text = QString::fromUtf8(utf8);
    // Appends each code unit's two bytes as they lie in memory, two bytes per QChar.
    utf16.append(reinterpret_cast<const char*>(text.utf16()), text.size() * 2);
    const QString path = testsupport::sandboxRoot() + QStringLiteral("/every-control-utf16.txt");
    testsupport::writeFile(path, utf16);
    const RunResult r = preview({QStringLiteral("--tree")}, path);
    EXPECT_EQ(r.exitCode, kUnsetExitCode) << r.err.toStdString();
    // The first tree line must equal the one the UTF-8 fixture produces.
    EXPECT_EQ(lines(r.out).value(0), QStringLiteral("QmRegPage PG01 0 0 580 400 0x00000000 \"Every control\""));
}

// A plain-http link opens without the owner's values, an https one with them, and the trace
// says which went without: a script's author can see why a page got no values.
TEST(ScriptPreview, APlainHttpLinkOpensWithoutTheRecordAndTheTraceSaysSo)
{
    const QString script = testsupport::sandboxRoot() + QStringLiteral("/links.txt");
    testsupport::writeFile(script,
                           ">WIND PRVW 0 0 600 440 0x00000000 Links\n"
                           ">FONT body Arial 9 LT\n"
                           ">PAGE PG01 0 0 580 400 0 Links\n"
                           ">USEFONT body\n"
                           ">EDIT NAME 150 76 220 20 _\n"
                           ">HYPERLINK PLAN 20 316 300 18 Plain^http://www.ovex.example/survey?name=<NAME>&s=1\n"
                           ">HYPERLINK SAFE 20 340 300 18 Safe^https://www.ovex.example/survey?name=<NAME>&s=1\n"
                           ">END\n");
    // A fresh environment that holds only the offscreen platform and the engine's trace category,
    // so the trace reaches standard error.
    QProcessEnvironment env;
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("QT_LOGGING_RULES"), QStringLiteral("ovex.engine.trace.debug=true"));
    const RunResult r =
        testsupport::runProgram(testsupport::binaryDir() + QStringLiteral("/tools/script-preview/script-preview"),
                                {script, QStringLiteral("--set"), QStringLiteral("NAME=Ada"), QStringLiteral("--click"),
                                 QStringLiteral("PLAN"), QStringLiteral("--click"), QStringLiteral("SAFE")},
                                env);
    EXPECT_EQ(r.exitCode, kUnsetExitCode) << r.err.toStdString();
    const QStringList out = lines(r.out);
    // The http address has an empty name=, while the https one carries Ada.
    EXPECT_EQ(out, QStringList({QStringLiteral("open: http://www.ovex.example/survey?name=&s=1"),
                                QStringLiteral("open: https://www.ovex.example/survey?name=Ada&s=1")}))
        << r.out.toStdString();
    EXPECT_TRUE(QString::fromUtf8(r.err).contains(
        QStringLiteral("Opening http://www.ovex.example/survey?name=&s=1 without the record: not https")))
        << r.err.toStdString();
    // The typed value never shows up in the trace, not even in the note about the http link.
    EXPECT_FALSE(r.err.contains("Ada")) << r.err.toStdString();
}

TEST(ScriptPreview, BadArgumentsAndUnknownElements)
{
    struct Case {
        const char* name;
        QStringList args;
        int exitCode;
    } const cases[] = {
        {"an unknown option", {QStringLiteral("--nope")}, 2},
        {"a value missing", {QStringLiteral("--set")}, 2},
        {"no element of that code", {QStringLiteral("--set"), QStringLiteral("NONE=1")}, 1},
        {"no file", {}, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // An empty argument list stands for the missing-file case: the program is run on a path
        // that does not exist, and it must fail to read it with exit code 2.
        const RunResult r = c.args.isEmpty() ? preview({}, QStringLiteral("/nonexistent/script.txt")) : preview(c.args);
        EXPECT_FALSE(r.crashed);
        EXPECT_EQ(r.exitCode, c.exitCode);
    }
}

}  // namespace
