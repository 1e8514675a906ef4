/*
 * Builds a private sandbox under /tmp for each test run and points HOME, the XDG folders, the
 * registry folder, TMPDIR, PATH and the bus, print and mail variables into it, so programs started
 * by tests never touch the machine's own. isolateEnvironment removes the previous root, makes a
 * new one and records it in g_root. sandboxRoot reads that root, and the exit hook deletes it. The
 * other helpers find built programs and fixtures, run a child process in the current environment
 * plus extra variables and collect its output, and read and write files, failing the running gtest
 * test when a write fails.
 */
#include "tests/support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>

#include <cstdlib>
#include <filesystem>
#include <string>

#include <sys/stat.h>
#include <unistd.h>

namespace testsupport {
namespace {

// The current sandbox root, shared by isolateEnvironment, sandboxRoot and the exit hook; it is
// empty until the first isolateEnvironment call.
QString g_root;

void removeRootAtExit()
{
    // Setting OVEX_KEEP_TEST_ROOT to any value keeps the tree for inspection. The error_code
    // overload collects failures instead of throwing, so a partly removable root cannot throw out
    // of an atexit handler.
    if (!g_root.isEmpty() && std::getenv("OVEX_KEEP_TEST_ROOT") == nullptr) {
        std::error_code ec;
        std::filesystem::remove_all(g_root.toStdString(), ec);
    }
}

void setEnv(const char* name, const QString& value)
{
    ::setenv(name, value.toLocal8Bit().constData(), 1);
}

}  // namespace

QString isolateEnvironment()
{
    static bool registered = false;
    // Removes the previous root before a later call replaces g_root, so no old tree is left
    // behind; on the first call g_root is empty and nothing is removed.
    removeRootAtExit();
    // mkdtemp overwrites the six X's in place, so the pattern must be a writable array rather than
    // a pointer to a literal.
    char pattern[] = "/tmp/ovex-test-XXXXXX";
    const char* made = ::mkdtemp(pattern);
    // Without a root, every variable below would point at a path that does not exist; aborting
    // stops the tests from running against the real home instead.
    if (made == nullptr) {
        std::perror("mkdtemp");
        std::abort();
    }
    g_root = QString::fromLocal8Bit(made);
    const QString home = g_root + "/home";
    const QString runtime = g_root + "/run";
    for (const QString& d :
         {home, home + "/.config", home + "/.local/share", home + "/.cache", runtime, g_root + "/registry"})
        std::filesystem::create_directories(d.toStdString());
    ::chmod(runtime.toLocal8Bit().constData(), 0700);

    setEnv("HOME", home);
    setEnv("XDG_CONFIG_HOME", home + "/.config");
    setEnv("XDG_DATA_HOME", home + "/.local/share");
    setEnv("XDG_CACHE_HOME", home + "/.cache");
    setEnv("XDG_RUNTIME_DIR", runtime);
    setEnv("OVEX_REGISTRY_DIR", g_root + "/registry");
    setEnv("TMPDIR", g_root);
    // A platform the caller already chose is kept; only an unset one falls back to offscreen.
    if (std::getenv("QT_QPA_PLATFORM") == nullptr)
        setEnv("QT_QPA_PLATFORM", "offscreen");
    // No test reaches the user's real service manager: a systemctl that always fails
    // stands first on PATH unless a test puts a recording one before it.
    const QString bin = g_root + "/bin";
    std::filesystem::create_directories(bin.toStdString());
    {
        QFile stub(bin + "/systemctl");
        if (stub.open(QIODevice::WriteOnly)) {
            stub.write("#!/bin/sh\nexit 1\n");
            stub.close();
            stub.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        }
    }
    const char* path = std::getenv("PATH");
    // The stub folder goes first, so a bare "systemctl" resolves to it; when PATH is unset,
    // /usr/bin:/bin stands in behind it.
    setEnv("PATH", bin + ":" + QString::fromLocal8Bit(path ? path : "/usr/bin:/bin"));
    // Nor the machine's system bus: the network state comes from a test's own peer, and
    // with none, from no bus at all.
    setEnv("DBUS_SYSTEM_BUS_ADDRESS", "unix:path=" + g_root + "/no-system-bus");
    // Nor the machine's print system, its client settings or its queues: a test that prints
    // to a queue starts a cupsd of its own.
    setEnv("CUPS_SERVER", g_root + "/no-cups.sock");
    setEnv("CUPS_SERVERROOT", g_root + "/no-cups");
    // Nor the machine's sendmail, which a machine with a mail system has: a test that mails
    // runs a program of its own.
    setEnv("OVEX_SENDMAIL", g_root + "/no-sendmail");
    ::unsetenv("OVEXKELVO_TEST_SERVICE");
    ::unsetenv("OVEX_DMI_DIR");
    // The hook is registered once per process and reads whichever root is current at exit, so a
    // root replaced by a later call was already removed at the top of that call.
    if (!registered) {
        std::atexit(removeRootAtExit);
        registered = true;
    }
    return g_root;
}

QString sandboxRoot()
{
    return g_root;
}

// Whether the variable was set is recorded separately from its value, because a set-but-empty
// value and an unset variable both read back as an empty QByteArray.
ScopedEnvironmentVariable::ScopedEnvironmentVariable(const char* name, const QByteArray& value)
    : name_(name), wasSet_(qEnvironmentVariableIsSet(name)), saved_(qgetenv(name))
{
    qputenv(name_, value);
}

ScopedEnvironmentVariable::~ScopedEnvironmentVariable()
{
    if (wasSet_)
        qputenv(name_, saved_);
    else
        qunsetenv(name_);
}

QString binaryDir()
{
    return QStringLiteral(OVEX_TEST_BINARY_DIR);
}
QString sourceDir()
{
    return QStringLiteral(OVEX_TEST_SOURCE_DIR);
}

QString programPath(const QString& name)
{
    // Looks in client, then launcher, then the top build folder. For "OvexKelvo" it tries
    // binaryDir/client/OvexKelvo first. When none is executable, it returns the top-level path
    // anyway, so the failure shows up when the program is started.
    for (const QString& sub : {QStringLiteral("client"), QStringLiteral("launcher"), QStringLiteral("")}) {
        const QString candidate = binaryDir() + "/" + sub + (sub.isEmpty() ? "" : "/") + name;
        if (QFileInfo(candidate).isExecutable())
            return candidate;
    }
    return binaryDir() + "/" + name;
}

QString fixturePath(const QString& name)
{
    return sourceDir() + QStringLiteral("/tests/fixtures/") + name;
}

RunResult runProgram(const QString& program, const QStringList& args, const QProcessEnvironment& extraEnv,
                     int timeoutMs, const QString& workingDir)
{
    RunResult r;
    QProcess p;
    // The system environment already holds the sandbox variables set through setenv; each key in
    // extraEnv replaces the inherited value of the same name.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const QString& k : extraEnv.keys())
        env.insert(k, extraEnv.value(k));
    p.setProcessEnvironment(env);
    if (!workingDir.isEmpty())
        p.setWorkingDirectory(workingDir);
    p.start(program, args);
    // A program that never starts leaves exitCode at -1, crashed and timedOut false, and only err
    // filled with Qt's error text.
    if (!p.waitForStarted(10000)) {
        r.err = p.errorString().toUtf8();
        return r;
    }
    // After a timeout the process is killed and given 5 s to end; output and exit status are then
    // read from what it left.
    if (!p.waitForFinished(timeoutMs)) {
        r.timedOut = true;
        p.kill();
        p.waitForFinished(5000);
    }
    r.out = p.readAllStandardOutput();
    r.err = p.readAllStandardError();
    r.crashed = p.exitStatus() == QProcess::CrashExit;
    r.exitCode = p.exitCode();
    return r;
}

void writeFile(const QString& path, const QByteArray& data)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    // ASSERT_* on failure returns from writeFile only, so the calling test is marked failed but
    // keeps running.
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate)) << path.toStdString();
    ASSERT_EQ(f.write(data), data.size());
}

void writeExecutable(const QString& path, const QByteArray& data)
{
    writeFile(path, data);
    // The mode 0755: everyone may read and run the file, and only the owner may write it.
    QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadGroup |
                                    QFile::ExeGroup | QFile::ReadOther | QFile::ExeOther);
}

QByteArray readFile(const QString& path)
{
    QFile f(path);
    // A missing or unreadable file gives an empty array, the same as an empty file.
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return f.readAll();
}

}  // namespace testsupport
