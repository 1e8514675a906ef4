// The print system layer handing documents to the queues of a real cupsd, started by the
// test on a socket of its own: a job counts only when the scheduler took it.
#include "platform/printing/CupsPrintSystem.h"
#include "platform/printing/PrintSystem.h"

#include "tests/peers/PrivateCupsd.h"
#include "tests/support/QtPrinters.h"
#include "tests/support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <QFileInfo>

namespace {

const QByteArray kDocument = "%PDF-1.4\n% a document the queue keeps as it came\n%%EOF\n";

TEST(PrintSystem, AJobCountsOnlyWhenTheQueueTookIt)
{
    testpeers::PrivateCupsd cupsd;
    ASSERT_TRUE(cupsd.started());
    for (const char* queue : {"accepting", "stopped", "rejecting", "removed"})
        ASSERT_TRUE(cupsd.addQueue(QString::fromLatin1(queue)));
    ASSERT_TRUE(cupsd.stop(QStringLiteral("stopped")));
    ASSERT_TRUE(cupsd.reject(QStringLiteral("rejecting")));
    ASSERT_TRUE(cupsd.remove(QStringLiteral("removed")));
    const QString file = testsupport::sandboxRoot() + QStringLiteral("/document.pdf");
    testsupport::writeFile(file, kDocument);

    const struct {
        const char* name;
        const char* queue;
        bool taken;
        const char* why;  // part of the error when it was not
    } cases[] = {
        {"an accepting queue takes it", "accepting", true, ""},
        {"a stopped queue takes it and holds it", "stopped", true, ""},
        {"a queue that rejects jobs refuses it", "rejecting", false, "\"rejecting\" is not accepting jobs"},
        {"a removed queue is none", "removed", false, "the print system has no such queue"},
        {"no queue chosen", "", false, "No print queue was chosen"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QString error;
        const int id = platform::printSystem().submitFile(QString::fromLatin1(c.queue), file, QStringLiteral("Form"),
                                                          {{"copies", "2"}, {"media", "A4"}}, &error);
        EXPECT_EQ(id > 0, c.taken) << error.toStdString();
        if (!c.taken) {
            EXPECT_EQ(id, 0);
            EXPECT_TRUE(error.contains(QString::fromLatin1(c.why))) << error.toStdString();
            continue;
        }
        EXPECT_TRUE(error.isEmpty()) << error.toStdString();
        const auto jobs = cupsd.jobs();
        const auto job = std::find_if(jobs.begin(), jobs.end(), [&](const auto& j) { return j.id == id; });
        ASSERT_NE(job, jobs.end()) << cupsd.log().toStdString();
        EXPECT_EQ(job->queue, QString::fromLatin1(c.queue));
        EXPECT_EQ(job->document, kDocument);
        EXPECT_EQ(job->copies, 2);
        EXPECT_EQ(job->media, QStringLiteral("A4"));
        if (QLatin1String(c.queue) == QLatin1String("stopped")) {
            EXPECT_EQ(job->state, QStringLiteral("pending")) << "held until the queue is started again";
        }
    }
    // Only the two jobs that were taken reached the scheduler.
    EXPECT_EQ(cupsd.jobs().size(), 2);
}

// Where AppArmor is on, cups-daemon's profile confines the installed cupsd by its path and
// denies it the test's folders; the private scheduler runs as a copy of its own, which no
// profile names, and leaves nothing behind.
TEST(PrintSystem, ThePrivateSchedulerIsACopyThatGoesWithItsPeer)
{
    QString program;
    {
        testpeers::PrivateCupsd cupsd;
        ASSERT_TRUE(cupsd.started());
        program = cupsd.program();
        EXPECT_TRUE(program.startsWith(testsupport::sandboxRoot() + u'/')) << program.toStdString();
        EXPECT_EQ(QFileInfo(QStringLiteral("/proc/%1/exe").arg(cupsd.processId())).symLinkTarget(), program);
        ASSERT_TRUE(cupsd.addQueue(QStringLiteral("office")));
    }
    EXPECT_FALSE(QFileInfo::exists(program));
}

TEST(PrintSystem, NoSchedulerToReachIsAFailureThatSaysSo)
{
    // The test environment points the print system at a socket nobody listens on.
    const QString file = testsupport::sandboxRoot() + QStringLiteral("/document.pdf");
    testsupport::writeFile(file, kDocument);
    QString error;
    EXPECT_EQ(platform::printSystem().submitFile(QStringLiteral("office"), file, QStringLiteral("Form"), {}, &error),
              0);
    EXPECT_EQ(error,
              QStringLiteral("The print queue \"office\" did not take the job: the print system at %1/no-cups.sock "
                             "cannot be reached")
                  .arg(testsupport::sandboxRoot()))
        << error.toStdString();
}

// The print system's library is loaded only when a job is handed over; one that cannot be
// loaded, or is not libcups, fails the job as a refusing queue does, saying why, and the
// queue never sees it.
TEST(PrintSystem, ALibraryThatCannotBeHadFailsTheJobAndSaysWhy)
{
    testpeers::PrivateCupsd cupsd;
    ASSERT_TRUE(cupsd.started());
    ASSERT_TRUE(cupsd.addQueue(QStringLiteral("office")));
    const QString file = testsupport::sandboxRoot() + QStringLiteral("/document.pdf");
    testsupport::writeFile(file, kDocument);
    const struct {
        const char* name;
        const char* library;
        const char* why;
    } cases[] = {
        {"a library that is not there", "libovex-no-such-cups.so.2",
         "the print system's library cannot be loaded (Cannot load library libovex-no-such-cups.so.2"},
        {"a library that is not libcups", "libz.so.1", "has no cupsPrintFile2"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        platform::CupsPrintSystem cups{QString::fromLatin1(c.library)};
        QString error;
        EXPECT_EQ(cups.submitFile(QStringLiteral("office"), file, QStringLiteral("Form"), {}, &error), 0);
        EXPECT_TRUE(error.startsWith(QStringLiteral("The print queue \"office\" did not take the job: ")))
            << error.toStdString();
        EXPECT_TRUE(error.contains(QString::fromLatin1(c.why))) << error.toStdString();
    }
    EXPECT_TRUE(cupsd.jobs().isEmpty());
    // The machine's libcups, loaded by the same way, hands the job over.
    QString error;
    EXPECT_GT(
        platform::CupsPrintSystem().submitFile(QStringLiteral("office"), file, QStringLiteral("Form"), {}, &error), 0)
        << error.toStdString();
    EXPECT_EQ(cupsd.jobs().size(), 1);
}

}  // namespace
