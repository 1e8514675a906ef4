// The e-mail run through script-preview as a process, as a user's click runs it: a mail the
// sendmail program did not take, or an address that is not one, shows the failed send's
// boxes under the run's caption, records "RegStatus" F and leaves the window on the page
// that sends; a mail it took is E and the thank-you page.
#include "PreviewTestSupport.h"

#include "tests/support/RecordingSendmail.h"

#include <gtest/gtest.h>

#include <QFile>

namespace {

const QString kFixture = QStringLiteral("/tests/tools/script-preview/fixtures/email-registration.txt");

TEST(EmailRunPreview, OnlyAMailTheProgramTookIsARegistration)
{
    const struct Case {
        const char* name;
        const char* address;  // SETMAIL's address
        qint64 reads;         // -2 all of it; -1 closes its input
        int exitCode;
        bool sent;
    } cases[] = {
        {"a sendmail that reads it all and exits 0", "register@ovex.example", -2, 0, true},
        {"a sendmail that reads nothing and exits 0", "register@ovex.example", 0, 0, false},
        {"a sendmail that reads part and exits 0", "register@ovex.example", 100, 0, false},
        {"a sendmail that closes its input and exits 0", "register@ovex.example", -1, 0, false},
        {"a sendmail that reads it all and exits 1", "register@ovex.example", -2, 1, false},
        {"a list of addresses", "register@ovex.example, other@ovex.example", -2, 0, false},
    };
    const QString script = testsupport::sandboxRoot() + QStringLiteral("/email-registration.txt");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        testsupport::RecordingSendmail sendmail;
        if (c.reads != -2)
            sendmail.SetReads(c.reads);
        if (c.exitCode != 0)
            sendmail.SetExitCode(c.exitCode);
        QByteArray text = testsupport::readFile(testsupport::sourceDir() + kFixture);
        text.replace("register@ovex.example", c.address);
        testsupport::writeFile(script, text);
        const testsupport::RunResult r = previewtest::runPreview(
            script,
            {QStringLiteral("--set"), QStringLiteral("FNAM=Zoe"), QStringLiteral("--set"), QStringLiteral("LNAM=Quist"),
             QStringLiteral("--click"), QStringLiteral("REGB"), QStringLiteral("--tree")});
        ASSERT_FALSE(r.crashed) << r.err.toStdString();
        const QStringList out = previewtest::outputLines(r.out);
        const QStringList boxes = out.filter(QStringLiteral("message box: "));
        if (c.sent) {
            EXPECT_TRUE(boxes.isEmpty()) << r.out.toStdString();
            EXPECT_TRUE(out.contains(QStringLiteral("QmRegPage PG02 0 0 460 320 0x00000000 \"Thank you\"")))
                << r.out.toStdString();
            EXPECT_EQ(previewtest::regStatus(), "E");
        } else {
            EXPECT_EQ(boxes,
                      (QStringList{QStringLiteral("message box: Registration: Send Mail failed to send message."),
                                   QStringLiteral("message box: Registration: Your registration was not sent, "
                                                  "please try again or choose a different registration "
                                                  "method.")}))
                << r.out.toStdString();
            EXPECT_TRUE(out.contains(QStringLiteral("QmRegPage PG01 0 0 460 320 0x00000000 \"Register by e-mail\"")))
                << r.out.toStdString();
            EXPECT_EQ(previewtest::regStatus(), "F");
        }
    }
}

}  // namespace
