#include "platform/process/Process.h"

#include <QFile>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/ioctl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace platform {
namespace {

// posix_spawn's attributes and file actions, destroyed on every way out.
struct SpawnSetup {
    posix_spawnattr_t attr;
    posix_spawn_file_actions_t actions;
    bool attrMade = false;
    bool actionsMade = false;
    ~SpawnSetup()
    {
        if (actionsMade)
            posix_spawn_file_actions_destroy(&actions);
        if (attrMade)
            posix_spawnattr_destroy(&attr);
    }

    // Made with the child's signals as exec gives them to a fresh program: none blocked and
    // every one at its default (what this process blocks or ignores is not passed on), plus
    // `flags`. Returns posix_spawn's error code, 0 on success, and names the failed step.
    int init(short flags, const char** step)
    {
        int rc = posix_spawnattr_init(&attr);
        if (rc != 0) {
            *step = "posix_spawnattr_init";
            return rc;
        }
        attrMade = true;
        rc = posix_spawn_file_actions_init(&actions);
        if (rc != 0) {
            *step = "posix_spawn_file_actions_init";
            return rc;
        }
        actionsMade = true;
        sigset_t none;
        sigemptyset(&none);
        sigset_t all;
        sigfillset(&all);
        posix_spawnattr_setsigmask(&attr, &none);
        posix_spawnattr_setsigdefault(&attr, &all);
        posix_spawnattr_setflags(&attr, short(POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF | flags));
        return 0;
    }
};

// argv and its storage, alive until posix_spawn returns, which happens only once the
// child has exec'd or failed to.
class ArgumentVector {
public:
    ArgumentVector(const QString& program, const QStringList& arguments)
    {
        storage_.reserve(size_t(arguments.size()) + 1);
        storage_.push_back(QFile::encodeName(program));
        for (const QString& a : arguments)
            storage_.push_back(a.toLocal8Bit());
        for (QByteArray& s : storage_)
            argv_.push_back(s.data());
        argv_.push_back(nullptr);
    }
    const char* path() const { return storage_.front().constData(); }
    char* const* data() const { return argv_.data(); }

private:
    std::vector<QByteArray> storage_;
    std::vector<char*> argv_;
};

void setError(QString* error, const QString& program, const char* what, int code)
{
    if (error != nullptr)
        *error = QStringLiteral("Unable to start %1: %2: %3")
                     .arg(program, QString::fromLatin1(what), QString::fromLocal8Bit(std::strerror(code)));
}

// A descriptor closed on every way out.
struct Fd {
    int fd = -1;
    explicit Fd(int descriptor) : fd(descriptor) {}
    ~Fd() { reset(); }
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    void reset()
    {
        if (fd >= 0)
            ::close(fd);
        fd = -1;
    }
};

int msUntil(std::chrono::steady_clock::time_point deadline)
{
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    return int(std::clamp<std::chrono::milliseconds::rep>(left.count(), 0, 1000 * 60 * 60));
}

// Waits for `fd` to show `events` or the child's end, whichever comes first, at most until
// `deadline`. Without a pid descriptor (a kernel or a filter that refuses pidfd_open) the
// child's end is looked for between short waits. True when the child has ended, with its
// status reaped into `status`; `status` stays -1 when someone else reaped it (a process
// that ignores SIGCHLD has its children reaped for it).
bool waitForEnd(pid_t pid, int pidFd, int fd, short events, std::chrono::steady_clock::time_point deadline, int& status)
{
    for (;;) {
        pollfd fds[2] = {{pidFd, POLLIN, 0}, {fd, events, 0}};
        const int ms = msUntil(deadline);
        const int wait = pidFd >= 0 ? ms : std::min(ms, 50);
        const int n = ::poll(pidFd >= 0 ? fds : fds + 1, pidFd >= 0 ? (fd >= 0 ? 2 : 1) : (fd >= 0 ? 1 : 0), wait);
        if (n < 0 && errno != EINTR)
            return false;
        if (pidFd < 0 || (fds[0].revents & POLLIN) != 0) {
            const pid_t r = ::waitpid(pid, &status, WNOHANG);
            if (r == pid)
                return true;
            if (r < 0 && errno == ECHILD) {
                status = -1;
                return true;
            }
        }
        if (fd >= 0 && (fds[1].revents & (events | POLLERR | POLLHUP)) != 0)
            return false;
        if (ms == 0)
            return false;
    }
}

}  // namespace

bool spawnDetached(const QString& program, const QStringList& arguments, const QString& workingDir, QString* error)
{
    const ArgumentVector argv(program, arguments);
    const QByteArray dir = QFile::encodeName(workingDir);

    // The child must not inherit what this process has made of its signals (Qt's
    // termination handlers are reset by exec anyway, but blocked and ignored signals are
    // not), nor its session: closing the terminal the launcher ran in must not end it.
    SpawnSetup setup;
    const char* step = nullptr;
    int rc = setup.init(POSIX_SPAWN_SETSID, &step);
    if (rc != 0) {
        setError(error, program, step, rc);
        return false;
    }
    if (!workingDir.isEmpty()) {
        rc = posix_spawn_file_actions_addchdir_np(&setup.actions, dir.constData());
        if (rc != 0) {
            setError(error, program, "posix_spawn_file_actions_addchdir_np", rc);
            return false;
        }
    }
    // Only the standard descriptors go to the child; a lock or socket this process holds
    // without close-on-exec would otherwise live on in it.
    rc = posix_spawn_file_actions_addclosefrom_np(&setup.actions, 3);
    if (rc != 0) {
        setError(error, program, "posix_spawn_file_actions_addclosefrom_np", rc);
        return false;
    }

    pid_t pid = -1;
    rc = posix_spawn(&pid, argv.path(), &setup.actions, &setup.attr, argv.data(), environ);
    if (rc != 0) {
        setError(error, program, workingDir.isEmpty() ? "posix_spawn" : "posix_spawn in the working folder", rc);
        return false;
    }

    // The child is reaped by a thread of its own, waiting for that pid only, so no other
    // child's status is taken from whoever waits for it (QProcess included). When this
    // process ends first, the child passes to init, which reaps it.
    std::thread([pid] {
        int status = 0;
        while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {}
    }).detach();
    return true;
}

bool runWithInput(const QString& program, const QStringList& arguments, const QByteArray& input, int timeoutMs,
                  InputRun& run, QString* error)
{
    run = InputRun();
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    const ArgumentVector argv(program, arguments);
    int ends[2];
    if (::pipe2(ends, O_CLOEXEC) != 0) {
        setError(error, program, "pipe2", errno);
        return false;
    }
    Fd readEnd{ends[0]};
    Fd writeEnd{ends[1]};

    SpawnSetup setup;
    const char* step = nullptr;
    int rc = setup.init(0, &step);
    if (rc != 0) {
        setError(error, program, step, rc);
        return false;
    }
    // The pipe's reading end becomes the child's standard input; nothing else of ours goes
    // with it, the writing end least of all, or the child would never see its input end.
    rc = posix_spawn_file_actions_adddup2(&setup.actions, readEnd.fd, STDIN_FILENO);
    if (rc == 0)
        rc = posix_spawn_file_actions_addclosefrom_np(&setup.actions, 3);
    if (rc != 0) {
        setError(error, program, "posix_spawn file actions", rc);
        return false;
    }
    pid_t pid = -1;
    rc = posix_spawn(&pid, argv.path(), &setup.actions, &setup.attr, argv.data(), environ);
    if (rc != 0) {
        setError(error, program, "posix_spawn", rc);
        return false;
    }
    Fd pidFd{int(::syscall(SYS_pidfd_open, pid, 0))};

    // Our copy of the reading end stays open until the child is gone, so a write never meets
    // a pipe without readers (no SIGPIPE, no EPIPE); a child that stops reading shows as a
    // pipe that stays full, and at its end as bytes still in the pipe.
    ::fcntl(writeEnd.fd, F_SETFL, ::fcntl(writeEnd.fd, F_GETFL) | O_NONBLOCK);
    int status = -1;
    bool ended = false;
    qint64 written = 0;
    while (written < input.size() && !ended) {
        const ssize_t n = ::write(writeEnd.fd, input.constData() + written, size_t(input.size() - written));
        if (n > 0) {
            written += n;
        } else if (n < 0 && errno == EINTR) {
            continue;
        } else if (n < 0 && errno == EAGAIN) {
            ended = waitForEnd(pid, pidFd.fd, writeEnd.fd, POLLOUT, deadline, status);
            if (!ended && msUntil(deadline) == 0)
                break;
        } else {
            break;
        }
    }
    writeEnd.reset();
    if (!ended)
        ended = waitForEnd(pid, pidFd.fd, -1, 0, deadline, status);
    if (!ended) {
        ::kill(pid, SIGKILL);
        while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {}
    }
    int unread = 0;
    if (::ioctl(readEnd.fd, FIONREAD, &unread) != 0)
        unread = 0;
    run.inputTaken = written - unread;
    run.finished = ended;
    if (ended && status != -1 && WIFSIGNALED(status))
        run.signal = WTERMSIG(status);
    else if (ended && status != -1 && WIFEXITED(status))
        run.exitCode = WEXITSTATUS(status);
    return true;
}

}  // namespace platform
