#include "platform/mail/Mail.h"

#include "tests/support/PrivateExim.h"
#include "tests/support/RecordingSendmail.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QJsonArray>
#include <QJsonObject>
#include <QList>

#include <pwd.h>
#include <unistd.h>

namespace {

struct Sent {
    QList<QByteArray> headers;
    QByteArray body;
};

Sent split(const QByteArray& message)
{
    Sent sent;
    const qsizetype end = message.indexOf("\n\n");
    EXPECT_GE(end, 0) << "no blank line after the headers";
    sent.headers = message.left(end).split('\n');
    sent.body = message.mid(end + 2);
    return sent;
}

int send(const char* name, const char* to, const char* subject, const QByteArray& body)
{
    const OvexMailMessage message{name, to, subject, body.constData(), std::size_t(body.size())};
    return ovex_mail_send(&message);
}

// The local account, as the From address must name it.
QString account()
{
    const passwd* entry = ::getpwuid(::geteuid());
    return entry != nullptr ? QString::fromLocal8Bit(entry->pw_name) : QString();
}

}  // namespace

// Every message passes a strict RFC 5322 reader: a From mailbox of the local account with
// the name as display name, the MIME headers of UTF-8 text, no line over 78 characters nor
// one holding an encoded word over 76, and a body that decodes to exactly the record given.
TEST(MailLayer, AStrictReaderFindsTheSenderTheHeadersAndTheExactBody)
{
    testsupport::RecordingSendmail sendmail;
    const QString longValue = QStringLiteral("NOTE:") + QString(5000, u'x') + QStringLiteral("\n");
    struct Case {
        const char* name;
        QString sender;
        QString subject;
        QByteArray body;
        const char* encoding;
    } cases[] = {
        {"a short ASCII record goes as it is", QStringLiteral("Smith"), QStringLiteral("Smith OVX1 Registration"),
         "\n>BeginFields\nLNAM:Smith\nCITY:Paris\n>EndFields\n", "7bit"},
        {"a name outside ASCII is encoded", QStringLiteral("Zoë"), QStringLiteral("Zoë OVX1 Registration"),
         QStringLiteral("\n>BeginFields\nLNAM:Zoë\n.\nCITY:Москва\n>EndFields\n").toUtf8(), "quoted-printable"},
        {"a 5,000-character value is folded and kept", QStringLiteral("Smith"),
         QStringLiteral("Smith OVX1 Registration"), ("\n>BeginFields\n" + longValue + ">EndFields\n").toUtf8(),
         "quoted-printable"},
        {"commas, colons and quotes in the name are quoted", QStringLiteral("Smith, Jr.: \"Q\" (the 2nd)"),
         QStringLiteral("s"), "x\n", "7bit"},
        {"a long subject outside ASCII is folded", QStringLiteral("Þórsdóttir"),
         QStringLiteral("Þórsdóttir Регистрация ✓ Ελληνικά Ἀθῆναι Zürich Genève Kraków Ørsted Łódź"), "x\n", "7bit"},
        {"one word longer than an encoded word", QString(40, QChar(0x00e9)), QString(40, QChar(0x00e9)), "x\n", "7bit"},
        {"a subject whose first encoded word fills its line", QStringLiteral("Þórsdóttir Иванова"),
         QStringLiteral("Þórsdóttir Иванова OVX1 Registration"), "x\n", "7bit"},
        {"a blank at a line's end and a NUL are kept", QStringLiteral("Anna"), QStringLiteral("s"),
         QByteArray("CITY:Paris \nNOTE:a\0b\n", 21), "quoted-printable"},
    };
    for (const Case& c : cases) {
        sendmail.Reset();
        const QByteArray name = c.sender.toUtf8();
        const QByteArray subject = c.subject.toUtf8();
        ASSERT_EQ(send(name.constData(), "register@example.com", subject.constData(), c.body), OVEX_MAIL_SUCCESS)
            << c.name << ": " << ovex_mail_last_error_text();
        EXPECT_EQ(sendmail.Argv(), "-oi\n--\nregister@example.com\n") << c.name;
        QString defect;
        const QJsonObject read = sendmail.Read(&defect);
        ASSERT_FALSE(read.isEmpty()) << c.name << ": " << defect.toStdString() << "\n"
                                     << sendmail.Message().toStdString();
        EXPECT_EQ(read.value("from_name_rfc2047").toString(), c.sender) << c.name;
        EXPECT_EQ(read.value("from_local_part").toString(), account()) << c.name;
        EXPECT_FALSE(read.value("from_domain").toString().isEmpty()) << c.name;
        EXPECT_EQ(read.value("to").toArray(), QJsonArray{"register@example.com"}) << c.name;
        EXPECT_EQ(read.value("subject").toString(), c.subject) << c.name;
        EXPECT_EQ(read.value("mime_version").toString(), "1.0") << c.name;
        EXPECT_EQ(read.value("content_type").toString(), "text/plain") << c.name;
        EXPECT_EQ(read.value("charset").toString(), "utf-8") << c.name;
        EXPECT_EQ(read.value("transfer_encoding").toString(), c.encoding) << c.name;
        EXPECT_TRUE(read.value("has_date").toBool()) << c.name;
        EXPECT_LE(read.value("longest_line").toInt(), 78) << c.name << "\n" << sendmail.Message().toStdString();
        EXPECT_LE(read.value("longest_encoded_line").toInt(), 76) << c.name << "\n" << sendmail.Message().toStdString();
        EXPECT_EQ(testsupport::RecordingSendmail::Body(read), c.body) << c.name;
    }
}

// The header fields the layer writes, in order; nothing else may be read as a header.
const QJsonArray kHeaderNames = {"From",       "To",           "Subject",      "Date",
                                 "Message-Id", "MIME-Version", "Content-Type", "Content-Transfer-Encoding"};

// What owners typed that once came out as other headers, a decoded line break, or encoded
// words past their limit: each is text and nothing more, in the display name and the
// subject, and every header a reader finds is one the layer wrote.
TEST(MailLayer, TypedTextStaysTextInTheHeaders)
{
    testsupport::RecordingSendmail sendmail;
    const QString controlled = QStringLiteral("\x02 =?U?B? ").repeated(60);
    const struct Case {
        const char* name;
        QString lastName;
        QString shown;  // the name as a reader decodes it
    } cases[] = {
        {"control characters and look-alike encoded words", controlled, QStringLiteral(" =?U?B? ").repeated(60)},
        {"an encoded word typed as a name", QStringLiteral("=?utf-8?q?=0ABcc:_x@y?="),
         QStringLiteral("=?utf-8?q?=0ABcc:_x@y?=")},
        {"240 CJK letters", QStringLiteral("山田太郎").repeated(60), QStringLiteral("山田太郎").repeated(60)},
        {"line breaks and a header typed after them", QStringLiteral("Eve\r\nBcc: victim@example.com\n\tTo: x@y"),
         QStringLiteral("Eve Bcc: victim@example.com To: x@y")},
        {"blanks doubled", QStringLiteral("Anna  Smith"), QStringLiteral("Anna  Smith")},
        {"a zero-width no-break space, which is no byte-order mark here", QStringLiteral("a\uFEFFb"),
         QStringLiteral("a\uFEFFb")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        sendmail.Reset();
        const QByteArray name = c.lastName.toUtf8();
        const QByteArray subject = (c.lastName + QStringLiteral(" OVX1 Registration")).toUtf8();
        const QByteArray body = "\n>BeginFields\nLNAM:" + name + "\n>EndFields\n";
        ASSERT_EQ(send(name.constData(), "register@example.com", subject.constData(), body), OVEX_MAIL_SUCCESS)
            << ovex_mail_last_error_text();
        QString defect;
        const QJsonObject read = sendmail.Read(&defect);
        ASSERT_FALSE(read.isEmpty()) << defect.toStdString() << "\n" << sendmail.Message().toStdString();
        EXPECT_EQ(read.value("header_names").toArray(), kHeaderNames) << sendmail.Message().toStdString();
        EXPECT_EQ(read.value("from_name_rfc2047").toString(), c.shown.trimmed()) << "a name has no blanks at its ends";
        EXPECT_EQ(read.value("subject").toString(), c.shown + QStringLiteral(" OVX1 Registration"));
        EXPECT_EQ(read.value("to").toArray(), QJsonArray{"register@example.com"});
        EXPECT_LE(read.value("longest_line").toInt(), 78) << sendmail.Message().toStdString();
        EXPECT_LE(read.value("longest_encoded_word").toInt(), 75) << sendmail.Message().toStdString();
        EXPECT_LE(read.value("longest_encoded_line").toInt(), 76) << sendmail.Message().toStdString();
        // A line break in the record goes as the mail's own, which a reader gives as a line feed.
        EXPECT_EQ(testsupport::RecordingSendmail::Body(read), QByteArray(body).replace("\r\n", "\n"));
        EXPECT_EQ(sendmail.Argv(), "-oi\n--\nregister@example.com\n");
    }
}

// The recipient is the program's argument and the To header both: it must be one plain
// address, or nothing is run.
TEST(MailLayer, TheRecipientIsOneAddress)
{
    testsupport::RecordingSendmail sendmail;
    const struct Case {
        const char* recipient;
        bool sent;
    } cases[] = {
        {"reg@example.com, x@y", false},
        {"Registration <reg@example.com>", false},
        {"reg@example.com x@y", false},
        {"\"reg desk\"@example.com", false},
        {"reg@[192.0.2.1]", false},
        {"reg@example.com\nx@y", false},
        {"=?utf-8?q?reg?=@example.com", false},
        {"reg@exämple.com", false},
        {"@example.com", false},
        {"reg@", false},
        {"reg@example..com", false},
        {"", false},
        {"reg@example.com", true},
        {"  first.last+ovx1@mail-1.example.com  ", true},
        {"reg@localhost", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.recipient);
        sendmail.Reset();
        const int result = send("Anna", c.recipient, "s", "x\n");
        EXPECT_EQ(result, c.sent ? OVEX_MAIL_SUCCESS : OVEX_MAIL_E_INVALID_RECIPS) << ovex_mail_last_error_text();
        EXPECT_EQ(sendmail.Ran(), c.sent);
        if (c.sent) {
            EXPECT_EQ(sendmail.Argv(), "-oi\n--\n" + QByteArray(c.recipient).trimmed() + "\n");
        }
    }
}

// Sent means the program read the whole message and then ended with 0: a program that
// reads nothing, part, or closes its input has taken nothing, whatever it exits with, and
// a pipe that fills up with nobody reading never stops the caller.
TEST(MailLayer, SentOnlyWhenTheProgramReadItAllAndEndedWithZero)
{
    testsupport::RecordingSendmail sendmail;
    const QByteArray shortBody = "\n>BeginFields\nLNAM:Anna\n>EndFields\n";
    // Larger than any pipe's buffer, so the writer meets a full pipe.
    const QByteArray longBody = "NOTE:" + QByteArray(300000, 'x') + "\n";
    const struct Case {
        const char* name;
        qint64 reads;  // -1 closes its input; a large number reads it all
        int exitCode;
        const QByteArray& body;
        int result;
        const char* why;
    } cases[] = {
        {"reads it all and exits 0", 1 << 30, 0, shortBody, OVEX_MAIL_SUCCESS, ""},
        {"reads a long one all and exits 0", 1 << 30, 0, longBody, OVEX_MAIL_SUCCESS, ""},
        {"reads nothing and exits 0", 0, 0, shortBody, OVEX_MAIL_E_FAILURE, "without reading the whole message (0 of"},
        {"reads half and exits 0", 100, 0, shortBody, OVEX_MAIL_E_FAILURE, "(100 of"},
        {"closes its input and exits 0", -1, 0, shortBody, OVEX_MAIL_E_FAILURE, "(0 of"},
        {"reads nothing of a long one and exits 0", 0, 0, longBody, OVEX_MAIL_E_FAILURE, "(0 of"},
        {"reads part of a long one and exits 0", 100000, 0, longBody, OVEX_MAIL_E_FAILURE, "(100000 of"},
        {"closes its input on a long one and exits 0", -1, 0, longBody, OVEX_MAIL_E_FAILURE, "(0 of"},
        {"reads it all and exits 1", 1 << 30, 1, shortBody, OVEX_MAIL_E_FAILURE, "failed with exit code 1"},
        {"reads nothing and exits 1", 0, 1, shortBody, OVEX_MAIL_E_FAILURE, "failed with exit code 1"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        sendmail.Reset();
        if (c.reads < (1 << 30))
            sendmail.SetReads(c.reads);
        if (c.exitCode != 0)
            sendmail.SetExitCode(c.exitCode);
        EXPECT_EQ(send("Anna", "register@example.com", "Anna OVX1 Registration", c.body), c.result);
        const QByteArray why = ovex_mail_last_error_text();
        EXPECT_TRUE(why.contains(c.why)) << why.toStdString();
        EXPECT_TRUE(sendmail.Ran());
    }
}

// The real mail transfer agent takes the message and delivers it as the layer wrote it;
// one that refuses it is a failed send.
TEST(MailLayer, ARealExim)
{
    QString why;
    if (!testsupport::PrivateExim::Usable(&why))
        GTEST_SKIP() << why.toStdString();
    const QString lastName =
        QStringLiteral("=?utf-8?q?=0ABcc:_x@y?= Þórsdóttir ") + QStringLiteral("山田").repeated(40);
    const QByteArray name = lastName.toUtf8();
    const QByteArray subject = (lastName + QStringLiteral(" OVX1 Registration")).toUtf8();
    const QByteArray body =
        ("\n>BeginFields\nLNAM:" + lastName + "\n.\nNOTE:" + QString(3000, u'x') + "\n>EndFields\n").toUtf8();
    {
        testsupport::PrivateExim exim;
        ASSERT_EQ(send(name.constData(), "register@ovex.example", subject.constData(), body), OVEX_MAIL_SUCCESS)
            << ovex_mail_last_error_text() << "\n"
            << exim.Log().toStdString();
        QString defect;
        const QJsonObject read = testsupport::RecordingSendmail::ReadMail(exim.MailboxPath(), &defect);
        ASSERT_FALSE(read.isEmpty()) << defect.toStdString() << "\n"
                                     << exim.Mailbox().toStdString() << exim.Log().toStdString();
        QJsonArray names = kHeaderNames;
        names.prepend("Received");
        EXPECT_EQ(read.value("header_names").toArray(), names) << exim.Mailbox().toStdString();
        EXPECT_EQ(read.value("from_name_rfc2047").toString(), lastName);
        EXPECT_EQ(read.value("subject").toString(), QString::fromUtf8(subject));
        EXPECT_EQ(read.value("to").toArray(), QJsonArray{"register@ovex.example"});
        EXPECT_EQ(testsupport::RecordingSendmail::Body(read), body);
        EXPECT_TRUE(exim.Log().contains("=> register <register@ovex.example>")) << exim.Log().toStdString();
    }
    testsupport::PrivateExim refusing(true);
    EXPECT_EQ(send(name.constData(), "register@ovex.example", subject.constData(), body), OVEX_MAIL_E_FAILURE);
    EXPECT_TRUE(QByteArray(ovex_mail_last_error_text()).contains("exit code")) << ovex_mail_last_error_text();
    EXPECT_TRUE(refusing.Mailbox().isEmpty());
}

// A name or subject with line breaks stays one header line: nothing can be slipped in.
TEST(MailLayer, HeaderValuesCarryNoLineBreaks)
{
    testsupport::RecordingSendmail sendmail;
    ASSERT_EQ(send("Eve\r\nBcc: victim@example.com", "register@example.com", "Hi\nBcc: other@example.com\r\n\r\nbody",
                   "text\n"),
              OVEX_MAIL_SUCCESS);
    const Sent sent = split(sendmail.Message());
    for (const QByteArray& line : sent.headers)
        EXPECT_FALSE(line.startsWith("Bcc")) << line.toStdString();
    const QJsonObject read = sendmail.Read();
    ASSERT_FALSE(read.isEmpty()) << sendmail.Message().toStdString();
    EXPECT_EQ(read.value("subject").toString(), "Hi Bcc: other@example.com body");
    EXPECT_EQ(read.value("from_name_rfc2047").toString(), "Eve Bcc: victim@example.com");
    EXPECT_EQ(testsupport::RecordingSendmail::Body(read), "text\n");
    // An address with a control character is refused before anything runs.
    sendmail.Reset();
    EXPECT_EQ(send("Eve", "a@example.com\nb@example.com", "s", "x"), OVEX_MAIL_E_INVALID_RECIPS);
    EXPECT_EQ(send("Eve", "", "s", "x"), OVEX_MAIL_E_INVALID_RECIPS);
    EXPECT_FALSE(sendmail.Ran());
}

TEST(MailLayer, ExitCodesOfTheProgram)
{
    testsupport::RecordingSendmail sendmail;
    const struct {
        int exitCode;
        int result;
    } cases[] = {
        {0, OVEX_MAIL_SUCCESS},
        {75, OVEX_MAIL_E_FAILURE},  // EX_TEMPFAIL: not taken, not a success
        {1, OVEX_MAIL_E_FAILURE},
        {67, OVEX_MAIL_E_UNKNOWN_RECIPIENT},
    };
    for (const auto& c : cases) {
        sendmail.Reset();
        sendmail.SetExitCode(c.exitCode);
        EXPECT_EQ(send("Anna", "register@example.com", "s", "body\n"), c.result) << "exit " << c.exitCode;
        EXPECT_TRUE(sendmail.Ran());
        EXPECT_EQ(c.result == OVEX_MAIL_SUCCESS, QByteArray(ovex_mail_last_error_text()).isEmpty());
    }
    sendmail.Reset();
    sendmail.SetExitCode(75);
    send("Anna", "register@example.com", "s", "body\n");
    EXPECT_TRUE(QByteArray(ovex_mail_last_error_text()).contains("75"));
}

// A test never reaches the machine's own sendmail: without a program of its own it has none,
// and a helper that points the layer at its own gives back the one it found.
TEST(MailLayer, AvailableOnlyWithAProgramToRun)
{
    EXPECT_EQ(ovex_mail_is_available(), 0) << "the machine's sendmail reached from a test";
    EXPECT_EQ(send("Anna", "register@example.com", "s", "x"), OVEX_MAIL_E_FAILURE);
    EXPECT_TRUE(QByteArray(ovex_mail_last_error_text()).contains(QFile::encodeName(testsupport::sandboxRoot())))
        << ovex_mail_last_error_text();
    const QByteArray isolated = qgetenv("OVEX_SENDMAIL");
    {
        testsupport::RecordingSendmail sendmail;
        EXPECT_EQ(ovex_mail_is_available(), 1);
        {
            const testsupport::PrivateExim exim;
            EXPECT_EQ(qgetenv("OVEX_SENDMAIL"), QFile::encodeName(exim.Program()));
        }
        EXPECT_EQ(qgetenv("OVEX_SENDMAIL"), QFile::encodeName(sendmail.Program())) << "the one before, not none";
        QFile::setPermissions(sendmail.Program(), QFile::ReadOwner | QFile::WriteOwner);
        EXPECT_EQ(ovex_mail_is_available(), 0) << "not executable";
        qputenv("OVEX_SENDMAIL", (sendmail.Program() + QStringLiteral(".missing")).toLocal8Bit());
        EXPECT_EQ(ovex_mail_is_available(), 0);
        EXPECT_EQ(send("Anna", "register@example.com", "s", "x"), OVEX_MAIL_E_FAILURE);
    }
    EXPECT_EQ(qgetenv("OVEX_SENDMAIL"), isolated);
}
