/*
 * Tests how RegWind builds the registration record and writes it out. Each test runs a script that
 * starts with kWind, then fills the window's lists, calls AssembleRecord, ApplyBlankValues,
 * ForEachListedField or BuildPacket, and checks the result. FieldsText writes the record in a line
 * form or a tab form, and several tests check it for blank values, derived fields, private codes,
 * output order and separators. readRecordLines feeds those lines to the client's TovaReader, which
 * shows the written form can be read back. BuildPacket must run before FieldsText so the headers
 * are taken from the current header packet.
 */
#include "client/TovaReader.h"
#include "launcher/attachments/LauncherAttachments.h"
#include "launcher/window/OvexVaskStubRegWind.h"
#include "launcher/window/RegWind.h"
#include "launcher/script/ScriptReader.h"
#include "tests/launcher/window/RegWindTestSupport.h"
#include "tests/support/TestEnvironment.h"
#include "tests/support/TraceRecorder.h"

#include "regengine/core/QmStrStream.h"
#include "regengine/transport/Packet.h"

#include <gtest/gtest.h>

#include <QBuffer>

using namespace engine;
using namespace launcher;

namespace {

using regwindtest::runScript;

// Every script starts with this head: a WIND line that creates the window and a PRNM header, which
// is why PRNM appears in every expected record.
const QString kWind = QStringLiteral(
    ">WIND HOLD 0 0 200 100 0x00020000 Caption\n"
    ">SETHEADER PRNM Ovex Kelvo\n");

// Collects codes in the list's own iteration order, so tests can check the order of fields as well
// as which fields are present.
QStringList codesOf(const FieldList& list)
{
    QStringList codes;
    for (const auto& field : list)
        codes << FieldCodeToString(field->GetCode());
    return codes;
}

// The record's lines as the client reads them in a registration file's record section.
client::TovaReader readRecordLines(const QString& lines)
{
    // The record lines come from FieldsText with '\n', which ends every field in a line break, so
    // ">EndRecord" always begins its own line.
    QByteArray bytes = QByteArray(">BeginRecord\n") + lines.toUtf8() + QByteArray(">EndRecord\n");
    // The buffer reads from bytes, which stays alive until Read has returned its result.
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    return client::TovaReader::Read(buffer);
}

// A blank value replaces only an empty value or exactly "_nil"; the match is case sensitive and a
// leading blank defeats it.
TEST(RecordAssembly, BlankValuesFillEmptyAndNilValues)
{
    struct Case {
        const char* code;
        const char* value;
        const char* blank;  // null: no SETBLANKVALUE
        const char* expected;
    };
    // Traced: NIL1 "_nil" with no blank value becomes "", CASE "_NIL" and BLNK " _nil" stay as
    // they are, and FULL keeps "kept" even though it has a blank value.
    const Case cases[] = {
        {"NIL1", "_nil", nullptr, ""},       {"NIL2", "_nil", "none", "none"},   {"EMP1", "", "unknown", "unknown"},
        {"EMP2", "", nullptr, ""},           {"FULL", "kept", "unused", "kept"}, {"CASE", "_NIL", nullptr, "_NIL"},
        {"BLNK", " _nil", nullptr, " _nil"},
    };
    QString script = kWind;
    for (const Case& c : cases) {
        // Only codes with a blank value get a SETBLANKVALUE line, so NIL1 and EMP2 show what
        // happens without one.
        if (c.blank != nullptr)
            script += QStringLiteral(">SETBLANKVALUE %1 %2\n").arg(QLatin1String(c.code), QLatin1String(c.blank));
    }
    auto reader = runScript(script);
    RegWind* window = reader->GetWindow();
    FieldList list;
    for (const Case& c : cases)
        list.SetField(FourCC(c.code), QString::fromLatin1(c.value));
    window->ApplyBlankValues(list);
    for (const Case& c : cases)
        EXPECT_EQ(list.GetField(FourCC(c.code)), QString::fromLatin1(c.expected)) << c.code;
    // Entries are only rewritten: no field is added or removed, so the count stays at seven.
    EXPECT_EQ(list.GetCount(), int(std::size(cases))) << "blank values add no fields";
}

TEST(RecordAssembly, TheRecordMergesTheListsAndAddsDerivedFields)
{
    auto reader = runScript(kWind + QStringLiteral(">SETFIELD FNAM Ada\n>SETFIELD LNAM Lovelace\n"
                                                   ">SETFIELD MODL typed\n>SETFIELD WHOM page\n"
                                                   ">SETHEADER WHOM header\n>SETHEADER NILH _nil\n"
                                                   ">SETBLANKVALUE NILH none\n"
                                                   ">DERIVE FULL <FNAM> <LNAM>\n"
                                                   ">DERIVE MODL <PRNM> 14\n"
                                                   ">DERIVE APPX <$APP.LangCode>-<PRNM>\n"
                                                   ">DERIVE GONE [<ZZZZ>]\n"));
    RegWind* window = reader->GetWindow();
    // The stored value for WHOM wins over both the page's "page" and the header's "header", as the
    // expected "stored" shows.
    window->GetList(RegWind::StoredValues)->SetField(FourCC("WHOM"), QStringLiteral("stored"));
    const FieldList record = window->AssembleRecord();
    struct Expect {
        const char* code;
        const char* value;
    };
    // MODL's derivation replaces the typed value. An unknown tag such as <$APP.LangCode> stays
    // literal, the missing ZZZZ leaves "[]", and NILH's "_nil" takes its blank value "none".
    for (const Expect& e :
         {Expect{"FNAM", "Ada"}, Expect{"WHOM", "stored"}, Expect{"NILH", "none"}, Expect{"FULL", "Ada Lovelace"},
          Expect{"MODL", "Ovex Kelvo 14"}, Expect{"APPX", "<$APP.LangCode>-Ovex Kelvo"}, Expect{"GONE", "[]"}})
        EXPECT_EQ(record.GetField(FourCC(e.code)), QString::fromLatin1(e.value)) << e.code;
    // Page fields first, then what the header and the derivations add.
    EXPECT_EQ(codesOf(record).mid(0, 5), (QStringList{"FNAM", "LNAM", "MODL", "WHOM", "PRNM"}));
    // The last derivation in the script adds the last field.
    EXPECT_EQ(codesOf(record).last(), QStringLiteral("GONE"));
}

// A code marked private is dropped from the record, the packet and every written form, whatever
// the flags.
TEST(RecordAssembly, PrivateCodesNeverLeaveTheMachine)
{
    auto reader = runScript(kWind + QStringLiteral(">SETHEADER SRNM CZC1234\n>SETFIELD SECR secret\n"
                                                   ">SETFIELD NAME Ada\n>DERIVE SECR derived too\n"));
    RegWind* window = reader->GetWindow();
    window->MarkPrivateField(FourCC("SECR"), true);
    window->MarkPrivateField(FourCC("SRNM"), true);
    EXPECT_TRUE(window->IsPrivateField(FourCC("SECR")));

    // SECR is absent even though a DERIVE line gives it a value, so marking wins over derivation.
    EXPECT_EQ(window->AssembleRecord().Find(FourCC("SECR")), nullptr);
    EXPECT_EQ(window->AssembleRecord().Find(FourCC("SRNM")), nullptr);
    window->BuildPacket();
    FieldList sent;
    // Reads the packet's fields back into sent, to check what would actually be transmitted.
    window->GetHeaderPacket().ReadFields(nullptr, &sent);
    EXPECT_EQ(sent.Find(FourCC("SRNM")), nullptr);
    EXPECT_EQ(sent.GetField(FourCC("PRNM")), QStringLiteral("Ovex Kelvo"));
    // With flags 0 the private codes are still left out, so marking them does not depend on
    // kLeaveOutPrivate.
    for (const quint32 flags : {0u, RegWind::kLeaveOutPrivate}) {
        const QString text = window->FieldsText(u'\n', flags);
        EXPECT_FALSE(text.contains(QStringLiteral("SECR"))) << flags;
        EXPECT_FALSE(text.contains(QStringLiteral("SRNM"))) << flags;
        EXPECT_TRUE(text.contains(QStringLiteral("NAME:Ada\n"))) << flags;
    }

    // Unmarking restores SECR, with the derived "derived too" rather than the page's "secret".
    window->MarkPrivateField(FourCC("SECR"), false);
    EXPECT_EQ(window->AssembleRecord().GetField(FourCC("SECR")), QStringLiteral("derived too"));
}

// kLeaveOutPrivate drops a field by its code's first character. In these cases that is '-', ';',
// '_' or a lowercase letter; an uppercase letter or a digit keeps it, and later characters are
// never looked at.
TEST(RecordAssembly, TheWriterLeavesOutCodesByTheirFirstCharacterOnlyWhenAsked)
{
    struct Case {
        const char* code;
        bool written;
        bool standsInALine = true;  // else never written: it would not read back as itself
    };
    // "#ABC" and " ABC" appear in neither form: they are left out because they would not read back
    // as themselves, not because of the flag.
    const Case cases[] = {
        {"-RGC", false}, {";MTH", false}, {"_MDM", false},        {"mFNM", false},
        {"rgit", false}, {"MFGR", true},  {"9ABC", true},         {"Zulu", true},
        {"A#BC", true},  {"ABC ", true},  {"#ABC", false, false}, {" ABC", false, false},
    };
    auto reader = runScript(kWind);
    FieldList list;
    for (const Case& c : cases)
        list.SetField(FourCC(c.code), QStringLiteral("v"));
    // The third argument writes this list instead of the window's own record.
    const QString all = reader->GetWindow()->FieldsText(u'\n', 0, &list);
    const QString kept = reader->GetWindow()->FieldsText(u'\n', RegWind::kLeaveOutPrivate, &list);
    for (const Case& c : cases) {
        const QString line = QString::fromLatin1(c.code) + QStringLiteral(":v\n");
        EXPECT_EQ(all.contains(line), c.standsInALine) << c.code;
        EXPECT_EQ(kept.contains(line), c.written) << c.code;
    }
}

// FieldsText writes the header packet's fields first, then the assembled page fields.
TEST(RecordAssembly, TheWholeRecordIsTheHeaderPacketThenThePageFields)
{
    auto reader = runScript(kWind + QStringLiteral(">SETHEADER MFGR 0000\n>SETHEADER -RGC 1\n>SETHEADER NILH _nil\n"
                                                   ">SETFIELD USID 1234\n>SETFIELD PRNM page name\n"
                                                   ">SETFIELD EMPT x\n>SETBLANKVALUE EMPT blank\n"
                                                   ">DERIVE DRVD <USID>!\n"));
    RegWind* window = reader->GetWindow();
    // EMPT is emptied after the script has run, so its blank value "blank" fills it when the
    // record is written.
    window->GetList(RegWind::PageFields)->SetField(FourCC("EMPT"), QString());
    // The stored USID replaces the page's "1234", and DRVD, derived from <USID>, sees the stored
    // value and gives "stored!".
    window->GetList(RegWind::StoredValues)->SetField(FourCC("USID"), QStringLiteral("stored"));
    window->BuildPacket();
    // Entries made after the packet was built wait for the next BuildPacket.
    window->SetHeader(FourCC("LATE"), QStringLiteral("late"));
    // Traced: PRNM keeps the header's first place but shows the page's value, and is written once.
    // MFGR reads OVEX, not the script's 0000. -RGC is left out by the flag, NILH without a blank
    // value is empty, and LATE is absent.
    EXPECT_EQ(window->FieldsText(u'\n', RegWind::kLeaveOutPrivate),
              QStringLiteral("PRNM:page name\nMFGR:OVEX\nNILH:\nPROD:OVX1\nRgVr:W61017\nVERS:0102\n"
                             "VRST:0102 (EN)\nBlVr:W61030\nRCVR:WS0089A\nUSID:stored\nEMPT:blank\nDRVD:stored!\n"));
    // With '\r' as the separator, each line ends in CR LF.
    EXPECT_EQ(window->FieldsText(u'\r', RegWind::kLeaveOutPrivate, window->GetList(RegWind::StoredValues)),
              QStringLiteral("USID:stored\r\n"));
    // The tab form ends each field in a tab, including the last one.
    EXPECT_EQ(window->FieldsText(u'\t', 0, window->GetList(RegWind::StoredValues)), QStringLiteral("USID:stored\t"));
    // Rebuilding the packet picks up LATE, which was set after the first BuildPacket.
    window->BuildPacket();
    EXPECT_TRUE(window->FieldsText(u'\n', 0).contains(QStringLiteral("LATE:late\n")));
    EXPECT_TRUE(window->GetHeaderPacket().IsValid(true));
}

// ForEachListedField reorders a list in place: codes named in the output order come first, in its
// order, then the rest in their original order.
TEST(RecordAssembly, TheOutputOrderPutsNamedCodesFirstAndAddsMissingOnes)
{
    // The second OUTPUTORDER names a list the script never defines; the result below still follows
    // "order".
    auto reader = runScript(kWind + QStringLiteral(">LIST order\nLNAM\nXTRA\nFNAM\n>OUTPUTORDER order\n"
                                                   ">OUTPUTORDER missing\n"));
    RegWind* window = reader->GetWindow();
    FieldList list;
    for (const char* code : {"FNAM", "CTRY", "LNAM", "MODL"})
        list.SetField(FourCC(code), QString::fromLatin1(code).toLower());
    // Traced: LNAM, then XTRA added with an empty value because the list lacked it, then FNAM,
    // then the unnamed CTRY and MODL as they stood.
    window->ForEachListedField(list);
    EXPECT_EQ(codesOf(list), (QStringList{"LNAM", "XTRA", "FNAM", "CTRY", "MODL"}));
    EXPECT_EQ(list.GetField(FourCC("XTRA")), QString());
    EXPECT_EQ(list.GetField(FourCC("FNAM")), QStringLiteral("fnam"));

    // Without OUTPUTORDER, the list keeps its order and gains nothing.
    auto unordered = runScript(kWind);
    FieldList same;
    same.SetField(FourCC("FNAM"), QString());
    same.SetField(FourCC("CTRY"), QString());
    unordered->GetWindow()->ForEachListedField(same);
    EXPECT_EQ(codesOf(same), (QStringList{"FNAM", "CTRY"}));
}

// The client reads the registration file line by line: a value with a raw line break
// would end its line early and fail the whole file.
TEST(RecordAssembly, ValuesWithLineBreaksStayOnTheirLineAndReadBackInTheClient)
{
    auto reader = runScript(kWind);
    RegWind* window = reader->GetWindow();
    FieldList list;
    // The value holds CR LF, LF and a lone CR; the line form turns each into one blank, so a CR LF
    // pair gives one blank and not two.
    list.SetField(FourCC("NOTE"), QStringLiteral("two\r\nlines\nand\rthree"));
    // Without the blank, the value's own ">EndRecord" would start a line and end the record early.
    list.SetField(FourCC("ENDS"), QStringLiteral("value\n>EndRecord"));
    list.SetField(FourCC("NAME"), QStringLiteral("Jörg Müller 東京 😀"));
    list.SetField(FourCC("EMPT"), QString());

    const QString fields = window->FieldsText(u'\n', RegWind::kLeaveOutPrivate, &list);
    EXPECT_EQ(fields, QStringLiteral("NOTE:two lines and three\nENDS:value >EndRecord\n"
                                     "NAME:Jörg Müller 東京 😀\nEMPT:\n"));
    // 26 characters reach the tab after "three": 5 for "NOTE:", 20 for the value with its four
    // line-break characters, and 1 for the tab.
    EXPECT_EQ(window->FieldsText(u'\t', 0, &list).left(26), QStringLiteral("NOTE:two\r\nlines\nand\rthree\t"))
        << "a tab-separated form keeps the value as it is";

    const client::TovaReader read = readRecordLines(fields);
    ASSERT_TRUE(read.ok);
    const QList<client::RecordMap> records = read.GetSection(QStringLiteral("record"));
    ASSERT_EQ(records.size(), 1);
    EXPECT_EQ(records[0].value(QStringLiteral("NOTE")), QStringLiteral("two lines and three"));
    EXPECT_EQ(records[0].value(QStringLiteral("ENDS")), QStringLiteral("value >EndRecord"));
    EXPECT_EQ(records[0].value(QStringLiteral("NAME")), QStringLiteral("Jörg Müller 東京 😀"));
    // Four entries, since the empty EMPT is read back too.
    EXPECT_EQ(records[0].size(), 4);

    // Shows the reader rejecting a raw line break, which is the failure the blanks prevent.
    EXPECT_FALSE(readRecordLines(QStringLiteral("NOTE:two\nlines\n")).ok) << "what a raw line break does";
}

// Whatever set a value (the script, a data source), it holds none of the record's separators
// in any form the record is written in: a tab is a blank, and so is a line break but in the
// tab-separated form, which keeps a value of several lines whole; every other control
// character is dropped, as typing drops it.
TEST(RecordAssembly, AValueNeverHoldsTheRecordsSeparators)
{
    auto reader = runScript(kWind);
    RegWind* window = reader->GetWindow();
    FieldList list;
    list.SetField(FourCC("LNAM"), QStringLiteral("Doe\tTab"));
    list.SetField(FourCC("NOTE"), QStringLiteral("a\x01"
                                                 "b\x1e"
                                                 "c\x7f"
                                                 "d\u0085e\u2028f\r\ng"));
    list.SetField(FourCC("NAME"), QStringLiteral("Zoë \uFEFF\U0001F600"));
    const struct {
        const char* name;
        QChar separator;
        QString text;
    } cases[] = {
        {"lines: the mail body and the registration file", u'\n',
         QStringLiteral("LNAM:Doe Tab\nNOTE:abcd e f g\nNAME:Zoë \uFEFF\U0001F600\n")},
        {"CR LF lines: the mail saved as a file", u'\r',
         QStringLiteral("LNAM:Doe Tab\r\nNOTE:abcd e f g\r\nNAME:Zoë \uFEFF\U0001F600\r\n")},
        {"tab-separated: the internet run", u'\t',
         QStringLiteral("LNAM:Doe Tab\tNOTE:abcd\u0085e\u2028f\r\ng\tNAME:Zoë \uFEFF\U0001F600\t")},
    };
    for (const auto& c : cases)
        EXPECT_EQ(window->FieldsText(c.separator, 0, &list), c.text) << c.name;
}

// Every form of the record takes its headers from the header packet. One header the packet
// cannot carry (a NUL would end its record, "ZZZZ" is the end record's code), from the script
// or the command line, costs only itself: the rest of the header record reaches every form.
TEST(RecordAssembly, AHeaderThePacketCannotCarryCostsOnlyItself)
{
    const struct {
        const char* name;
        QString script;
        const char* commandLineCode;  // a command-line field "<code>=x" the script merges, or null
        const char* traced;
        const char* note;  // NOTE's value in the record
    } cases[] = {
        {"a NUL in a header's value", QStringLiteral(">SETHEADER NOTE a") + QChar(0) + QStringLiteral("b\n"), nullptr,
         "Header packet: the field \"NOTE\" goes without the NUL characters of its value", "ab"},
        {"a header coded ZZZZ by the script", QStringLiteral(">SETHEADER ZZZZ x\n>SETHEADER NOTE n\n"), nullptr,
         "Header packet: the field \"ZZZZ\" is left out: its code ends the record", "n"},
        {"a header coded ZZZZ on the command line", QStringLiteral(">SETHEADER NOTE n\n>GETCOMMANDLINEHEADERS\n"),
         "ZZZZ", "Header packet: the field \"ZZZZ\" is left out: its code ends the record", "n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        testsupport::TraceRecorder traces;
        FieldList commandLine;
        if (c.commandLineCode != nullptr)
            commandLine.SetField(FourCC(c.commandLineCode), QStringLiteral("x"));
        // The reader is built directly instead of through runScript, so command-line fields can be
        // given before Run.
        ScriptReader reader(std::make_unique<QmStrStream>(kWind + QStringLiteral(">SETHEADER mFNM Ovex Inc.\n") +
                                                          c.script + QStringLiteral(">SETFIELD FNAM Ada\n")),
                            QString(), LangCode("EN"));
        // The reader keeps a pointer, so commandLine must outlive Run.
        reader.SetCommandLineFields(&commandLine);
        reader.Run();
        RegWind* window = reader.GetWindow();
        ASSERT_NE(window, nullptr);
        window->BuildPacket();
        // The packet stays valid even though one header could not go in it.
        EXPECT_TRUE(window->GetHeaderPacket().IsValid(true));
        EXPECT_TRUE(traces.Contains(QString::fromUtf8(c.traced))) << traces.Text().toStdString();

        // mFNM is missing from the expected text because kLeaveOutPrivate drops a code that starts
        // with a lowercase letter; the ZZZZ header never appears.
        const QString expected = QStringLiteral(
                                     "PRNM:Ovex Kelvo\nNOTE:%1\nMFGR:OVEX\nPROD:OVX1\nRgVr:W61017\n"
                                     "VERS:0102\nVRST:0102 (EN)\nBlVr:W61030\nRCVR:WS0089A\nFNAM:Ada\n")
                                     .arg(QString::fromUtf8(c.note));
        // The mail's and the registration file's lines, and the internet run's text.
        const QString lines = window->FieldsText(u'\n', RegWind::kLeaveOutPrivate);
        EXPECT_EQ(lines, expected);
        // The tab form is the same text with each '\n' turned into a tab.
        EXPECT_EQ(window->FieldsText(u'\t', RegWind::kLeaveOutPrivate), QString(expected).replace(u'\n', u'\t'));
        const client::TovaReader read = readRecordLines(lines);
        ASSERT_TRUE(read.ok);
        // PROD reaching the client shows the rest of the header record survived the bad header.
        EXPECT_EQ(read.GetSection(QStringLiteral("record")).value(0).value(QStringLiteral("PROD")),
                  QStringLiteral("OVX1"));
    }
}

// A code is four arbitrary bytes, but the record's lines are read back trimmed, split at the
// first ':', with '#' starting a comment and '>' a marker. A field whose code would not read
// back as itself is left out of the lines, with a trace line naming it that stays one line;
// every other field is kept, and the registration file reads back whole.
TEST(RecordAssembly, AFieldWhoseCodeCannotStandInALineIsLeftOutOfTheLines)
{
    const struct {
        const char* name;
        QString code;        // as the script writes it: a character's low byte is the code's
        const char* traced;  // null: kept
    } cases[] = {
        {"a low byte that is a line feed", QStringLiteral("A\u010ABC"), "\"A\\x0aBC\""},
        {"a comment's mark first", QStringLiteral("#REF"), "\"#REF\""},
        {"a marker first", QStringLiteral(">End"), "\">End\""},
        {"a colon", QStringLiteral("A:BC"), "\"A:BC\""},
        {"a leading blank", QStringLiteral("\u0120ABC"), "\" ABC\""},
        {"a leading no-break space", QStringLiteral("\u00A0ABC"), "\"\\xa0ABC\""},
        {"a tab", QStringLiteral("AB\u0109C"), "\"AB\\x09C\""},
        {"a double quote stands in a line", QStringLiteral("A\"BC"), nullptr},
        {"a marker after the first byte", QStringLiteral("A>#C"), nullptr},
        {"a trailing blank is followed by the colon", QStringLiteral("ABC\u0120"), nullptr},
        {"a Latin-1 letter", QStringLiteral("\u00C4BCD"), nullptr},
    };
    QString script = kWind;
    for (const auto& c : cases)
        script += QStringLiteral(">SETFIELD ") + c.code + QStringLiteral(" v\n");
    // MODL is an ordinary field that must survive next to the rejected ones.
    script += QStringLiteral(">SETFIELD MODL Kelvo Book 14\n");
    testsupport::TraceRecorder traces;
    auto reader = runScript(script);
    RegWind* window = reader->GetWindow();
    // The packet must be built before FieldsText takes its headers from it.
    window->BuildPacket();
    const QString lines = window->FieldsText(u'\n', RegWind::kLeaveOutPrivate);
    const client::TovaReader read = readRecordLines(lines);
    ASSERT_TRUE(read.ok) << lines.toStdString();
    const client::RecordMap record = read.GetSection(QStringLiteral("record")).value(0);
    for (const auto& c : cases) {
        // The code's text form is the key the client reads the record by.
        const QString code = FieldCodeToString(FourCC(c.code));
        EXPECT_EQ(record.contains(code), c.traced == nullptr) << c.name;
        if (c.traced == nullptr) {
            EXPECT_EQ(record.value(code), QStringLiteral("v")) << c.name;
            continue;
        }
        EXPECT_TRUE(traces.Contains(QStringLiteral("Record lines: the field ") + QString::fromUtf8(c.traced) +
                                    QStringLiteral(" is left out")))
            << c.name << "\n"
            << traces.Text().toStdString();
    }
    // Fields with ordinary codes, and the packet's PROD, reach the client even though other fields
    // were dropped.
    EXPECT_EQ(record.value(QStringLiteral("MODL")), QStringLiteral("Kelvo Book 14"));
    EXPECT_EQ(record.value(QStringLiteral("PROD")), QStringLiteral("OVX1"));
    // The trace displayer ends each line in CR LF.
    for (const QString& line : traces.Text().split(QStringLiteral("\r\n"))) {
        // Each left-out field gives exactly one trace line, because its code is printed with
        // escapes such as "\x0a" rather than raw control characters.
        if (line.contains(QStringLiteral("Record lines:"))) {
            EXPECT_TRUE(line.endsWith(QStringLiteral("cannot stand at the start of a line"))) << "one line each";
        }
    }
}

// The product's own script on a machine that says who it is, for a user in Austria.
TEST(RecordAssembly, TheBuiltInScriptsRecordForTheRegistrationFile)
{
    // The built-in script needs the launcher's attachments registered before it can load and run.
    RegisterLauncherAttachments();
    // LC_ALL and LC_MESSAGES are cleared so LANG alone sets the locale, which the expected
    // LANG:DEA and CTRY:AUT lines depend on.
    qunsetenv("LC_ALL");
    qunsetenv("LC_MESSAGES");
    qputenv("LANG", "de_AT.UTF-8");
    // These variables are set before LoadPageScript and Run, so the script sees this environment.
    qputenv("OVEX_DMI_DIR", testsupport::fixturePath(QStringLiteral("dmi/laptop")).toLocal8Bit());
    // The result is empty when no page script is found for this language and name.
    const std::optional<QString> script = ScriptReader::LoadPageScript(LangCode("DEA"), QStringLiteral("launcher"));
    ASSERT_TRUE(script);
    ScriptReader reader(std::make_unique<QmStrStream>(*script), QString(), LangCode("DEA"));
    // A stub window factory lets the script create its window without a real one.
    reader.SetWindowFactory(&CreateStubRegWind);
    reader.Run();
    RegWind* window = reader.GetWindow();
    ASSERT_NE(window, nullptr);
    // What the first-run test and the start add before the start event.
    window->SetHeader(FourCC("-RGC"), QStringLiteral("1"));
    window->GetList(RegWind::PageFields)
        ->SetField(FourCC("USID"), QStringLiteral("7d3c1f2e-8a4b-4c5d-9e6f-0a1b2c3d4e5f"));
    window->BuildPacket();
    // -RGC is left out by kLeaveOutPrivate, while SRNM appears because nothing marks it private in
    // this script.
    EXPECT_EQ(window->FieldsText(u'\n', RegWind::kLeaveOutPrivate),
              QStringLiteral("MFGR:OVEX\nPROD:OVX1\nRgVr:W61017\nVERS:0102\nVRST:0102 (EN)\nBlVr:W61030\n"
                             "RCVR:WS0089A\nPRNM:Ovex Kelvo\nLANG:DEA\nCTRY:AUT\nMODL:Kelvo Book 14\n"
                             "SRNM:QX7-0042-1138\nUSID:7d3c1f2e-8a4b-4c5d-9e6f-0a1b2c3d4e5f\n"));
    // The tag is replaced by the PRNM header's value.
    EXPECT_EQ(window->SubstituteTags(QStringLiteral("<PRNM>.tova"), false), QStringLiteral("Ovex Kelvo.tova"));
}

}  // namespace
