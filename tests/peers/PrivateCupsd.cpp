#include "tests/peers/PrivateCupsd.h"

#include "tests/support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QThread>

#include <cups/cups.h>

#include <algorithm>
#include <csignal>
#include <iterator>

#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace testpeers {
namespace {

int g_serial = 0;

QString findProgram(const QString& name)
{
    QString path = QStandardPaths::findExecutable(name);
    if (path.isEmpty())
        path = QStandardPaths::findExecutable(name, {QStringLiteral("/usr/sbin"), QStringLiteral("/sbin")});
    return path;
}

bool accepts(const QString& socketPath)
{
    const QByteArray path = QFile::encodeName(socketPath);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    if (std::size_t(path.size()) >= sizeof(address.sun_path))
        return false;
    std::copy(path.begin(), path.end(), address.sun_path);
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return false;
    const bool connected = ::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) == 0;
    ::close(fd);
    return connected;
}

}  // namespace

PrivateCupsd::PrivateCupsd()
{
    dir_ = QStringLiteral("%1/cups-%2").arg(testsupport::sandboxRoot()).arg(++g_serial);
    for (const char* sub : {"conf", "client", "spool", "cache", "state", "tmp", "log"})
        QDir().mkpath(dir_ + u'/' + QLatin1String(sub));
    // Every folder and file of the scheduler's is in `dir_`; nothing is looked up or written
    // outside it but the shared data (mime types) it only reads.
    testsupport::writeFile(dir_ + QStringLiteral("/conf/cups-files.conf"),
                           QStringLiteral("ServerRoot %1/conf\n"
                                          "RequestRoot %1/spool\n"
                                          "CacheDir %1/cache\n"
                                          "StateDir %1/state\n"
                                          "TempDir %1/tmp\n"
                                          "ServerKeychain %1/conf/ssl\n"
                                          "Printcap %1/state/printcap\n"
                                          "AccessLog %1/log/access_log\n"
                                          "ErrorLog %1/log/error_log\n"
                                          "PageLog %1/log/page_log\n"
                                          "CreateSelfSignedCerts no\n"
                                          "SystemGroup root\n")
                               .arg(dir_)
                               .toUtf8());
    // Only the socket, no port; no browsing; jobs' files kept after printing so a test can
    // read what reached the queue; anyone who reaches the socket may do anything.
    testsupport::writeFile(dir_ + QStringLiteral("/conf/cupsd.conf"),
                           QStringLiteral("Listen %1/cups.sock\n"
                                          "LogLevel info\n"
                                          "Browsing No\n"
                                          "WebInterface No\n"
                                          "PreserveJobFiles Yes\n"
                                          "PreserveJobHistory Yes\n"
                                          "<Location />\n  Order allow,deny\n  Allow all\n</Location>\n"
                                          "<Policy default>\n  <Limit All>\n    Order deny,allow\n  </Limit>\n"
                                          "</Policy>\n")
                               .arg(dir_)
                               .toUtf8());

    const QString cupsd = findProgram(QStringLiteral("cupsd"));
    if (cupsd.isEmpty()) {
        ADD_FAILURE() << "cupsd is missing (Debian package cups-daemon)";
        return;
    }
    // The scheduler runs as a copy of its own: where AppArmor is on, cups-daemon's profile
    // attaches to the installed path and would deny it every folder here. A copy elsewhere
    // matches no profile; it still runs its helpers from the installed ServerBin.
    if (!QFile::copy(cupsd, program()) ||
        !QFile::setPermissions(program(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner)) {
        ADD_FAILURE() << "cannot copy " << cupsd.toStdString() << " to " << program().toStdString();
        return;
    }
    // The client side reads no client.conf or lpoptions of the machine's.
    server_.emplace("CUPS_SERVER", QFile::encodeName(socket()));
    serverRoot_.emplace("CUPS_SERVERROOT", QFile::encodeName(dir_ + QStringLiteral("/client")));
    cupsSetServer(nullptr);

    daemon_.setProcessChannelMode(QProcess::ForwardedChannels);
    // The scheduler ends with the test process, even one that crashes.
    daemon_.setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGTERM); });
    daemon_.start(program(), {QStringLiteral("-f"), QStringLiteral("-c"), dir_ + QStringLiteral("/conf/cupsd.conf"),
                              QStringLiteral("-s"), dir_ + QStringLiteral("/conf/cups-files.conf")});
    if (!daemon_.waitForStarted(10000)) {
        ADD_FAILURE() << "cupsd did not start: " << daemon_.errorString().toStdString();
        return;
    }
    const QDeadlineTimer deadline(60000);
    while (!accepts(socket()) && daemon_.state() == QProcess::Running && !deadline.hasExpired())
        QThread::msleep(20);
    started_ = daemon_.state() == QProcess::Running && accepts(socket());
    if (!started_)
        ADD_FAILURE() << "cupsd does not listen on " << socket().toStdString() << ":\n" << log().toStdString();
}

PrivateCupsd::~PrivateCupsd()
{
    if (daemon_.state() != QProcess::NotRunning) {
        daemon_.terminate();
        if (!daemon_.waitForFinished(15000)) {
            daemon_.kill();
            daemon_.waitForFinished(5000);
        }
    }
    QFile::remove(program());
    serverRoot_.reset();
    server_.reset();
    cupsSetServer(nullptr);
}

bool PrivateCupsd::admin(const QString& program, const QStringList& args)
{
    const QString path = findProgram(program);
    if (path.isEmpty()) {
        ADD_FAILURE() << program.toStdString() << " is missing (Debian package cups-client)";
        return false;
    }
    const testsupport::RunResult r = testsupport::runProgram(path, args, {}, 60000);
    EXPECT_EQ(r.exitCode, 0) << program.toStdString() << ": " << r.err.toStdString();
    return r.exitCode == 0 && !r.crashed;
}

bool PrivateCupsd::addQueue(const QString& name)
{
    return admin(QStringLiteral("lpadmin"), {QStringLiteral("-p"), name, QStringLiteral("-v"),
                                             QStringLiteral("file:///dev/null"), QStringLiteral("-E")});
}

bool PrivateCupsd::reject(const QString& name)
{
    return admin(QStringLiteral("cupsreject"), {name});
}

bool PrivateCupsd::stop(const QString& name)
{
    return admin(QStringLiteral("cupsdisable"), {name});
}

bool PrivateCupsd::remove(const QString& name)
{
    return admin(QStringLiteral("lpadmin"), {QStringLiteral("-x"), name});
}

QList<PrivateCupsd::Job> PrivateCupsd::jobs() const
{
    QList<Job> found;
    http_t* http = httpConnect2(QFile::encodeName(socket()).constData(), 0, nullptr, AF_LOCAL, HTTP_ENCRYPTION_NEVER, 1,
                                30000, nullptr);
    if (http == nullptr) {
        ADD_FAILURE() << "cannot reach the private cupsd: " << cupsLastErrorString();
        return found;
    }
    ipp_t* request = ippNewRequest(IPP_OP_GET_JOBS);
    ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_URI, "printer-uri", nullptr, "ipp://localhost/");
    ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "which-jobs", nullptr, "all");
    static const char* const wanted[] = {"job-id", "job-state", "job-printer-uri", "copies", "media"};
    ippAddStrings(request, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes", int(std::size(wanted)), nullptr,
                  wanted);
    ipp_t* response = cupsDoRequest(http, request, "/");
    // One group of job attributes a job, in no fixed order, between separators.
    Job* job = nullptr;
    for (ipp_attribute_t* a = response ? ippFirstAttribute(response) : nullptr; a != nullptr;
         a = ippNextAttribute(response)) {
        if (ippGetGroupTag(a) != IPP_TAG_JOB || ippGetName(a) == nullptr) {
            job = nullptr;
            continue;
        }
        if (job == nullptr) {
            found.append(Job{});
            job = &found.last();
        }
        const QByteArray name = ippGetName(a);
        if (name == "job-id")
            job->id = ippGetInteger(a, 0);
        else if (name == "job-state")
            job->state = QString::fromUtf8(ippEnumString("job-state", ippGetInteger(a, 0)));
        else if (name == "job-printer-uri")
            job->queue = QString::fromUtf8(ippGetString(a, 0, nullptr)).section(u'/', -1);
        else if (name == "copies")
            job->copies = ippGetInteger(a, 0);
        else if (name == "media")
            job->media = QString::fromUtf8(ippGetString(a, 0, nullptr));
    }
    ippDelete(response);
    httpClose(http);
    for (Job& job : found)
        job.document =
            testsupport::readFile(QStringLiteral("%1/spool/d%2-001").arg(dir_).arg(job.id, 5, 10, QLatin1Char('0')));
    std::sort(found.begin(), found.end(), [](const Job& a, const Job& b) { return a.id < b.id; });
    return found;
}

QByteArray PrivateCupsd::log() const
{
    QFile file(dir_ + QStringLiteral("/log/error_log"));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

}  // namespace testpeers
