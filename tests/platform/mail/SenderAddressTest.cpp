// The sender's address for accounts that are not dot-atoms (a winbind CORP\john, an SSSD
// john@corp.example), as the composer writes it, read back by the strict reader, by GMime
// and through the real Exim. The composer is built in, as the mail library exports only
// its C API and takes the account from the running user.
#include "platform/mail/HeaderText.h"
#include "platform/mail/MailMessage.h"
#include "platform/process/Process.h"
#include "tests/support/GMimeReader.h"
#include "tests/support/PrivateExim.h"
#include "tests/support/RecordingSendmail.h"

#include <gtest/gtest.h>

#include <QDateTime>
#include <QJsonArray>
#include <QJsonObject>

#include <cstdio>

namespace {

const QJsonArray kHeaderNames = {"From",       "To",           "Subject",      "Date",
                                 "Message-Id", "MIME-Version", "Content-Type", "Content-Transfer-Encoding"};

QString writeMessage(const QByteArray& message)
{
    const QString path = testsupport::sandboxRoot() + QStringLiteral("/composed.eml");
    testsupport::writeFile(path, message);
    return path;
}

}  // namespace

// An account that is not a dot-atom is the From address's quoted local part: the strict
// reader, GMime and the mailbox the real Exim delivered to all read the account back at the
// host. One that no address can carry (not ASCII, a control character, longer than SMTP's
// 64 characters once quoted) is refused before anything is sent.
TEST(SenderAddress, AnAccountThatIsNoDotAtomGoesQuoted)
{
    const QString host = QStringLiteral("host.example");
    const struct Case {
        const char* name;
        QString account;
        QString written;  // null: refused
    } cases[] = {
        {"a dot-atom goes as it is", QStringLiteral("john.smith"), QStringLiteral("john.smith@host.example")},
        {"a winbind name", QStringLiteral("CORP\\john"), QStringLiteral("\"CORP\\\\john\"@host.example")},
        {"an SSSD fully-qualified name", QStringLiteral("john@corp.example"),
         QStringLiteral("\"john@corp.example\"@host.example")},
        {"blanks and double quotes", QStringLiteral("CORP\\John \"Jack\" Smith"),
         QStringLiteral("\"CORP\\\\John \\\"Jack\\\" Smith\"@host.example")},
        {"a dot at its start", QStringLiteral(".john"), QStringLiteral("\".john\"@host.example")},
        {"64 characters once quoted", QStringLiteral("CORP\\") + QString(56, u'x'),
         QStringLiteral("\"CORP\\\\") + QString(56, u'x') + QStringLiteral("\"@host.example")},
        {"65 characters once quoted", QStringLiteral("CORP\\") + QString(57, u'x'), QString()},
        {"a letter outside ASCII", QStringLiteral("CORP\\jöhn"), QString()},
        {"a tab", QStringLiteral("CORP\\\tjohn"), QString()},
        {"a look-alike encoded word", QStringLiteral("=?utf-8?q?x?="), QString()},
    };
    QString why;
    const bool withExim = testsupport::PrivateExim::Usable(&why);
    if (!withExim)
        std::fprintf(stderr, "without the real Exim: %s\n", qPrintable(why));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString sender = platform::mail::mailAddress(c.account, host);
        QByteArray message;
        QString error;
        const bool composed = platform::mail::composeMessage(
            QStringLiteral("Þórsdóttir"), sender, QStringLiteral("register@ovex.example"),
            QStringLiteral("Þórsdóttir OVX1 Registration"), "\n>BeginFields\nLNAM:Þórsdóttir\n>EndFields\n",
            QDateTime::fromSecsSinceEpoch(1772874330), message, &error);
        if (c.written.isNull()) {
            EXPECT_FALSE(composed) << message.toStdString();
            EXPECT_TRUE(error.startsWith(QStringLiteral("The sender \""))) << error.toStdString();
            continue;
        }
        EXPECT_EQ(sender.toStdString(), c.written.toStdString());
        ASSERT_TRUE(composed) << error.toStdString();

        QString defect;
        const QJsonObject read = testsupport::RecordingSendmail::ReadMail(writeMessage(message), &defect);
        ASSERT_FALSE(read.isEmpty()) << defect.toStdString() << "\n" << message.toStdString();
        EXPECT_EQ(read.value("header_names").toArray(), kHeaderNames);
        EXPECT_EQ(read.value("from_local_part").toString().toStdString(), c.account.toStdString())
            << message.toStdString();
        EXPECT_EQ(read.value("from_domain").toString(), host);
        EXPECT_EQ(read.value("from_name_rfc2047").toString(), QStringLiteral("Þórsdóttir"));
        EXPECT_LE(read.value("longest_encoded_line").toInt(), 76);

        const testsupport::GMimeRead gmime = testsupport::readByGMime(message);
        EXPECT_EQ(gmime.address.toStdString(), c.written.toStdString());
        EXPECT_EQ(gmime.localPart.toStdString(), c.account.toStdString());

        if (!withExim)
            continue;
        testsupport::PrivateExim exim;
        platform::InputRun run;
        ASSERT_TRUE(platform::runWithInput(
            exim.Program(), {QStringLiteral("-oi"), QStringLiteral("--"), QStringLiteral("register@ovex.example")},
            message, 60000, run, &error))
            << error.toStdString();
        EXPECT_TRUE(run.finished);
        EXPECT_EQ(run.exitCode, 0) << exim.Log().toStdString();
        EXPECT_EQ(run.inputTaken, message.size());
        const QJsonObject delivered = testsupport::RecordingSendmail::ReadMail(exim.MailboxPath(), &defect);
        ASSERT_FALSE(delivered.isEmpty()) << defect.toStdString() << "\n" << exim.Mailbox().toStdString();
        EXPECT_EQ(delivered.value("from_local_part").toString().toStdString(), c.account.toStdString())
            << exim.Mailbox().toStdString();
        EXPECT_EQ(delivered.value("from_domain").toString(), host);
        EXPECT_TRUE(exim.Log().contains("=> register <register@ovex.example>")) << exim.Log().toStdString();
    }
}
