/*
 * Checks the update server and downloads a replacement page script on a detached thread. Start
 * counts the worker as live and hands the thread a shared pointer to it. Run then loads the
 * internet library, connects, asks appUpdateCheck for an id, downloads the script, verifies its
 * checksum and passes it to the config's save callback. Each step sets a status text from
 * config.texts, raises progress and reports to the attached receiver by a queued call. After the
 * steps, the thread blocks until done_ or stop_ is set, and only then drops the live count that
 * WaitForWorkers waits on.
 */
#include "launcher/update/ResUpdateWorker.h"

#include "launcher/update/ResUpdateChecksum.h"
#include "launcher/update/UpdateRpc.h"

#include "common/xmlrpc/Call.h"

#include "regengine/core/EngineTrace.h"
#include "regengine/transport/InetLoader.h"

#include "platform/text/Format.h"
#include "platform/text/Utf8.h"

#include <QMetaObject>
#include <QMutexLocker>

#include <chrono>
#include <thread>

using namespace engine;

namespace launcher {

namespace {

// The server's "no update for this product" fault: not an error to show.
constexpr int kNoUpdateFault = 801;

// One lock, condition variable and count for the whole process. They cover every worker, so
// WaitForWorkers waits for all of them at once.
std::mutex& workersLock()
{
    static std::mutex m;
    return m;
}
std::condition_variable& workersChanged()
{
    static std::condition_variable cv;
    return cv;
}
int& liveWorkers()
{
    static int n = 0;
    return n;
}

QString textOf(XMLRPC_VALUE value)
{
    // A null string pointer gives an empty QString. Otherwise the length comes from XML-RPC rather
    // than a terminating zero.
    const char* s = XMLRPC_GetValueString(value);
    return s ? platform::fromUtf8(QByteArrayView(s, XMLRPC_GetValueStringLen(value))) : QString();
}

}  // namespace

// All ManualEvent instances share this mutex and condition variable. That lets WaitEither test two
// different events under a single lock and wake on either Set.
std::mutex& ManualEvent::Lock()
{
    static std::mutex m;
    return m;
}

std::condition_variable& ManualEvent::Changed()
{
    static std::condition_variable cv;
    return cv;
}

void ManualEvent::Set()
{
    {
        std::lock_guard<std::mutex> guard(Lock());
        set_ = true;
    }
    // Notifies after the guard is released, so woken waiters do not block straight away on the
    // mutex.
    Changed().notify_all();
}

bool ManualEvent::IsSet() const
{
    std::lock_guard<std::mutex> guard(Lock());
    return set_;
}

// Returns at once if either event is already set; otherwise it sleeps until a Set on either one.
void ManualEvent::WaitEither(ManualEvent& a, ManualEvent& b)
{
    std::unique_lock<std::mutex> guard(Lock());
    Changed().wait(guard, [&] { return a.set_ || b.set_; });
}

ResUpdateWorker::ResUpdateWorker(Config config) : config_(std::move(config)) {}

ResUpdateWorker::~ResUpdateWorker() = default;

void ResUpdateWorker::Attach(QObject* receiver, std::function<void(int)> onMessage)
{
    QMutexLocker locker(&mutex_);
    receiver_ = receiver;
    onMessage_ = std::move(onMessage);
}

void ResUpdateWorker::Detach()
{
    QMutexLocker locker(&mutex_);
    receiver_.clear();
    onMessage_ = nullptr;
}

void ResUpdateWorker::Report(int message)
{
    QMutexLocker locker(&mutex_);
    if (!receiver_ || !onMessage_)
        return;
    // Queued: a call for a receiver deleted meanwhile is dropped by Qt, and the dialog
    // detaches under this mutex before it goes.
    std::function<void(int)> handler = onMessage_;
    // The handler is copied out, so the queued call does not read onMessage_, which Detach may
    // reset before the call runs.
    QMetaObject::invokeMethod(
        receiver_.data(), [handler, message] { handler(message); }, Qt::QueuedConnection);
}

QString ResUpdateWorker::StatusText() const
{
    QMutexLocker locker(&mutex_);
    return status_;
}

int ResUpdateWorker::Progress() const
{
    QMutexLocker locker(&mutex_);
    return progress_;
}

void ResUpdateWorker::SetStatus(int number, int add)
{
    {
        QMutexLocker locker(&mutex_);
        // An index outside texts gives an empty status. With MakeConfig's 17 texts, index 17 shows
        // nothing.
        status_ = number >= 0 && number < config_.texts.size() ? config_.texts[number] : QString();
        // Progress only grows and is capped: at 95, an add of 10 gives 100.
        progress_ = qMin(100, progress_ + add);
    }
    Report(Status);
}

void ResUpdateWorker::SetStatusText(const QString& text, int progress)
{
    {
        QMutexLocker locker(&mutex_);
        status_ = text;
        // An absolute value clamped to 0..100, unlike SetStatus, which adds to the current
        // progress.
        progress_ = qBound(0, progress, 100);
    }
    Report(Status);
}

void ResUpdateWorker::Start()
{
    {
        std::lock_guard<std::mutex> guard(workersLock());
        ++liveWorkers();
    }
    // The thread holds this shared pointer, so the worker outlives any owner that releases it
    // until Run returns.
    std::shared_ptr<ResUpdateWorker> self = shared_from_this();
    std::thread([self] {
        self->Run();
        {
            std::lock_guard<std::mutex> guard(workersLock());
            --liveWorkers();
        }
        workersChanged().notify_all();
    }).detach();
}

bool ResUpdateWorker::WaitForWorkers(int ms)
{
    std::unique_lock<std::mutex> guard(workersLock());
    // Returns false if the count is still above zero after ms milliseconds.
    return workersChanged().wait_for(guard, std::chrono::milliseconds(ms), [] { return liveWorkers() == 0; });
}

void ResUpdateWorker::Run()
{
    // Called on the worker thread, before any step.
    if (config_.started)
        config_.started();
    // Each step runs only while no stop was asked; a failed one reports ShowOk and ends.
    auto run = [this]() -> void {
        if (Stopped())
            return;
        SetStatus(4);
        if (!LoadWinInet()) {
            SetStatus(5);
            Report(ShowOk);
            return;
        }
        SetStatus(4, 5);
        if (InetLoader::Instance().Functions().attemptConnect() != OVEX_INET_ERROR_SUCCESS) {
            SetStatus(5);
            Report(ShowOk);
            return;
        }
        SetStatus(4, 5);
        UpdateRpc rpc;
        if (Stopped())
            return;
        if (!rpc.Open()) {
            Report(ShowOk);
            return;
        }
        if (!rpc.Connect(config_.host, config_.port)) {
            SetStatus(5);
            Report(ShowOk);
            return;
        }
        SetStatus(6, 5);
        if (Stopped())
            return;

        SetStatus(7);
        xmlrpc::Value check;
        const int checked = rpc.Call(
            "appUpdateCheck",
            [this](XMLRPC_VALUE p) {
                XMLRPC_VectorAppendInt(p, nullptr, 374);
                for (const QString& s : {config_.product, config_.build, config_.version, config_.language})
                    xmlrpc::AppendString(p, QString(), s);
            },
            &check);
        QString id;
        // Three outcomes. kOk gives the id. The no-update fault leaves id empty and ends in "No
        // updates found.". Any other code is an error.
        if (checked == UpdateRpc::kOk) {
            id = textOf(check.get());
        } else if (checked != kNoUpdateFault) {
            EngineTrace(platform::formatText(QStringLiteral("appUpdateCheck failed: %d"), checked));
            SetStatus(16);
            Report(ShowOk);
            return;
        }
        if (Stopped())
            return;
        SetStatus(9, 10);
        if (!id.isEmpty()) {
            xmlrpc::Value text;
            auto withId = [&id](XMLRPC_VALUE p) { xmlrpc::AppendString(p, QString(), id); };
            if (rpc.Call("appUpdateDownload", withId, &text) != UpdateRpc::kOk ||
                XMLRPC_GetValueTypeEasy(text.get()) != xmlrpc_type_string) {
                SetStatus(10);
                Report(ShowOk);
                return;
            }
            if (Stopped())
                return;
            const QString script = textOf(text.get());
            SetStatus(9, 30);
            // The checksum is taken over the decoded text, before the server's expected value is
            // fetched.
            const quint32 sum = ResUpdateChecksum(script);
            xmlrpc::Value expected;
            if (rpc.Call("appUpdateChecksum", withId, &expected) != UpdateRpc::kOk ||
                XMLRPC_GetValueTypeEasy(expected.get()) != xmlrpc_type_int) {
                SetStatus(10);
                Report(ShowOk);
                return;
            }
            if (Stopped())
                return;
            SetStatus(11, 7);
            // The server's int is compared as 32 unsigned bits, so a negative value matches a
            // checksum with the high bit set.
            if (quint32(XMLRPC_GetValueInt(expected.get())) != sum) {
                SetStatus(12);
                Report(ShowOk);
                return;
            }
            // downloaded_ and found_ are only set once the checksum matches.
            downloaded_ = script;
            SetStatus(11, 7);
            if (config_.save)
                config_.save(downloaded_);
            SetStatus(11, 6);
            found_ = true;
        }
        if (Stopped())
            return;
        if (found_) {
            Report(Done);
        } else {
            SetStatusText(QStringLiteral("No updates found."), 100);
            Report(ShowOk);
        }
    };
    run();
    // Reached after both success and failure. The thread, and the worker it keeps alive, stay
    // until done_ or stop_ is set.
    ManualEvent::WaitEither(done_, stop_);
}

}  // namespace launcher
