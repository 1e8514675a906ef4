// The built launcher at a user's successive logins, each a process in the test's own HOME,
// XDG folders and registry folder, with a display and without one: a start that the
// first-run test ends leaves every file as it found it (the prefs file as the window's
// making leaves it) and ends with 0; a first run does its whole job, offscreen when there
// is no display. The peer program runs the launcher's main over the tests' scripts, for a
// first run whose window must be shown and a window whose end writes.
#include "tests/support/Processes.h"
#include "tests/support/StubClient.h"
#include "tests/support/TestEnvironment.h"

#include "platform/registry/Registry.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QDirIterator>
#include <QFile>

#include <map>
#include <memory>
#include <ostream>
#include <string>
#include <tuple>

namespace {

using platform::Registry;
using platform::RegValue;
using platform::RootKey;

const QString kSetupKey = QStringLiteral("SYSTEM\\Setup\\Status\\UnattendPasses");
const QString kProductKey = QStringLiteral("SOFTWARE\\Ovex\\Ovex Kelvo");
const QString kUserKey = QStringLiteral("Software\\Ovex\\Ovex Kelvo");
const QString kPrefsFile = QStringLiteral("home/.local/share/Quenmark/Veldora/Veldo.dat");
const QString kPrivatePrefsFile = QStringLiteral("home/.local/share/Quenmark/Veldora/peer.txt");
const QString kRegistrationFile = QStringLiteral("home/.local/share/Ovex/Ovex Kelvo/Ovex Kelvo.tova");
const QByteArray kNoDisplayLine =
    "launcher: no display to show its window on (DISPLAY and WAYLAND_DISPLAY name none "
    "that can be opened); start it in a desktop session\n";

// Every file a start could write, by its path under the test's root: the user's folders
// (prefs, private prefs, data folder, autostart entries, units) and both hives. The
// registry's lock files are left out: every read of a hive opens one.
using Files = std::map<QString, QByteArray>;

Files userFiles()
{
    const QString root = testsupport::sandboxRoot();
    Files files;
    for (const QString& top : {QStringLiteral("/home"), QStringLiteral("/registry")}) {
        QDirIterator it(root + top, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString path = it.next();
            if (!path.endsWith(QStringLiteral(".lock")))
                files[path.mid(root.size() + 1)] = testsupport::readFile(path);
        }
    }
    return files;
}

// The files as a failed comparison shows them: path, size and the first bytes.
std::string describe(const Files& files)
{
    std::string out;
    for (const auto& [path, bytes] : files)
        out += path.toStdString() + " (" + std::to_string(bytes.size()) +
               "): " + bytes.left(80).toPercentEncoding(" :=\"[]\\/").toStdString() + "\n";
    return out;
}

// What a start that the first-run test ended may leave: the files as they were, and the
// prefs file that the window's making creates empty where there was none.
void expectNothingWritten(const Files& before, const Files& after)
{
    Files expected = before;
    expected.try_emplace(kPrefsFile, QByteArray());
    EXPECT_TRUE(after == expected) << "before:\n" << describe(before) << "after:\n" << describe(after);
}

void setMachineValue(const QString& key, const QString& name, const RegValue& value)
{
    ASSERT_TRUE(Registry::setValue(RootKey::LocalMachine, key, name, value));
}

bool hasRun()
{
    return Registry::value(RootKey::CurrentUser, kUserKey, QStringLiteral("LauncherHasRun")).has_value();
}

// The environment a login gives the launcher.
struct Session {
    const char* name;
    enum Kind { Offscreen, NoDisplay, GoneX11, Xvfb } kind;
    friend void PrintTo(const Session& s, std::ostream* os) { *os << s.name; }
};

// A program run to its end in the session, its stderr kept.
struct Start {
    int exitCode = -1;
    bool normalExit = false;
    QByteArray err;
};

class InSession {
public:
    explicit InSession(Session::Kind kind)
    {
        if (kind == Session::Offscreen)
            return;  // as the tests run: QT_QPA_PLATFORM=offscreen
        unset_ = {QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("WAYLAND_DISPLAY"), QStringLiteral("DISPLAY")};
        if (kind == Session::GoneX11)
            env_.insert(QStringLiteral("DISPLAY"), QStringLiteral(":4711"));
        if (kind == Session::Xvfb) {
            x_ = std::make_unique<testsupport::Xvfb>();
            env_.insert(QStringLiteral("DISPLAY"), QString::fromLatin1(x_->display()));
            // A desktop session names its bus. Without one, libdbus would try to start one for
            // the X display through Qt's D-Bus thread, whose read of that attempt the
            // sanitizer build reports as a leak.
            env_.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"),
                        QStringLiteral("unix:path=") + testsupport::sandboxRoot() + QStringLiteral("/no-session-bus"));
        }
    }
    bool ready() const { return !x_ || !x_->display().isEmpty(); }
    void set(const QString& name, const QString& value) { env_.insert(name, value); }

    Start run(const QString& program, const QStringList& args = {})
    {
        testsupport::TracedProgram p(program, QString(), env_, unset_);
        p.start(args);
        Start s;
        s.normalExit = p.finish(30000);
        s.exitCode = p.exitCode();
        s.err = p.err();
        return s;
    }

private:
    QProcessEnvironment env_;
    QStringList unset_;
    std::unique_ptr<testsupport::Xvfb> x_;
};

QString launcherPath()
{
    return testsupport::programPath(QStringLiteral("launcher"));
}

// Each test's logins start from an empty home and registry, also when the tests share a
// process.
class Logins : public ::testing::TestWithParam<Session> {
protected:
    void SetUp() override { testsupport::isolateEnvironment(); }
};

class LoaderTracedLogins : public ::testing::Test {
protected:
    void SetUp() override { testsupport::isolateEnvironment(); }
};

class LauncherPeerLogins : public ::testing::Test {
protected:
    void SetUp() override { testsupport::isolateEnvironment(); }
    const QString peer = QStringLiteral(OVEX_LAUNCHER_PEER);
};

// A login without "oobeSystem", the first run once it is there, then two more logins.
TEST_P(Logins, OnlyTheFirstRunWritesAndEveryLoginEndsWithZero)
{
    InSession session(GetParam().kind);
    ASSERT_TRUE(session.ready()) << "no X server";
    testsupport::StubClient client;
    setMachineValue(kProductKey, QStringLiteral("InstallPath"), RegValue::fromString(client.path()));

    Files before = userFiles();
    Start s = session.run(launcherPath());
    EXPECT_TRUE(s.normalExit) << s.err.toStdString();
    EXPECT_EQ(s.exitCode, 0) << s.err.toStdString();
    EXPECT_FALSE(s.err.contains("abort")) << s.err.toStdString();
    expectNothingWritten(before, userFiles());

    setMachineValue(kSetupKey, QStringLiteral("oobeSystem"), RegValue::fromDWord(1));
    s = session.run(launcherPath());
    EXPECT_TRUE(s.normalExit) << s.err.toStdString();
    EXPECT_EQ(s.exitCode, 0) << s.err.toStdString();
    EXPECT_EQ(client.waitForStart().value(1), QStringLiteral("/schedule")) << "the client is started";
    const Files firstRun = userFiles();
    EXPECT_TRUE(firstRun.contains(kRegistrationFile)) << describe(firstRun);
    EXPECT_TRUE(firstRun.at(kPrefsFile).contains("-RGC")) << "the window that ran saves its prefs";
    EXPECT_TRUE(hasRun());
    client.forget();

    for (const char* login : {"second", "third"}) {
        before = userFiles();
        s = session.run(launcherPath());
        EXPECT_TRUE(s.normalExit) << login << s.err.toStdString();
        EXPECT_EQ(s.exitCode, 0) << login << s.err.toStdString();
        EXPECT_FALSE(s.err.contains("abort")) << login << s.err.toStdString();
        expectNothingWritten(before, userFiles());
        EXPECT_FALSE(client.started()) << login;
    }
}

const Session kSessions[] = {
    {"offscreen", Session::Offscreen},
    {"no_display", Session::NoDisplay},
    {"gone_x11_display", Session::GoneX11},
    {"xvfb", Session::Xvfb},
};

INSTANTIATE_TEST_SUITE_P(Sessions, Logins, ::testing::ValuesIn(kSessions),
                         [](const auto& info) { return std::string(info.param.name); });

// libcups and its tree (GnuTLS, Kerberos, Avahi) come in only when a form goes to a print
// queue, at most once in a machine's life: the loader maps none of it at a login, nor at a
// first run that prints nothing.
TEST_F(LoaderTracedLogins, NeitherALoginNorAFirstRunLoadsThePrintSystem)
{
    InSession session(Session::Offscreen);
    session.set(QStringLiteral("LD_DEBUG"), QStringLiteral("files"));
    testsupport::StubClient client;
    setMachineValue(kProductKey, QStringLiteral("InstallPath"), RegValue::fromString(client.path()));
    // The trace goes to files: the client the first run starts inherits the variable, and
    // its trace written to a pipe the test has closed would end it before it starts.
    const QString traces = testsupport::sandboxRoot() + QStringLiteral("/loader-trace");
    QDir().mkpath(traces);
    const auto traced = [&](const QString& name) {
        session.set(QStringLiteral("LD_DEBUG_OUTPUT"), traces + u'/' + name);
        const Start start = session.run(launcherPath());
        QByteArray trace;
        for (const QString& file : QDir(traces).entryList({name + QStringLiteral(".*")}, QDir::Files))
            trace += testsupport::readFile(traces + u'/' + file);
        return std::pair{start, trace};
    };
    const auto [login, loginTrace] = traced(QStringLiteral("login"));
    setMachineValue(kSetupKey, QStringLiteral("oobeSystem"), RegValue::fromDWord(1));
    const auto [firstRun, firstRunTrace] = traced(QStringLiteral("first-run"));
    EXPECT_EQ(client.waitForStart().value(1), QStringLiteral("/schedule")) << "the first run did its job";
    for (const auto& [name, start, trace] :
         {std::tuple{"login", &login, &loginTrace}, std::tuple{"first run", &firstRun, &firstRunTrace}}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(start->exitCode, 0) << start->err.toStdString();
        EXPECT_TRUE(trace->contains("libQt6Core.so")) << "no loader trace";
        EXPECT_FALSE(trace->contains("libcups")) << trace->toStdString();
    }
}

// The peer's first run whose window must be shown: without a display it says so in one
// line and ends with 1, leaving the first run for a login that has one; with a display
// the window runs and its end writes the count and the private prefs.
TEST_F(LauncherPeerLogins, AWindowToShowWithoutADisplaySaysSoAndKeepsTheFirstRun)
{
    setMachineValue(kSetupKey, QStringLiteral("oobeSystem"), RegValue::fromDWord(1));
    InSession none(Session::NoDisplay);

    Files before = userFiles();
    Start s = none.run(peer);
    EXPECT_TRUE(s.normalExit);
    EXPECT_EQ(s.exitCode, 1);
    EXPECT_EQ(s.err, kNoDisplayLine);
    EXPECT_FALSE(hasRun()) << "the first run is kept";
    expectNothingWritten(before, userFiles());

    InSession x(Session::Xvfb);
    ASSERT_TRUE(x.ready()) << "no X server";
    s = x.run(peer);
    EXPECT_TRUE(s.normalExit) << s.err.toStdString();
    EXPECT_EQ(s.exitCode, 0) << s.err.toStdString();
    EXPECT_TRUE(hasRun());
    const Files ran = userFiles();
    EXPECT_EQ(ran.count(kPrivatePrefsFile), 1u) << describe(ran);
    EXPECT_TRUE(ran.at(QStringLiteral("registry/HKEY_CURRENT_USER.reg")).contains("\"Ends\"=dword:00000001"));

    // Not a first run: ended by the test, display or not, with nothing counted or saved.
    for (InSession* session : {&none, &x}) {
        before = userFiles();
        s = session->run(peer);
        EXPECT_EQ(s.exitCode, 0) << s.err.toStdString();
        EXPECT_TRUE(s.err.isEmpty()) << s.err.toStdString();
        expectNothingWritten(before, userFiles());
    }
}

// A hidden window runs offscreen without a display and its end writes as any run's does;
// the logins after it write nothing, though the script hooks a counter to the window's end
// and names private prefs.
TEST_F(LauncherPeerLogins, AHiddenWindowRunsWithoutADisplayAndOnlyItsRunWrites)
{
    const QStringList hidden{QStringLiteral("language=DE")};
    InSession none(Session::NoDisplay);

    Files before = userFiles();
    Start s = none.run(peer, hidden);
    EXPECT_EQ(s.exitCode, 0) << s.err.toStdString();
    expectNothingWritten(before, userFiles());

    setMachineValue(kSetupKey, QStringLiteral("oobeSystem"), RegValue::fromDWord(1));
    s = none.run(peer, hidden);
    EXPECT_EQ(s.exitCode, 0) << s.err.toStdString();
    EXPECT_TRUE(s.err.isEmpty()) << s.err.toStdString();
    const Files ran = userFiles();
    EXPECT_EQ(ran.count(kPrivatePrefsFile), 1u) << describe(ran);
    EXPECT_TRUE(ran.at(QStringLiteral("registry/HKEY_CURRENT_USER.reg")).contains("\"Ends\"=dword:00000001"));

    for (int login = 2; login <= 3; ++login) {
        before = userFiles();
        s = none.run(peer, hidden);
        EXPECT_EQ(s.exitCode, 0) << login << s.err.toStdString();
        expectNothingWritten(before, userFiles());
    }
}

}  // namespace
