/*
 * Checks how the mailer hands a registration message to the sendmail program and what it tells the
 * user on the way. A RecordingSendmail captures the argument list, the message text and the exit
 * code the mailer sees, and watch routes the mailer's notice and modality callbacks into a
 * Recorded. A test sets the addresses and body, calls Send, and then compares the captured message
 * and the recorded callbacks. The cases cover a plain send, silent refusals when a text or the
 * mail program is missing, a reported failure on a nonzero exit, and the 255-unit cut on the name,
 * recipient and subject, read back by a strict parser and by GMime.
 */
#include "regengine/transport/MAPIMailer.h"

#include "platform/mail/Mail.h"

#include "tests/support/GMimeReader.h"
#include "tests/support/RecordingSendmail.h"

#include <gtest/gtest.h>

using namespace engine;

namespace {

// Joins the two macros by string-literal concatenation at compile time into a single-element list
// holding the mail library's path.
QStringList buildLibrary()
{
    return {QStringLiteral(OVEX_MAIL_LIBRARY_DIR "/" OVEX_MAIL_LIBRARY_NAME)};
}

// Keeps the callback output in call order, so a send that disables and then re-enables windows
// leaves true followed by false in modality.
struct Recorded {
    QStringList notices;
    QList<bool> modality;
};

void watch(MAPIMailer& mailer, Recorded& recorded)
{
    // Both lambdas capture recorded by reference, so it must outlive every Send on this mailer;
    // each test declares the two in the same scope.
    mailer.SetNotice([&](const QString& text) { recorded.notices.append(text); });
    mailer.SetModality([&](bool sending) { recorded.modality.append(sending); });
}

}  // namespace

TEST(MAPIMailer, SendsThroughTheMailLibrary)
{
    testsupport::RecordingSendmail sendmail;
    MAPIMailer mailer(buildLibrary());
    Recorded recorded;
    watch(mailer, recorded);
    ASSERT_TRUE(mailer.IsMailAvailable());
    mailer.SetAddresses(QStringLiteral("Anna"), QStringLiteral("register@example.com"),
                        QStringLiteral("Anna OVEX Registration"));
    // The body starts with a newline, so the captured message ends with the header's line end, the
    // blank line that closes the headers, and then this body byte for byte.
    mailer.SetBody(QByteArray("\n>BeginFields\nLNAM:Anna\n>EndFields\n"));
    EXPECT_TRUE(mailer.Send());
    // Argv holds one argument per line: "-oi" keeps a line holding only a dot from ending the
    // message, and "--" ends the options so the recipient cannot be taken for one.
    EXPECT_EQ(sendmail.Argv(), "-oi\n--\nregister@example.com\n");
    EXPECT_TRUE(sendmail.Message().endsWith("\n\n\n>BeginFields\nLNAM:Anna\n>EndFields\n"));
    EXPECT_EQ(recorded.modality, (QList<bool>{true, false})) << "windows disabled during the send, then enabled";
    EXPECT_TRUE(recorded.notices.isEmpty());
}

TEST(MAPIMailer, MissingTextsOrMailReturnFalseSilently)
{
    testsupport::RecordingSendmail sendmail;
    {
        MAPIMailer mailer(buildLibrary());
        Recorded recorded;
        watch(mailer, recorded);
        // The subject is empty and no body is set, so Send refuses before windows are disabled or
        // the program runs, and no callback fires at all.
        mailer.SetAddresses(QStringLiteral("Anna"), QStringLiteral("register@example.com"), QString());
        EXPECT_FALSE(mailer.Send());
        EXPECT_FALSE(sendmail.Ran());
        EXPECT_TRUE(recorded.notices.isEmpty());
        EXPECT_TRUE(recorded.modality.isEmpty());
    }
    // A sendmail path that does not exist makes IsMailAvailable false, and Send then fails without
    // telling the user anything.
    qputenv("OVEX_SENDMAIL", "/nonexistent/sendmail");
    MAPIMailer mailer(buildLibrary());
    Recorded recorded;
    watch(mailer, recorded);
    EXPECT_FALSE(mailer.IsMailAvailable());
    mailer.SetAddresses(QStringLiteral("Anna"), QStringLiteral("register@example.com"), QStringLiteral("s"));
    EXPECT_FALSE(mailer.Send());
    EXPECT_TRUE(recorded.notices.isEmpty());
}

TEST(MAPIMailer, AFailedSendIsReported)
{
    testsupport::RecordingSendmail sendmail;
    // Both nonzero exit codes give the same single notice; Reset clears what the previous
    // iteration captured.
    for (int exitCode : {1, 75}) {
        sendmail.Reset();
        sendmail.SetExitCode(exitCode);
        MAPIMailer mailer(buildLibrary());
        Recorded recorded;
        watch(mailer, recorded);
        mailer.SetAddresses(QStringLiteral("Anna"), QStringLiteral("register@example.com"), QStringLiteral("s"));
        mailer.SetBody("x");
        EXPECT_FALSE(mailer.Send()) << exitCode;
        EXPECT_EQ(recorded.notices, QStringList{QStringLiteral("Send Mail failed to send message.")});
        EXPECT_EQ(recorded.modality, (QList<bool>{true, false}));
    }
}

TEST(MAPIMailer, TextsAreCutAt255Characters)
{
    MAPIMailer mailer(buildLibrary());
    // Every text is 300 units long, so all three are cut to the limit, the recipient included.
    mailer.SetAddresses(QString(300, QLatin1Char('f')), QString(300, QLatin1Char('t')), QString(300, QLatin1Char('s')));
    EXPECT_EQ(mailer.GetFrom().size(), 255);
    EXPECT_EQ(mailer.GetTo().size(), 255);
    EXPECT_EQ(mailer.GetSubject().size(), 255);
}

// The owner's name and the subject reach the mail whole, as both a strict reader and GMime
// read them back: the cut to 255 UTF-16 units goes between characters, never inside a
// surrogate pair or between a letter and its combining mark, and no character is lost on
// its way into the header's encoded words.
TEST(MAPIMailer, TheNameAndSubjectComeBackWholeCharacters)
{
    testsupport::RecordingSendmail sendmail;
    // A code point outside the BMP, which takes two UTF-16 units.
    const QString grinning = QStringLiteral("\U0001F600");
    // A letter followed by a combining acute accent: one character made of two units.
    const QString accented = QStringLiteral("e\u0301");
    // Worked cuts: 200 emoji are 400 units, and 127 whole pairs take 254, dropping the odd unit; 2
    // letters plus 126 emoji are 254 units, and one more would make 256; 1 + 63 four-unit flags
    // are 253 units, and 64 would make 257; "e" with 255 marks is a single 256-unit cluster, so it
    // is cut to 255 units at a code point.
    const struct Case {
        const char* name;
        QString typed;
        QString sent;
    } cases[] = {
        {"300 ASCII letters are cut to 255", QString(300, u'a'), QString(255, u'a')},
        {"200 letters outside the BMP keep whole pairs", grinning.repeated(200), grinning.repeated(127)},
        {"a letter keeps its combining mark", accented.repeated(150), accented.repeated(127)},
        // Qt 6.4's grapheme finder reports boundaries inside the pairs after these letters.
        {"two Devanagari letters and 200 emoji", QStringLiteral("\u0915\u0916") + grinning.repeated(200),
         QStringLiteral("\u0915\u0916") + grinning.repeated(126)},
        {"two Thai letters and 200 mathematical letters",
         QStringLiteral("\u0E01\u0E02") + QStringLiteral("\U0001D400").repeated(200),
         QStringLiteral("\u0E01\u0E02") + QStringLiteral("\U0001D400").repeated(126)},
        // ... and between the two letters of a flag, or an emoji and its skin tone.
        {"a Devanagari letter and 100 flags keeps whole flags",
         QStringLiteral("\u0915") + QStringLiteral("\U0001F1E9\U0001F1EA").repeated(100),
         QStringLiteral("\u0915") + QStringLiteral("\U0001F1E9\U0001F1EA").repeated(63)},
        {"a Thai letter and 100 thumbs keep their skin tones",
         QStringLiteral("\u0E01") + QStringLiteral("\U0001F44D\U0001F3FD").repeated(100),
         QStringLiteral("\u0E01") + QStringLiteral("\U0001F44D\U0001F3FD").repeated(63)},
        // A name one cluster longer than the limit is cut at a code point, never to nothing:
        // an empty name or subject would refuse the registration.
        {"a letter with 255 combining accents", u'e' + QString(255, QChar(0x0301)), u'e' + QString(254, QChar(0x0301))},
        {"a zero-width no-break space stays", QStringLiteral("a\uFEFFb"), QStringLiteral("a\uFEFFb")},
        {"a zero-width no-break space first", QStringLiteral("\uFEFFZoë"), QStringLiteral("\uFEFFZoë")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        sendmail.Reset();
        MAPIMailer mailer(buildLibrary());
        // The same text goes in as both name and subject, so both header paths are checked against
        // the same expected cut.
        mailer.SetAddresses(c.typed, QStringLiteral("register@example.com"), c.typed);
        EXPECT_EQ(mailer.GetFrom(), c.sent);
        EXPECT_EQ(mailer.GetSubject(), c.sent);
        mailer.SetBody("x\n");
        ASSERT_TRUE(mailer.Send());
        QString defect;
        // Read parses the message strictly; on a defect it returns an empty object and describes
        // the defect in defect.
        const QJsonObject read = sendmail.Read(&defect);
        ASSERT_FALSE(read.isEmpty()) << defect.toStdString() << "\n" << sendmail.Message().toStdString();
        EXPECT_EQ(read.value("from_name_rfc2047").toString(), c.sent) << sendmail.Message().toStdString();
        EXPECT_EQ(read.value("subject").toString(), c.sent);
        // GMime parses the message a second time, independently, and must decode the same display
        // name and subject.
        const testsupport::GMimeRead gmime = testsupport::readByGMime(sendmail.Message());
        ASSERT_TRUE(gmime.parsed);
        EXPECT_EQ(gmime.displayName, c.sent);
        EXPECT_EQ(gmime.subject, c.sent);
    }
}
