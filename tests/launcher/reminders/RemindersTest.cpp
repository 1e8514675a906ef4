/*
 * Tests the reminder support of a registration window built from a small script. The tests cover
 * when a stored status and due time make a reminder due, how start modes react, and what
 * SetReminder and DeleteReminder write to the user registry and the autostart folder. They also
 * check that the reminder's command line reads back the same field values and serial-number
 * location at the next start. Each fixture test isolates the environment, runs the script,
 * attaches a clock whose time the test sets, and opens the engine's registry key, in that order.
 * Register-later answers come either from an injected callback or from clicks on the engine's own
 * modal dialog.
 */
#include "launcher/app/QmCommandLineInfo.h"
#include "launcher/reminders/Reminders.h"
#include "launcher/script/ScriptReader.h"
#include "launcher/window/RegWind.h"

#include "regengine/core/Clock.h"
#include "regengine/core/EngineRegistry.h"
#include "regengine/core/FieldList.h"
#include "regengine/core/QmStrStream.h"
#include "regengine/ui/dialogs/ReminderKeeper.h"
#include "regengine/ui/display/DialogItem.h"

#include "platform/registry/Registry.h"
#include "platform/shell/Shell.h"

#include "tests/support/TestEnvironment.h"
#include "tests/support/TraceRecorder.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QFile>
#include <QTimer>

using namespace engine;
using namespace launcher;
using platform::RegValue;
using platform::RootKey;

namespace {

// Clock the tests move by hand through the public field now. Monotonic time stays 0 and sleeps
// return at once, so no test ever waits on real time.
class FixedClock : public Clock {
public:
    qint64 MonotonicMs() const override { return 0; }
    qint64 CurrentTime() const override { return now; }
    void SleepMs(qint64) const override {}
    // Starting second for every fixture. The due-time cases are written relative to it: now - 1
    // must be due and now + 60 must not.
    qint64 now = 1'700'000'000;
};

// Every fixture window runs this script. The PRNM value it sets is what the link name is built
// from (that value plus " Registration") and what the added /PRNM= argument carries.
const QString kScript = QStringLiteral(
    ">WIND HOLD 0 0 200 100 0x00020000 Window caption\n"
    ">SETHEADER MFGR QMRK\n>SETHEADER PROD VELD\n>SETFIELD PRNM Ovex: Kelvo\n"
    ">REMINDFLAGS 0x3\n");

class ReminderTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        testsupport::isolateEnvironment();
        // The reader parses an in-memory copy of the script with no file path and English as the
        // language. Run must finish before GetWindow has a window to hand out.
        reader = std::make_unique<ScriptReader>(std::make_unique<QmStrStream>(kScript), QString(), LangCode("EN"));
        reader->Run();
        window = reader->GetWindow();
        ASSERT_NE(window, nullptr);
        // The clock is attached before any reminder call, so every due check compares against
        // clock.now rather than the system time.
        window->GetReminders().SetClock(&clock);
        // The engine key must be open before set() writes under it. keyPath is kept so the tests
        // can write and remove values directly under CurrentUser.
        ASSERT_TRUE(window->OpenRegistryKey());
        keyPath = EngineRegistryKeyPath();
    }
    void set(const char* name, const RegValue& value)
    {
        // An ASSERT inside a void helper only leaves the helper, but a failed write still fails
        // the test.
        ASSERT_TRUE(platform::Registry::setValue(RootKey::CurrentUser, keyPath, QString::fromLatin1(name), value));
    }

    // A second window, made after "TestVals" is set: the keeper reads it when the window's
    // reminders are made.
    RegWind* windowWithTestValues(const char* text)
    {
        // TestVals is written before the second script runs because its window's reminders read it
        // when they are made. The fixture's first window was made earlier and never sees it.
        platform::Registry::setValue(RootKey::CurrentUser, ReminderKeeper::TestValuesKeyPath(),
                                     QStringLiteral("TestVals"), RegValue::fromString(QString::fromLatin1(text)));
        // The reader is kept in the fixture member second, so the raw window pointer returned
        // below stays valid for the rest of the test.
        second = std::make_unique<ScriptReader>(std::make_unique<QmStrStream>(kScript), QString(), LangCode("EN"));
        second->Run();
        RegWind* w = second->GetWindow();
        w->GetReminders().SetClock(&clock);
        return w;
    }

    FixedClock clock;
    std::unique_ptr<ScriptReader> reader;
    std::unique_ptr<ScriptReader> second;
    RegWind* window = nullptr;
    QString keyPath;
};

}  // namespace

TEST_F(ReminderTest, DueOnlyWithLaterStatusAndATimeThatHasCome)
{
    struct Case {
        const char* name;
        std::optional<RegValue> status;
        std::optional<RegValue> time;
        bool due;
    };
    // In these cases a reminder is due only with a text status of "L" or "Later" and a QWORD or
    // DWORD time that is not after now. exactly_now shows the comparison is inclusive. A DWORD
    // status, an empty status, a binary time, or a missing value never counts.
    const qint64 now = clock.now;
    const Case cases[] = {
        {"past_qword", RegValue::fromString("L"), RegValue::fromQWord(quint64(now - 1)), true},
        {"exactly_now", RegValue::fromString("Later"), RegValue::fromQWord(quint64(now)), true},
        {"future", RegValue::fromString("L"), RegValue::fromQWord(quint64(now + 60)), false},
        {"dword_is_a_32_bit_time", RegValue::fromString("L"), RegValue::fromDWord(quint32(now - 10)), true},
        {"registered_by_modem", RegValue::fromString("M"), RegValue::fromQWord(quint64(now - 1)), false},
        {"status_not_text", RegValue::fromDWord('L'), RegValue::fromQWord(quint64(now - 1)), false},
        {"empty_status", RegValue::fromString(""), RegValue::fromQWord(quint64(now - 1)), false},
        {"no_time", RegValue::fromString("L"), std::nullopt, false},
        {"time_as_binary", RegValue::fromString("L"), RegValue::fromBinary(QByteArray(8, '\0')), false},
        {"no_status", std::nullopt, RegValue::fromQWord(quint64(now - 1)), false},
    };
    for (const Case& c : cases) {
        // Both values are removed before each case so one case's values cannot leak into the next.
        // A case with nullopt then really has the value absent.
        platform::Registry::removeValue(RootKey::CurrentUser, keyPath, QStringLiteral("RegStatus"));
        platform::Registry::removeValue(RootKey::CurrentUser, keyPath, QStringLiteral("RemindTime"));
        if (c.status)
            set("RegStatus", *c.status);
        if (c.time)
            set("RemindTime", *c.time);
        EXPECT_EQ(window->GetReminders().IsReminderDue(), c.due) << c.name;
    }
}

// A hive as another build of the engine left it: the due time as a 4-byte number.
TEST_F(ReminderTest, ReadsAHiveFileWrittenElsewhere)
{
    // The test writes a REGEDIT4 text file straight over the current user's hive file, so the
    // reminder reads a due time stored as a 4-byte dword.
    const QString hive = platform::Registry::hiveFilePath(RootKey::CurrentUser);
    QByteArray text = "REGEDIT4\n\n[HKEY_CURRENT_USER\\" + keyPath.toUtf8() +
                      "]\n\"RegStatus\"=\"L\"\n\"RemindTime\"=dword:6553f100\n";
    testsupport::writeFile(hive, text);
    // The dword is hex 6553f100, and the clock is set to that same number. Because the check is
    // inclusive the reminder is due; at one second earlier (6553f0ff) it is not.
    clock.now = 0x6553f100;
    EXPECT_TRUE(window->GetReminders().IsReminderDue());
    clock.now = 0x6553f0ff;
    EXPECT_FALSE(window->GetReminders().IsReminderDue());
}

TEST_F(ReminderTest, StartModes)
{
    set("RegStatus", RegValue::fromString("L"));
    set("RemindTime", RegValue::fromQWord(quint64(clock.now + 100)));
    // Start mode 0 with the due time 100 seconds away returns false, yet it still turns on
    // reminderMode in the settings.
    EXPECT_FALSE(window->StartMode(0)) << "not due yet";
    EXPECT_TRUE(window->GetSettings().reminderMode);
    // Adding exactly 100 seconds puts now at the due time, which counts as due.
    clock.now += 100;
    EXPECT_TRUE(window->StartMode(0));
    EXPECT_TRUE(window->StartMode(2)) << "REGSTATUS starts normally";
    // Mode 1 is tried last because it deletes the engine key, and any later check would find no
    // status or time.
    EXPECT_FALSE(window->StartMode(1)) << "UNINSTALL never goes on";
    EXPECT_FALSE(platform::Registry::keyExists(RootKey::CurrentUser, keyPath)) << "and removes the engine key";
}

TEST_F(ReminderTest, SetReminderWritesTimeStatusAndAnAutostartEntry)
{
    // TestVals "1 2 5": the third number replaces the reminder interval in minutes, so RemindTime
    // becomes now + 5 * 60 = now + 300 seconds.
    RegWind* w = windowWithTestValues("1 2 5");
    w->GetReminders().SetReminder();

    EXPECT_EQ(EngineRegistryValue(QStringLiteral("RegStatus")), RegValue::fromString(RegStatusText(u'L', clock.now)));
    EXPECT_EQ(EngineRegistryValue(QStringLiteral("RemindTime")), RegValue::fromQWord(quint64(clock.now + 5 * 60)))
        << "TestVals' third number replaces the interval";
    // Moving to 299 seconds after the write is still not due; one more second reaches the due time
    // exactly.
    clock.now += 5 * 60 - 1;
    EXPECT_FALSE(w->GetReminders().IsReminderDue());
    clock.now += 1;
    EXPECT_TRUE(w->GetReminders().IsReminderDue());

    const QString path = Reminders::GetReminderShortcutPath(QStringLiteral("Ovex: Kelvo Registration"));
    // The ':' of the link name becomes '_' in the .desktop file name under autostart, while the
    // Name= line keeps the ':'.
    EXPECT_TRUE(path.endsWith(QStringLiteral("/autostart/Ovex_ Kelvo Registration.desktop"))) << path.toStdString();
    const QByteArray entry = testsupport::readFile(path);
    EXPECT_TRUE(entry.startsWith("[Desktop Entry]\nType=Application\nName=Ovex: Kelvo Registration\n")) << entry.data();
    // The expected Exec line is built by the same helper from the module path and the three
    // arguments: /remind, the language, and the PRNM value. The check after it shows the value
    // with a blank is quoted.
    const QByteArray exec =
        platform::desktopExecLine(platform::modulePath(), {QStringLiteral("/remind"), QStringLiteral("/language=EN"),
                                                           QStringLiteral("/PRNM=Ovex: Kelvo")})
            .toUtf8();
    EXPECT_TRUE(entry.contains("\nExec=" + exec + "\n")) << entry.data();
    EXPECT_TRUE(exec.endsWith(" /remind /language=EN \"/PRNM=Ovex: Kelvo\"")) << exec.data();

    // DeleteReminder removes both the autostart file and RemindTime.
    w->GetReminders().DeleteReminder();
    EXPECT_FALSE(QFile::exists(path));
    EXPECT_FALSE(EngineRegistryValue(QStringLiteral("RemindTime")));
}

TEST(ReminderExec, QuotesAndEscapesAsDesktopEntriesNeed)
{
    // Exec quoting is layered under desktop-entry string escaping, so an escape backslash inside
    // quotes is itself doubled. For example, a\b becomes a\\b by Exec quoting and then a\\\\b in
    // the file. '%' is doubled, an empty argument becomes "", and a newline is written as \n.
    struct Case {
        const char* program;
        QStringList args;
        const char* line;
    } cases[] = {
        {"/opt/ovex-kelvo/launcher", {"/remind"}, "/opt/ovex-kelvo/launcher /remind"},
        {"/opt/ovex kelvo/launcher", {"/remind"}, "\"/opt/ovex kelvo/launcher\" /remind"},
        {"/x", {"/PRNM=Say \"hi\""}, "/x \"/PRNM=Say \\\\\"hi\\\\\"\""},
        {"/x", {"$HOME`id`"}, "/x \"\\\\$HOME\\\\`id\\\\`\""},
        {"/x", {"a\\b"}, "/x \"a\\\\\\\\b\""},
        {"/x", {"100%"}, "/x 100%%"},
        {"/x", {""}, "/x \"\""},
        {"/x", {"line\nbreak"}, "/x \"line\\nbreak\""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(platform::desktopExecLine(QString::fromUtf8(c.program), c.args), QString::fromUtf8(c.line)) << c.line;
}

TEST_F(ReminderTest, ArgumentsKeepTheScriptsOwnRegKey)
{
    // A PRNM already in the pass-through text is kept as given, split into words with its quotes
    // removed, and no second PRNM is added. An empty LangCode adds no /language= item.
    const QStringList given =
        ReminderKeeper::ReminderArguments(LangCode(), QStringLiteral("/PRNM=\"Other Name\" extra"), FourCC("PRNM"));
    EXPECT_EQ(given, (QStringList{"/remind", "/PRNM=Other Name", "extra"}));
    // With no pass-through text, the language item and the PRNM value from the fixture's script
    // are both added after /remind.
    const QStringList added = ReminderKeeper::ReminderArguments(LangCode("DE"), QString(), FourCC("PRNM"));
    EXPECT_EQ(added, (QStringList{"/remind", "/language=DE", "/PRNM=Ovex: Kelvo"}));
}

// The reminder start gets the field values and the serial-number location exactly as the
// first start was given them: quotes, backslashes and blanks included.
TEST_F(ReminderTest, TheReminderStartGetsTheCommandLinesValuesBack)
{
    // The values hold embedded quotes, a trailing backslash, a location with backslashes, and a
    // doubled blank, all of which must survive parsing and re-splitting.
    const QStringList given = {"/MODL=say \"hi\"", "/PATH=C:\\dir\\", "/SSI_SN_LOCATION=Software\\Foo\\Bar",
                               "/NOTE=a  b\\\"c"};
    FieldList first;
    QmCommandLineInfo line(&first);
    line.ParseCommandLine(given);
    const QStringList argv = ReminderKeeper::ReminderArguments(LangCode(), line.GetPassThrough(), FourCC("PRNM"));
    // argv[0] is /remind, and no language item follows because LangCode is empty. So the next
    // given.size() items must equal the given arguments exactly.
    EXPECT_EQ(argv.mid(1, given.size()), given) << line.GetPassThrough().toStdString();

    FieldList again;
    QmCommandLineInfo reminded(&again);
    reminded.ParseCommandLine(argv.mid(1));
    for (const char* code : {"MODL", "PATH", "NOTE"})
        EXPECT_EQ(again.GetField(FourCC(code)), first.GetField(FourCC(code))) << code;
    EXPECT_EQ(reminded.GetSerialNumberLocation(), QStringLiteral("Software\\Foo\\Bar"));
    EXPECT_EQ(SplitArgumentsText(QStringLiteral(" a\\b  \"\" c\\\\ ")), (QStringList{"a\\b", "", "c\\"}));
}

// A field code goes bare into the pass-through text, among quoted values: one the reminder's
// start would read back as something else (a '"' opens a quote, so a later value is cut at its
// first blank) is dropped from the command line. Every code it keeps, whatever its bytes,
// comes back from the start as itself, and so do the fields after it.
TEST(ReminderArguments, EveryCodeTheCommandLineKeepsComesBackAsItself)
{
    // Each byte value from 1 to 255 is tried in each of the four places of "ABCD", giving 1020
    // codes, each followed by a value containing a blank and then a MODL field.
    for (int b = 1; b <= 0xFF; ++b) {
        for (int at = 0; at < 4; ++at) {
            QByteArray bytes("ABCD");
            bytes[at] = char(b);
            const QString code = FourCC::FromBytes(bytes).ToWide();
            FieldList first;
            QmCommandLineInfo line(&first);
            line.ParseCommandLine({u'/' + code + QStringLiteral("=v w"), QStringLiteral("/MODL=a b")});
            const bool kept = first.Find(FourCC(code)) != nullptr;
            // The field is kept exactly when CodeStandsIn allows the code in the QuotedItems form,
            // while MODL after it must parse the same whatever happened to the code.
            ASSERT_EQ(kept, CodeStandsIn(FourCC(code), CodeForm::QuotedItems)) << b << " at " << at;
            ASSERT_EQ(first.GetField(FourCC("MODL")), QStringLiteral("a b")) << b << " at " << at;

            FieldList again;
            QmCommandLineInfo reminded(&again);
            reminded.ParseCommandLine(
                ReminderKeeper::ReminderArguments(LangCode(), line.GetPassThrough(), FourCC("PRNM")).mid(1));
            // For a kept code, the reminder's start must read back the same value; for a dropped
            // one, both lookups return the same absent value.
            EXPECT_EQ(again.GetField(FourCC(code)), first.GetField(FourCC(code))) << b << " at " << at;
            EXPECT_EQ(again.GetField(FourCC("MODL")), QStringLiteral("a b")) << b << " at " << at;

            // What the quoted items refuse beyond a line's rules is exactly what their reader
            // would not give back whole.
            if (CodeStandsIn(FourCC(code))) {
                // For codes the default form accepts, the quoted form should split back into the
                // one whole item exactly when QuotedItems accepts the code.
                const QString item = u'/' + code + QStringLiteral("=v w");
                const bool whole = SplitArgumentsText(u'/' + code + QStringLiteral("=\"v w\"")) == QStringList{item};
                EXPECT_EQ(whole, CodeStandsIn(FourCC(code), CodeForm::QuotedItems)) << b << " at " << at;
            }
        }
    }
}

// The REGKEY item is read by the reminder's start as the command line reads a field: a code
// it would drop is not written.
TEST(ReminderArguments, ARegKeyCodeTheStartWouldDropIsLeftOut)
{
    // TraceRecorder captures trace output during this test. The rejected code appears in it with
    // its quote written as \x22.
    testsupport::TraceRecorder traces;
    EXPECT_EQ(ReminderKeeper::ReminderArguments(LangCode(), QString(), FourCC("PR\"M")), QStringList{"/remind"});
    EXPECT_TRUE(traces.Contains(QStringLiteral("Reminder: the field \"PR\\x22M\" is left out of its arguments")))
        << traces.Text().toStdString();
}

// Values as long as the command line takes them come back whole from the reminder start,
// whatever the form they were first given in.
TEST(ReminderArguments, TheLongestValuesComeBackWhole)
{
    // 240 characters of 'a' are used. The expected sizes show a location is cut to 239 characters,
    // counted from after the first '='. For example, "SSI_SN_LOCATION=" is 16 characters, plus 240
    // 'a' gives 256, which is cut to 239.
    const QString a240(240, u'a');
    const struct {
        const char* name;
        QStringList given;
        qsizetype locationSize;
    } cases[] = {
        // The location is the text after the argument's first '=': here it holds its own marker.
        {"location_after_a_leading_equals", {u'=' + QStringLiteral("SSI_SN_LOCATION=") + a240.left(224)}, 239},
        {"location_as_long_as_an_argument_takes", {QStringLiteral("/SSI_SN_LOCATION=") + a240}, 239},
        {"location_of_quotes_and_backslashes",
         {QStringLiteral("=SSI_SN_LOCATION=") + QString(120, u'"') + QString(120, u'\\')},
         239},
        // Cut where the pass-through argument ends, "/REMINDER" would end in a command word.
        {"location_whose_cut_ends_in_a_command_word",
         {QStringLiteral("=SSI_SN_LOCATION=") + a240.left(216) + QStringLiteral("/REMINDER")},
         232},
        {"location_whose_cut_ends_in_a_command_word_of_any_case",
         {QStringLiteral("=SSI_SN_LOCATION=") + a240.left(213) + QStringLiteral("/regStatusXYZ")},
         229},
        {"field_as_long_as_an_argument_takes", {QStringLiteral("/MODL=") + a240 + a240}, 0},
        {"field_after_flags", {QStringLiteral("FLAGS=x/NOTE=") + a240}, 0},
    };
    for (const auto& c : cases) {
        FieldList first;
        QmCommandLineInfo line(&first);
        line.ParseCommandLine(c.given);
        // The field-only cases expect no location at all, hence 0.
        EXPECT_EQ(line.GetSerialNumberLocation().size(), c.locationSize) << c.name;
        const QStringList argv = ReminderKeeper::ReminderArguments(LangCode(), line.GetPassThrough(), FourCC("PRNM"));

        FieldList again;
        QmCommandLineInfo reminded(&again);
        reminded.ParseCommandLine(argv.mid(1));
        // Location, mode and every field must come back the same after passing through
        // ReminderArguments and a second parse.
        EXPECT_EQ(reminded.GetSerialNumberLocation(), line.GetSerialNumberLocation()) << c.name;
        EXPECT_EQ(reminded.GetMode(), line.GetMode()) << c.name;
        for (const auto& field : first)
            EXPECT_EQ(again.GetField(field->GetCode()), field->GetValue()) << c.name;
    }
}

TEST_F(ReminderTest, ScheduleReminderActsOnTheDialogsAnswer)
{
    RegisterLaterRequest seen;
    int answer = RegisterLaterResult::RegisterNow;
    // The callback stands for the dialog: it records the request it was given and returns whatever
    // answer currently holds, so one test can try several answers.
    window->GetReminders().SetDialog([&](const RegisterLaterRequest& r) {
        seen = r;
        return answer;
    });
    EXPECT_FALSE(window->GetReminders().ScheduleReminder(true)) << "register now keeps the window";
    EXPECT_EQ(seen.templateId, 2100);
    // 14 * 1440 minutes, that is 14 days, is the interval offered without TestVals.
    EXPECT_EQ(seen.intervalMinutes, 14 * 1440);
    EXPECT_EQ(seen.productName, QStringLiteral("Ovex: Kelvo"));
    EXPECT_EQ(seen.linkName, QStringLiteral("Ovex: Kelvo Registration"));
    EXPECT_TRUE(seen.fromFinalPage);

    // A reminder is set first so the exit answer has an autostart entry to delete.
    window->GetReminders().SetReminder();
    const QString path = Reminders::GetReminderShortcutPath(seen.linkName);
    ASSERT_TRUE(QFile::exists(path));
    answer = RegisterLaterResult::ExitRegistration;
    EXPECT_TRUE(window->GetReminders().ScheduleReminder(false));
    EXPECT_FALSE(QFile::exists(path)) << "exit deletes the reminder";
    // Exit without clean-up flag 2 leaves the engine key in place. Setting cleanupFlags to 0x2
    // then makes the same answer remove the key.
    EXPECT_TRUE(platform::Registry::keyExists(RootKey::CurrentUser, keyPath)) << "without clean-up flag 2";
    window->GetSettings().cleanupFlags = 0x2;
    EXPECT_TRUE(window->GetReminders().ScheduleReminder(false));
    EXPECT_FALSE(platform::Registry::keyExists(RootKey::CurrentUser, keyPath));
}

// The engine's own register-later dialog, answered by its buttons: what the window does
// and what the dialog's shared keeper writes, with the window's clock and test interval.
TEST_F(ReminderTest, TheEnginesRegisterLaterDialogDrivesTheWindow)
{
    // TestVals "0 0 5" makes every kept reminder due at now + 300 seconds.
    RegWind* w = windowWithTestValues("0 0 5");
    const QString entry = Reminders::GetReminderShortcutPath(QStringLiteral("Ovex: Kelvo Registration"));

    struct Case {
        const char* name;
        int button;
        bool fromFinalPage;
        bool closes;
        const char* status;  // null: not written
        bool reminder;       // the login entry and "RemindTime" exist after it
    };
    // Button ids are the dialog item numbers the answer lambda clicks. Item 2 is Cancel, whose
    // visibility is also checked.
    const Case cases[] = {
        {"register now", 1, false, false, nullptr, false},
        {"cancel", 2, false, false, nullptr, false},
        {"remind me", 4, true, true, "L", true},
        {"exit", 3, false, true, "N", false},
    };
    for (const Case& c : cases) {
        // Status and reminder are cleared first, so each case's expectations reflect only its own
        // answer.
        platform::Registry::removeValue(RootKey::CurrentUser, keyPath, QStringLiteral("RegStatus"));
        w->GetReminders().DeleteReminder();
        bool cancelShown = true;
        bool pressed = false;
        // The dialog runs modally; answer it from the event loop it runs.
        std::function<void()> answer = [&] {
            QWidget* dialog = QApplication::activeModalWidget();
            auto* button = dialog != nullptr ? qobject_cast<QAbstractButton*>(DialogItem(dialog, c.button)) : nullptr;
            if (button == nullptr) {
                QTimer::singleShot(10, answer);
                return;
            }
            cancelShown = !DialogItem(dialog, 2)->isHidden();
            pressed = true;
            button->click();
        };
        // The timer is queued before ScheduleReminder, which blocks in the dialog's modal loop,
        // and that loop is what runs the timer.
        QTimer::singleShot(0, answer);
        EXPECT_EQ(w->GetReminders().ScheduleReminder(c.fromFinalPage), c.closes) << c.name;
        EXPECT_TRUE(pressed) << c.name;
        EXPECT_EQ(cancelShown, !c.fromFinalPage) << c.name << ": the final page has no Cancel";
        const auto status = EngineRegistryValue(QStringLiteral("RegStatus"));
        // A missing RegStatus compares as an empty string; otherwise its text must be
        // RegStatusText for the expected letter at clock.now.
        EXPECT_EQ(status ? status->text : QString(),
                  c.status ? RegStatusText(QChar::fromLatin1(*c.status), clock.now) : QString())
            << c.name;
        EXPECT_EQ(QFile::exists(entry), c.reminder) << c.name;
        const auto due = EngineRegistryValue(QStringLiteral("RemindTime"));
        EXPECT_EQ(due, c.reminder ? std::optional(RegValue::fromQWord(quint64(clock.now + 5 * 60))) : std::nullopt)
            << c.name;
    }
}
