// The record's forms from one run of script-preview as a process: the registration file the
// start event writes, imported by the built client; the printed form's bar code read back by
// zxing-cpp; and the record's lines. A header the header packet cannot carry, and codes that
// cannot stand at the start of a line, each cost only their own field in every form.
#include "PreviewTestSupport.h"

#include "tests/support/Processes.h"
#include "tests/support/SqliteProbe.h"
#include "tests/support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

#include <algorithm>

namespace {

QString sandboxFile(const char* name)
{
    return QDir(testsupport::sandboxRoot()).filePath(QString::fromLatin1(name));
}

// The printed-registration page with a start event that writes the registration file, and
// the headers and fields in question. A code's byte is the low byte of the character the
// script writes: U+010A is a line feed, U+0120 a blank.
QByteArray recordFormsScript()
{
    QByteArray script =
        testsupport::readFile(testsupport::sourceDir() + QStringLiteral("/tests/tools/script-preview/fixtures/"
                                                                        "printed-registration.txt"));
    const QString lines = QStringLiteral(
                              ">SETFIELD ;MTH ;BRR\n"
                              ">SETHEADER NOTE a") +
                          QChar(0) +
                          QStringLiteral(
                              "b\n"
                              ">SETHEADER ZZZZ end\n"
                              ">SETFIELD A\u010ABC lf\n"
                              ">SETFIELD #REF comment\n"
                              ">SETFIELD >End marker\n"
                              ">SETFIELD A:BC colon\n"
                              ">SETFIELD \u0120ABC blank\n"
                              ">SETFIELD \u00A0ABC nbsp\n"
                              ">SETFIELD A\"BC quote\n"
                              ">SETFIELD MODL Kelvo Book 14\n"
                              ">ATTACHMENT StartVask VaskRegisterRecord 1 EQ 1 \"Ovex\\\\Ovex Kelvo\" 0\n"
                              ">ATTACH !REG StartVask 0x00000004\n");
    script.replace(">SETFIELD ;MTH ;BRR\n", lines.toUtf8());
    return script;
}

// What every form holds: the whole header record but the "ZZZZ" header, NOTE without its NUL,
// and the fields whose codes stand in a line.
const QStringList kKept = {"PRNM:Ovex Kelvo", "NOTE:ab",     "MFGR:OVEX",         "PROD:OVX1",
                           "RgVr:W61017",     "VERS:0102",   "VRST:0102 (EN)",    "BlVr:W61030",
                           "RCVR:WS0089A",    "A\"BC:quote", "MODL:Kelvo Book 14"};
// The codes left out, as the trace names them.
const QStringList kLeftOut = {"A\\x0aBC", "#REF", ">End", "A:BC", " ABC", "\\xa0ABC"};

TEST(RecordFormsPreview, OneBadHeaderOrCodeLosesOnlyItselfInEveryForm)
{
    const QString script = sandboxFile("record-forms.txt");
    testsupport::writeFile(script, recordFormsScript());
    const QString pdf = sandboxFile("record-forms.pdf");
    QProcessEnvironment env;
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("QT_LOGGING_RULES"), QStringLiteral("ovex.engine.trace.debug=true"));
    const auto r =
        testsupport::runProgram(testsupport::binaryDir() + QStringLiteral("/tools/script-preview/script-preview"),
                                {script, QStringLiteral("--print-to"), pdf, QStringLiteral("--click"),
                                 QStringLiteral("REGB"), QStringLiteral("--fields")},
                                env);
    ASSERT_FALSE(r.crashed) << r.err.constData();
    const QString err = QString::fromUtf8(r.err);
    EXPECT_TRUE(err.contains(QStringLiteral("Header packet: the field \"NOTE\" goes without the NUL characters")))
        << r.err.constData();
    EXPECT_TRUE(err.contains(QStringLiteral("Header packet: the field \"ZZZZ\" is left out")));
    for (const QString& code : kLeftOut) {
        EXPECT_TRUE(err.contains(QStringLiteral("Record lines: the field \"%1\" is left out").arg(code)))
            << code.toStdString();
        EXPECT_TRUE(err.contains(QStringLiteral("Bar code: the field \"%1\" is left out").arg(code)))
            << code.toStdString();
    }

    // The record's lines, as --fields prints them after the run.
    QStringList lines = QString::fromUtf8(r.out).split(u'\n', Qt::SkipEmptyParts);
    lines.removeIf(
        [](const QString& line) { return !line.contains(u':') || line.startsWith(QStringLiteral("print")); });
    for (const QString& field : kKept)
        EXPECT_TRUE(lines.contains(field)) << field.toStdString() << "\n" << r.out.constData();
    for (const QString& line : lines)
        EXPECT_EQ(line.indexOf(u':'), 4) << "a line that is no field: " << line.toStdString();

    // The printed form's bar code: every piece is one field.
    const auto decoded = previewtest::firstSymbol(pdf, QStringLiteral("record-forms"));
    ASSERT_TRUE(decoded.has_value()) << r.out.constData() << r.err.constData();
    const QStringList pieces = QString::fromUtf8(decoded->chopped(1)).split(u'\t');
    for (const QString& field : kKept)
        EXPECT_TRUE(pieces.contains(field)) << field.toStdString() << "\n" << decoded->constData();
    for (const QString& piece : pieces)
        EXPECT_EQ(piece.indexOf(u':'), 4) << "a piece that is no field: " << piece.toStdString();

    // The registration file the start event wrote, imported whole by the built client.
    const QString data = qEnvironmentVariable("XDG_DATA_HOME") + QStringLiteral("/Ovex/Ovex Kelvo");
    ASSERT_TRUE(QFile::exists(data + QStringLiteral("/Ovex Kelvo.tova"))) << r.err.constData();
    testsupport::TracedProgram client(testsupport::programPath(QStringLiteral("OvexKelvo")),
                                      QStringLiteral("ovex.client.info=true"));
    client.start();
    ASSERT_TRUE(client.waitFor("Message window published")) << client.err().constData();
    ASSERT_TRUE(client.terminate());
    EXPECT_FALSE(QFile::exists(data + QStringLiteral("/Ovex Kelvo.tova"))) << "imported files are deleted";
    QStringList stored =
        testsupport::readRows(data + QStringLiteral("/brevant.dat"), "SELECT field || ':' || value FROM RegField");
    stored.removeIf([](const QString& field) { return field.startsWith(QStringLiteral("USID:")); });
    QStringList expected = kKept;
    std::sort(stored.begin(), stored.end());
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(stored, expected);
    EXPECT_EQ(testsupport::readRows(data + QStringLiteral("/brevant.dat"), "SELECT COUNT(*) FROM Channel"),
              QStringList{QStringLiteral("3")});
}

}  // namespace
