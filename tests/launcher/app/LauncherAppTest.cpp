/*
 * Runs OvexVaskStubRegApp from start to end against the "launcher_test" resource module.
 * QuitProbe, registered as an attachment type, acts as the test script's start attachment: it
 * notes the window's USID and run count in the global g_start, then quits with the exit code the
 * script gives it. runBounded adds an English language argument and a 20-second guard that quits
 * with -1 if no quit comes. Tables drive the first-run decision from registry values and the
 * choice of script from the locale or an argument. The plain tests cover a missing script, a
 * failed unique-id, the start mode, and command-line values reaching the window.
 */
#include "launcher/app/OvexVaskStubRegApp.h"
#include "launcher/window/RegWind.h"
#include "tests/launcher/LauncherTestSupport.h"
#include "tests/support/RecordingSink.h"
#include "tests/support/TestEnvironment.h"

#include "regengine/core/Attachment.h"
#include "regengine/core/ModalWait.h"
#include "regengine/core/QmStrStream.h"
#include "regengine/core/SmartFile.h"

#include "platform/registry/Registry.h"
#include "platform/ui/Ui.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QRegularExpression>
#include <QTimer>

#include <memory>
#include <optional>
#include <ostream>
#include <string>

using namespace engine;
using namespace launcher;

namespace {

using platform::Registry;
using platform::RegValue;
using platform::RootKey;
using testsupport::RecordingSink;

// The machine value "oobeSystem" under this key is what the first-run rows vary; in the rows, only
// a DWORD of 1 lets a run go on.
const QString kSetupKey = QStringLiteral("SYSTEM\\Setup\\Status\\UnattendPasses");
// The user key holding "LauncherHasRun", the flag the rows set before a run and read after it.
const QString kUserKey = QStringLiteral("Software\\Ovex\\Ovex Kelvo");

// What the start event saw, for the test to check after the run.
struct StartSeen {
    int runs = 0;
    QString usid;
    QString runCount;
};
// Shared by every test, so each test that reads it resets it with {} before running the app.
StartSeen g_start;

// The test script's start attachment: notes the window's state, then ends the launcher
// with its exit code the way the product's exit attachment does.
class QuitProbe : public AttachmentType<QuitProbe> {
public:
    // Returns true for every other event without doing anything. It counts the run only when the
    // attachable is a RegWind, but it sets the exit code and quits in any case.
    bool ExecuteSelf(Attachable* attachable, quint32 event) override
    {
        if (event != AttachEvent::PageShown)
            return true;
        if (auto* window = dynamic_cast<RegWind*>(attachable)) {
            ++g_start.runs;
            g_start.usid = window->GetList(RegWind::PageFields)->GetField(FourCC("USID"));
            g_start.runCount = window->GetList(RegWind::HeaderRecord)->GetField(FourCC("-RGC"));
        }
        SetLauncherExitCode(code_);
        PostQuitWithExitCode();
        return true;
    }
    void ReadParameters(QmStrStream& stream) override { stream.readInt(code_); }

private:
    qint32 code_ = 0;
};

// Registers QuitProbe under the name "QuitProbe" during static initialization, before any test
// runs.
const AttachmentTypeRegistrar<QuitProbe> g_quitProbe(QStringLiteral("QuitProbe"));

// The runs that reach the event loop end by the script's quit; should one not come, the
// test fails with -1 instead of hanging.
int runBounded(OvexVaskStubRegApp& app, QStringList args)
{
    // The argument is appended last, so these runs always ask for English. The language table
    // calls Run directly so that the locale can decide instead.
    args << QStringLiteral("language=EN");
    QTimer guard;
    guard.setSingleShot(true);
    // The timer is local, so it is destroyed when Run returns and a pending timeout cannot fire
    // during a later test.
    QObject::connect(&guard, &QTimer::timeout, [] { platform::postQuit(-1); });
    guard.start(20000);
    return app.Run(args);
}

OvexVaskStubRegApp::Services testServices()
{
    OvexVaskStubRegApp::Services services;
    services.resourceModule = QStringLiteral("launcher_test");
    return services;
}

using launchertest::userHive;

QString prefsFile()
{
    return EngineFolder() + QStringLiteral("/Veldo.dat");
}

// Gives nullopt both when no window was made and when the header has no such field, so rows
// expecting nullopt accept either case.
std::optional<QString> headerOf(const OvexVaskStubRegApp& app, const char* code)
{
    if (app.GetMainWindow() == nullptr)
        return std::nullopt;
    const Field* f = app.GetMainWindow()->GetList(RegWind::HeaderRecord)->Find(FourCC(code));
    return f ? std::optional<QString>(f->GetValue()) : std::nullopt;
}

// For oobe and hasRun, nullopt means the registry value is not written. For runCount it means no
// "-RGC" header, and for flagAfter it means no "LauncherHasRun" value after the run.
struct FirstRunCase {
    const char* name;
    std::optional<RegValue> oobe;
    std::optional<RegValue> hasRun;
    int exitCode;
    std::optional<QString> runCount;
    std::optional<quint32> flagAfter;
};

void PrintTo(const FirstRunCase& c, std::ostream* os)
{
    *os << c.name;
}

class LauncherFirstRun : public ::testing::TestWithParam<FirstRunCase> {};

TEST_P(LauncherFirstRun, OnlyTheFirstRunOnAnOobeMachineGoesOn)
{
    const FirstRunCase& c = GetParam();
    g_start = {};
    if (c.oobe) {
        ASSERT_TRUE(Registry::setValue(RootKey::LocalMachine, kSetupKey, QStringLiteral("oobeSystem"), *c.oobe));
    }
    if (c.hasRun) {
        ASSERT_TRUE(Registry::setValue(RootKey::CurrentUser, kUserKey, QStringLiteral("LauncherHasRun"), *c.hasRun));
    }
    const QByteArray before = userHive();
    // Only rows that expect a run count may touch the user hive; every other row must leave it
    // identical byte for byte.
    const bool mayWrite = c.runCount.has_value();
    // What an earlier run saved: a start that the test ends keeps it byte for byte.
    const QByteArray earlierPrefs("\x02\x00\x06\x00\x00\x01\x01\x00\x09\x00MODLx", 15);
    testsupport::writeFile(prefsFile(), earlierPrefs);

    auto app = std::make_unique<OvexVaskStubRegApp>(testServices());
    EXPECT_EQ(runBounded(*app, {}), c.exitCode);
    EXPECT_EQ(headerOf(*app, "-RGC"), c.runCount);
    app.reset();

    // In these rows, exit code 7 marks a run that reached QuitProbe, while 0 marks a start that
    // the first-run test ended, even after the window counted it (second_run shows "2").
    const bool wentOn = c.exitCode == 7;
    EXPECT_EQ(testsupport::readFile(prefsFile()) == earlierPrefs, !wentOn) << "only a run saves its prefs";
    EXPECT_EQ(g_start.runs, wentOn ? 1 : 0);
    const std::optional<RegValue> flag =
        Registry::value(RootKey::CurrentUser, kUserKey, QStringLiteral("LauncherHasRun"));
    // Compared as a number: later_run keeps 5 while first_run_flag_zero ends with 1.
    EXPECT_EQ(flag ? std::optional<quint32>(quint32(flag->number)) : std::nullopt, c.flagAfter);
    if (!mayWrite) {
        EXPECT_EQ(userHive(), before) << "the user hive is not written by this run";
    }
    if (wentOn) {
        EXPECT_EQ(g_start.runCount, QStringLiteral("1"));
        // A lowercase version-4 UUID: the third group starts with 4 and the fourth group with 8,
        // 9, a or b.
        static const QRegularExpression uuid(
            QStringLiteral("^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$"));
        EXPECT_TRUE(uuid.match(g_start.usid).hasMatch()) << g_start.usid.toStdString();
    }
}

// Worked row: later_run starts with oobe 1 and a flag of 5, ends with exit 0, has "-RGC" "6" in
// the header, and leaves the flag at 5. first_run, with no flag, exits with 7, counts "1" and
// writes the flag as 1.
const FirstRunCase kFirstRunCases[] = {
    {"no_oobe_value_no_flag", std::nullopt, std::nullopt, 0, std::nullopt, std::nullopt},
    {"no_oobe_value_flag_set", std::nullopt, RegValue::fromDWord(1), 0, std::nullopt, 1},
    {"oobe_zero_no_flag", RegValue::fromDWord(0), std::nullopt, 0, std::nullopt, std::nullopt},
    {"oobe_zero_flag_set", RegValue::fromDWord(0), RegValue::fromDWord(1), 0, std::nullopt, 1},
    {"first_run", RegValue::fromDWord(1), std::nullopt, 7, QStringLiteral("1"), 1},
    {"first_run_flag_zero", RegValue::fromDWord(1), RegValue::fromDWord(0), 7, QStringLiteral("1"), 1},
    {"second_run", RegValue::fromDWord(1), RegValue::fromDWord(1), 0, QStringLiteral("2"), 1},
    {"later_run", RegValue::fromDWord(1), RegValue::fromDWord(5), 0, QStringLiteral("6"), 5},
    // The setup value is read as four stored bytes whatever its type: eight do not fit.
    {"oobe_too_wide", RegValue::fromQWord(1), std::nullopt, 0, std::nullopt, std::nullopt},
};

INSTANTIATE_TEST_SUITE_P(Table, LauncherFirstRun, ::testing::ValuesIn(kFirstRunCases),
                         [](const ::testing::TestParamInfo<FirstRunCase>& info) {
                             return std::string(info.param.name);
                         });

// Writes the same oobeSystem DWORD of 1 that the first_run rows use.
void markOobeMachine()
{
    ASSERT_TRUE(
        Registry::setValue(RootKey::LocalMachine, kSetupKey, QStringLiteral("oobeSystem"), RegValue::fromDWord(1)));
}

// The RecordingSink captures the message box, so exactly one box with this text and caption is
// expected, and no window is made.
TEST(LauncherApp, AMissingPageScriptShowsTheErrorAndEndsWithOne)
{
    RecordingSink sink;
    OvexVaskStubRegApp::Services services;
    services.resourceModule = QStringLiteral("no_such_module");
    OvexVaskStubRegApp app(services);
    EXPECT_EQ(app.Run({}), 1);
    ASSERT_EQ(sink.boxes.size(), 1u);
    EXPECT_EQ(sink.boxes[0].text, QStringLiteral("Error Starting No Data File"));
    EXPECT_EQ(sink.boxes[0].caption, QStringLiteral("Error"));
    EXPECT_EQ(app.GetMainWindow(), nullptr);
}

// Without a RecordingSink, the same error reaches stderr with the prefix "Error: ", and Run still
// returns 1.
TEST(LauncherApp, WithoutADisplayTheMissingScriptErrorGoesToStderrWithoutWaiting)
{
    OvexVaskStubRegApp::Services services;
    services.resourceModule = QStringLiteral("no_such_module");
    OvexVaskStubRegApp app(services);
    ::testing::internal::CaptureStderr();
    const int code = app.Run({});
    const std::string err = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(code, 1);
    EXPECT_NE(err.find("Error: Error Starting No Data File"), std::string::npos) << err;
}

// makeUuid fails, so the run ends with kInitialExitCode before QuitProbe runs. The window exists
// but has no USID field.
TEST(LauncherApp, NoUniqueIdEndsTheLauncherInsteadOfLeavingItHidden)
{
    markOobeMachine();
    g_start = {};
    OvexVaskStubRegApp::Services services = testServices();
    services.makeUuid = [] { return std::nullopt; };
    OvexVaskStubRegApp app(services);
    EXPECT_EQ(runBounded(app, {}), kInitialExitCode);
    EXPECT_EQ(g_start.runs, 0);
    EXPECT_EQ(app.GetMainWindow()->GetList(RegWind::PageFields)->Find(FourCC("USID")), nullptr);
}

// /uninstall sets start mode 1, as in the command-line table, yet the first run still goes on and
// exits with 7.
TEST(LauncherApp, TheStartModeDoesNotSkipTheFirstRunTest)
{
    markOobeMachine();
    g_start = {};
    OvexVaskStubRegApp app(testServices());
    EXPECT_EQ(runBounded(app, {QStringLiteral("/uninstall")}), 7);
    EXPECT_EQ(app.GetStartMode(), 1);
    EXPECT_EQ(g_start.runs, 1);
}

// The PROD argument is refused, so the header keeps "OVX1" and the pass-through text carries only
// MODL.
TEST(LauncherApp, CommandLineFieldsFlagsAndPassThroughReachTheWindow)
{
    OvexVaskStubRegApp app(testServices());
    EXPECT_EQ(runBounded(app, {QStringLiteral("MODL=Probook 450"), QStringLiteral("/FLAGS=quiet"),
                               QStringLiteral("/PROD=XXXX")}),
              0);
    RegWind* window = app.GetMainWindow();
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(headerOf(app, "MODL"), QStringLiteral("Probook 450"));
    EXPECT_EQ(headerOf(app, "PROD"), QStringLiteral("OVX1"));
    EXPECT_EQ(window->GetPassThroughText(), QStringLiteral("/MODL=\"Probook 450\""));
    EXPECT_EQ(window->GetFlagsText(), QStringLiteral("quiet"));
    EXPECT_EQ(window->GetText(), QStringLiteral("Test Setup"));
}

struct LanguageCase {
    const char* name;
    std::vector<const char*> args;
    const char* locale;
    const char* language;
    const char* script;
};

void PrintTo(const LanguageCase& c, std::ostream* os)
{
    *os << c.name;
}

class LauncherLanguage : public ::testing::TestWithParam<LanguageCase> {};

// Calls Run without runBounded, so no language argument is added and LC_ALL can choose the
// language. LangCode::Current must match afterwards as well.
TEST_P(LauncherLanguage, PicksTheScriptOfTheLanguage)
{
    const LanguageCase& c = GetParam();
    qputenv("LC_ALL", c.locale);
    QStringList args;
    for (const char* a : c.args)
        args << QString::fromLatin1(a);
    OvexVaskStubRegApp app(testServices());
    EXPECT_EQ(app.Run(args), 0);
    EXPECT_EQ(app.GetLanguage().GetString(), QString::fromLatin1(c.language));
    EXPECT_EQ(LangCode::Current().GetString(), QString::fromLatin1(c.language));
    EXPECT_EQ(headerOf(app, "SRC1"), QString::fromLatin1(c.script));
}

// The language column holds the code that was found, while the script column holds the script that
// was loaded; en_GB, for example, gives language ENG but script EN.
const LanguageCase kLanguageCases[] = {
    {"us_english_locale", {}, "en_US.UTF-8", "ENU", "ENU"},
    {"uk_english_locale_falls_back_to_en", {}, "en_GB.UTF-8", "ENG", "EN"},
    {"simplified_chinese_locale_maps_to_zh", {}, "zh_CN.UTF-8", "CHS", "ZH"},
    {"german_locale_falls_back_to_en", {}, "de_DE.UTF-8", "DEU", "EN"},
    {"argument_wins_over_the_locale", {"language=zh"}, "en_US.UTF-8", "zh", "ZH"},
    {"unknown_language_argument_falls_back_to_en", {"/language=XX"}, "en_US.UTF-8", "XX", "EN"},
};

INSTANTIATE_TEST_SUITE_P(Table, LauncherLanguage, ::testing::ValuesIn(kLanguageCases),
                         [](const ::testing::TestParamInfo<LanguageCase>& info) {
                             return std::string(info.param.name);
                         });

}  // namespace
