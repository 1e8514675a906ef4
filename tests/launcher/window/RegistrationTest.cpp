// The registration window's runs: the method table (each run to a real peer: a recording
// sendmail, a PDF printer, a private cupsd's queue) and the backup method, "RegStatus", the
// hex text of the thank-you address, the prefs file, and the internet run end to end against
// the Python registration server over HTTPS.
#include "launcher/registration/RegistrationMethods.h"
#include "launcher/registration/RegistrationStatus.h"
#include "launcher/script/ScriptReader.h"
#include "launcher/window/RegWind.h"
#include "tests/launcher/window/RegWindTestSupport.h"
#include "tests/peers/Peers.h"
#include "tests/peers/PrivateCupsd.h"
#include "tests/support/RecordingSendmail.h"
#include "tests/support/TestEnvironment.h"

#include "regengine/core/Attachment.h"
#include "regengine/core/Clock.h"
#include "regengine/core/Displayer.h"
#include "regengine/core/EngineRegistry.h"
#include "regengine/core/ModalWait.h"
#include "regengine/core/RegFile.h"
#include "regengine/print/PrintMeView.h"
#include "regengine/transport/InetLoader.h"

#include "platform/mail/Mail.h"

#include "platform/ui/Ui.h"

#include <gtest/gtest.h>

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QPrinter>
#include <QTimer>
#include <QJsonArray>
#include <QJsonObject>

#include <cstdlib>

using namespace engine;
using namespace launcher;

namespace {

using regwindtest::runScript;

// The window script most tests start from; its PRNM header is what the prefs test later finds in
// the saved product list as "Ovex Kelvo".
const QString kWind = QStringLiteral(
    ">WIND HOLD 0 0 200 100 0x00020000 Window caption\n"
    ">SETHEADER PRNM Ovex Kelvo\n");
// One page with FNAM and LNAM edits, appended last to every script built here.
const QString kPage = QStringLiteral(">PAGE PG00 0 0 100 100 0 Page\n>EDIT FNAM 0\n>EDIT LNAM 0\n");

// A wall clock stopped at one moment.
class FixedClock final : public Clock {
public:
    // MonotonicMs is always 0 and SleepMs returns at once, so no wait timed by this clock ever
    // sleeps; CurrentTime is the moment the run stamps into "RegStatus".
    explicit FixedClock(qint64 now) : now_(now) {}
    qint64 MonotonicMs() const override { return 0; }
    qint64 CurrentTime() const override { return now_; }
    void SleepMs(qint64) const override {}

private:
    qint64 now_;
};

// Answers each box with one button and keeps what it said.
class Answering final : public platform::MessageSink {
public:
    // Installs itself as the process-wide message sink for its whole lifetime and clears it on
    // destruction, so it must outlive the Register call, and two alive at once would leave no sink
    // after the inner one dies.
    explicit Answering(int answer) : answer_(answer) { platform::setMessageSink(this); }
    ~Answering() override { platform::setMessageSink(nullptr); }
    int messageBox(const QString& text, const QString& caption, unsigned) override
    {
        // Caption and text are joined by '|', so tests compare both in one string, as in
        // "Registration|Your registration form was not printed: ...".
        boxes << caption + u'|' + text;
        return answer_;
    }
    void beep(unsigned) override {}
    QStringList boxes;

private:
    int answer_;
};

// A Displayer that only gathers text: Append adds to `text`, Clear empties it, and the internet
// tests search `text` for the status lines.
class Lines final : public Displayer {
public:
    void Clear() override { text.clear(); }
    void Append(QStringView t) override { text += t; }
    QString text;
};

// The status window as the run sees it.
class RecordingStatus final : public RegistrationStatus {
public:
    // Every opening hands back the same Lines, so all status output of a run lands in one string;
    // `begun` and `ended` let a test check the status window was opened and closed exactly once.
    Displayer* Begin() override
    {
        ++begun;
        return &lines;
    }
    void End() override { ++ended; }
    Lines lines;
    int begun = 0;
    int ended = 0;
};

// 2026-03-07 09:05:30 UTC; the test binary runs with TZ=UTC.
constexpr qint64 kMoment = 1772874330;

// An absent registry value reads as an empty string, so a run that never wrote "RegStatus" fails
// the comparison instead of dereferencing nothing.
QString regStatus()
{
    const std::optional<platform::RegValue> value = EngineRegistryValue(QStringLiteral("RegStatus"));
    return value ? value->text : QString();
}

// One registration per row: the page's ";MTH" picks the run, and the row states the outcome, the
// status letter, how many boxes appear and which transport was touched. From the table, ";WEB"
// succeeds yet records 'F', e-mail records 'E', the mail form 'B', the fax form 'X', and every
// failure 'F'.
TEST(Registration, MethodsByTheirTextWithTheBackupMethod)
{
    // `boxes` is the number of message boxes the run must show; `letter` is what Register returns
    // and what leads "RegStatus".
    struct Case {
        const char* name;
        const char* method;  // the page field ";MTH"
        const char* backup;  // BACKUPREGMETHOD; "" none
        int answer;          // to the backup question
        bool cancelled;
        bool ok;
        char letter;
        int boxes;
        int sendmailExit = 0;     // of the recording sendmail the e-mail run mails through
        bool printed = true;      // the print dialog's answer
        const char* face = "";    // a line of the heading the printed form must carry
        const char* output = "";  // where the form is printed to; "" a PDF file of the test's
    };
    // The refused-mail row has sendmail exit 75 and expects two boxes; the "/dev/full" row prints
    // to a device that cannot take the data, so the print itself fails although the dialog said
    // OK.
    const Case cases[] = {
        {"web registration counts as done", ";WEB", "", platform::id::Yes, false, true, 'F', 0},
        {"modem is not available", ";MDR", "", platform::id::Yes, false, false, 'F', 0},
        {"e-mail mails the record", ";EMR", "", platform::id::Yes, false, true, 'E', 0},
        {"a refused mail is no registration", ";EMR", "", platform::id::Yes, false, false, 'F', 2, 75},
        {"the mail form is printed", ";BRR", "", platform::id::Yes, false, true, 'B', 0, 0, true, "PO Box 1815"},
        {"the fax form is printed", ";FMR", "", platform::id::Yes, false, true, 'X', 0, 0, true, "Fax 555 0100"},
        {"a cancelled print is no registration", ";BRR", "", platform::id::Yes, false, false, 'F', 0, 0, false},
        {"a printer that cannot finish is no registration", ";BRR", "", platform::id::Yes, false, false, 'F', 1, 0,
         true, "", "/dev/full"},
        {"no method is the modem", "", "", platform::id::Yes, false, false, 'F', 0},
        {"lower case is refused, not sent by modem", ";web", "", platform::id::Yes, false, false, 'F', 1},
        {"a misspelling is refused", ";RCP", "", platform::id::Yes, false, false, 'F', 1},
        {"the backup is offered and taken", ";MDR", ";WEB", platform::id::Yes, false, true, 'F', 1},
        {"the backup is offered and declined", ";MDR", ";WEB", platform::id::No, false, false, 'F', 1},
        {"the backup after a failed print", ";FMR", ";EMR", platform::id::Yes, false, true, 'E', 1, 0, false},
        {"no backup question after a cancel", ";FMR", ";WEB", platform::id::Yes, true, false, 'F', 0, 0, false},
        {"no backup question for the same method", ";MDR", ";MDR", platform::id::Yes, false, false, 'F', 0},
    };
    // The default print target; removed before each row so a PDF left by an earlier row cannot
    // satisfy this row's pdftotext check.
    const QString pdf = QDir(testsupport::sandboxRoot()).filePath(QStringLiteral("dispatch.pdf"));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh recorder per row, so Ran() reports only this row's run.
        testsupport::RecordingSendmail sendmail;
        if (c.sendmailExit != 0)
            sendmail.SetExitCode(c.sendmailExit);
        QFile::remove(pdf);
        // The RGFL table's entry 1 becomes the backup question's caption and entry 2 its text; the
        // "%s" and "%n" in it let the check further down prove the text is shown literally.
        QString script =
            QStringLiteral(">STRINGTABLE RGFL ENGL\n1 Not registered\n2 Try the web instead (100%s %n sure)?\n") +
            kWind;
        // With an empty method the field is set to nothing, which the "no method" row expects to
        // behave as the modem run; the MailHeader and FaxHeader lists give the heading lines the
        // printed forms are searched for.
        script += QStringLiteral(
                      ">SETFIELD ;MTH %1\n>SETMAIL MAPI register@example.com\n"
                      ">LIST MailHeader\nPO Box 1815\n>\n>LIST FaxHeader\nFax 555 0100\n>\n")
                      .arg(QString::fromUtf8(c.method));
        if (*c.backup)
            script += QStringLiteral(">BACKUPREGMETHOD %1\n").arg(QString::fromUtf8(c.backup));
        auto reader = runScript(script + kPage);
        RegWind* window = reader->GetWindow();
        ASSERT_NE(window, nullptr);
        // chooseFile records a failure if called at all, so an e-mail row passes only when the
        // record goes out through sendmail rather than being saved to a file.
        EmailRunHooks mail;
        mail.mailLibrary = {QStringLiteral(OVEX_MAIL_LIBRARY_DIR "/" OVEX_MAIL_LIBRARY_NAME)};
        mail.chooseFile = [](const QString&) {
            ADD_FAILURE() << "the mail went by sendmail, no file is saved";
            return QString();
        };
        window->GetRegistration().SetEmailHooks(mail);
        // The setup callback stands in for the print dialog: it sends output to a PDF (or to the
        // row's `output`) and its return value is the dialog's OK or cancel.
        CPrintMeView view;
        view.SetPrintSetup([&](QPrinter& printer, QWidget*) {
            printer.setOutputFormat(QPrinter::PdfFormat);
            printer.setOutputFileName(*c.output ? QString::fromUtf8(c.output) : pdf);
            return c.printed;
        });
        window->GetRegistration().SetPrintView(&view);
        // The sink's single answer is what the backup question gets; rows without that question
        // never read it.
        Answering sink(c.answer);
        FixedClock clock(kMoment);
        window->GetRegistration().SetClock(&clock);
        // The cancel flag is global; it is set only to model the user cancelling and is cleared
        // straight after Register so the following rows and tests start uncancelled.
        SetCancelFlag(c.cancelled ? 1 : 0);
        QChar letter;
        EXPECT_EQ(window->GetRegistration().Register(QString(), letter), c.ok);
        SetCancelFlag(0);
        EXPECT_EQ(letter, QChar(c.letter));
        EXPECT_EQ(sink.boxes.size(), c.boxes) << sink.boxes.join("\n").toStdString();
        // Three kinds of single box: the backup question (any row with a backup), the print error
        // (the "/dev/full" row), and otherwise a refusal that must quote the method text, as
        // ";web" and ";RCP" do.
        if (*c.backup && c.boxes == 1) {
            // A table's text is shown as it is, never used as a format.
            EXPECT_EQ(sink.boxes.value(0), "Not registered|Try the web instead (100%s %n sure)?");
        } else if (c.boxes == 1 && *c.output) {
            EXPECT_TRUE(sink.boxes.value(0).contains("was not printed: The form could not be written to /dev/full"))
                << sink.boxes.value(0).toStdString();
        } else if (c.boxes == 1) {
            EXPECT_TRUE(sink.boxes.value(0).contains(QString::fromUtf8(c.method))) << sink.boxes.value(0).toStdString();
        }
        // The status is written on success and on failure alike: the row's letter, a space, and
        // the fixed moment as ten digits.
        EXPECT_EQ(regStatus(), QStringLiteral("%1 2603070905").arg(QChar(c.letter)));
        // Only the chosen run's transport was used.
        const bool mailed = c.letter == 'E' || (c.sendmailExit != 0);
        EXPECT_EQ(sendmail.Ran(), mailed);
        if (c.letter == 'E') {
            EXPECT_TRUE(sendmail.Message().contains(">BeginFields\n")) << sendmail.Message().toStdString();
        }
        // Only rows with a heading line print to the default PDF; "pdftotext -layout pdf -" writes
        // the PDF's text to standard output, where the heading is searched for.
        if (*c.face) {
            const auto text = testsupport::runProgram(QStringLiteral("pdftotext"),
                                                      {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
            EXPECT_TRUE(QString::fromUtf8(text.out).contains(QString::fromUtf8(c.face))) << text.out.toStdString();
        }
    }
}

// The queue chosen in the print dialog is gone by the time the form is handed over (a
// private cupsd's, removed after the dialog's OK): the printed run fails as one whose printer
// cannot be opened does, with the box that says why, and "RegStatus" records the failure.
TEST(Registration, APrintedRunWhoseQueueWentAwayFails)
{
    // A cupsd of the test's own with one queue, so the job's fate can be read from its job list.
    testpeers::PrivateCupsd cupsd;
    ASSERT_TRUE(cupsd.started());
    ASSERT_TRUE(cupsd.addQueue(QStringLiteral("office")));
    auto reader = runScript(kWind + QStringLiteral(">SETFIELD ;MTH ;BRR\n") + kPage);
    RegWind* window = reader->GetWindow();
    ASSERT_NE(window, nullptr);
    CPrintMeView view;
    // The callback picks "office" and then deletes that queue before returning OK, so the queue is
    // gone between the dialog and the hand-over of the job.
    view.SetPrintSetup([&](QPrinter& printer, QWidget*) {
        printer.setPrinterName(QStringLiteral("office"));
        EXPECT_EQ(printer.printerName(), QStringLiteral("office"));
        EXPECT_TRUE(cupsd.remove(QStringLiteral("office")));
        return true;
    });
    window->GetRegistration().SetPrintView(&view);
    Answering sink(platform::id::Ok);
    FixedClock clock(kMoment);
    window->GetRegistration().SetClock(&clock);
    QChar letter;
    EXPECT_FALSE(window->GetRegistration().Register(QString(), letter));
    EXPECT_EQ(letter, u'F');
    // Exactly one box, worded in full, then a failed "RegStatus" and an empty job list show that
    // nothing reached the print system.
    ASSERT_EQ(sink.boxes.size(), 1);
    EXPECT_EQ(sink.boxes[0],
              "Registration|Your registration form was not printed: The print queue \"office\" did "
              "not take the job: the print system has no such queue. Please check the printer and try "
              "again, or choose a different registration method.");
    EXPECT_EQ(regStatus(), "F 2603070905");
    EXPECT_TRUE(cupsd.jobs().isEmpty());
}

TEST(Registration, RegStatusIsTheLetterAndTwoDigitsOfEachPart)
{
    // Letter, a space, then two digits each of year, month, day, hour and minute. The third case's
    // time ends at second 59 and still shows minute 59: seconds are dropped, never rounded.
    EXPECT_EQ(RegStatusText(u'E', kMoment), "E 2603070905");
    // 2009-01-02 03:04 UTC: every part below ten keeps its leading zero.
    EXPECT_EQ(RegStatusText(u'R', 1230865440), "R 0901020304");
    EXPECT_EQ(RegStatusText(u'N', 946684799), "N 9912312359");
}

TEST(Registration, EncodeFieldsHexVectors)
{
    // Two Latin-1 fields for the plain vectors, plus fields whose characters fall outside Latin-1,
    // to exercise the "?" substitution and surrogate pairs.
    FieldList page;
    page.SetField(FourCC("FNAM"), "Ab");
    page.SetField(FourCC("LNAM"), "Zy");
    page.SetField(FourCC("CJKN"), QStringLiteral("\u674E\u96F7"));
    page.SetField(FourCC("EMOJ"), QStringLiteral("\U0001F600\u00E9"));
    // Eighteen characters long, so 18 is the largest count accepted and 19 gives an empty result.
    const QString key = QStringLiteral("qmvotrazelpinkuwsb");
    struct Case {
        const char* name;
        int count;
        const char* codes;
        const char* expected;
    };
    // A result is two lowercase hex digits per character for `count` characters, then four
    // uppercase digits of the weighted sum; a zero count, a code shorter than four letters or a
    // count beyond the key gives "". In the second row FNAM and LNAM join as "AbZy": 'Z'^'v' 2c,
    // 'y'^'o' 16, and 65 + 2*98 + 3*90 + 4*121 = 0x3F7. In the last row 'é' stays 0xE9: ^'m' 84,
    // and 63 + 2*233 + 3*32 = 0x271.
    const Case cases[] = {
        // 'A'^'q' 30, 'b'^'m' 0f, blanks ^ 'v' 56 and ^ 'o' 4f; 65 + 2*98 + 3*32 + 4*32 = 0x1E5.
        {"one code, padded with blanks", 4, "FNAM", "300f564f01E5"},
        {"two codes in order, an absent one adds nothing", 4, "FNAM XTRA LNAM", "300f2c1603F7"},
        {"the whole key", 18, "FNAM", "300f564f5452415a454c50494e4b555753421605"},
        {"a count of 0", 0, "FNAM", ""},
        {"codes shorter than a code", 2, "FNA", ""},
        {"more than the key", 19, "FNAM", ""},
        // Two digits a character: one past U+00FF goes as "?" (0x3F), a pair outside the BMP
        // is one character. '?'^'q' 4e, '?'^'m' 52; 63 + 2*63 + 3*32 + 4*32 = 0x19D.
        {"a CJK name", 4, "CJKN", "4e52564f019D"},
        {"an emoji and a Latin-1 letter", 3, "EMOJ", "4e84560271"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(RegistrationMethods::EncodeFieldsHex(c.count, QString::fromUtf8(c.codes), key, page),
                  QString::fromUtf8(c.expected));
    }
}

// A file saved before the window exists must appear both in the initial values and in the FNAM
// edit; after a run the saved file keeps that value and adds the new LNAM and the product list.
TEST(Registration, PrefsAreReadAtConstructionAndSavedAfterARun)
{
    {
        RegFile earlier;
        earlier.GetFieldList().SetField(FourCC("FNAM"), "Kept from before");
        ASSERT_TRUE(earlier.Save());
    }
    // The "itcd" header given here is what the saved product list holds as "rgit".
    auto reader = runScript(kWind + QStringLiteral(">SETFIELD ;MTH ;WEB\n>SETHEADER itcd K\n") + kPage);
    RegWind* window = reader->GetWindow();
    EXPECT_EQ(window->GetList(RegWind::InitialValues)->GetField(FourCC("FNAM")), "Kept from before");
    EXPECT_EQ(regwindtest::editOf(*window, "FNAM")->text(), "Kept from before");
    regwindtest::editOf(*window, "LNAM")->setText("Nowak");
    window->CollectPageFields(false);
    window->GetList(RegWind::InitialValues)->SetField(FourCC("LNAM"), "Nowak");

    QChar letter;
    ASSERT_TRUE(window->GetRegistration().Register(QString(), letter));
    // OnRegistered and then SavePrefs follow a successful Register; the file read back below is
    // what that sequence wrote.
    window->GetRegistration().OnRegistered();
    window->GetRegistration().SavePrefs();

    RegFile saved;
    saved.ReadExistingFields();
    EXPECT_EQ(saved.GetFieldList().GetField(FourCC("FNAM")), "Kept from before");
    EXPECT_EQ(saved.GetFieldList().GetField(FourCC("LNAM")), "Nowak");
    FieldList* product = saved.GetProductList(FourCC("OVEX"), FourCC("OVX1"));
    ASSERT_NE(product, nullptr);
    EXPECT_EQ(product->GetField(FourCC("PRNM")), "Ovex Kelvo");
    EXPECT_EQ(product->GetField(FourCC("rgit")), "K");
}

TEST(Registration, KeepPrefsReadsAndWritesNoPrefsFile)
{
    // The same window flags with 0x00000200 added: with them the window has no prefs file at all.
    auto reader = runScript(QStringLiteral(">WIND HOLD 0 0 200 100 0x00020200 Window caption\n") + kPage);
    EXPECT_EQ(reader->GetWindow()->GetPrefsFile(), nullptr);
}

TEST(Registration, EnableConstraintByItsExactName)
{
    // EnableConstraint toggles the constraint's Required flag and reports whether a constraint of
    // that name exists; the name must match exactly, so "phone" is not found.
    auto reader = runScript(kWind + QStringLiteral(">CONSTRAINT Phone 0 0 20\n") + kPage);
    RegWind* window = reader->GetWindow();
    Constraint* phone = Constraint::Find("Phone");
    ASSERT_NE(phone, nullptr);
    EXPECT_TRUE(window->EnableConstraint("Phone", true));
    EXPECT_TRUE(phone->GetFlags() & ConstraintFlag::Required);
    EXPECT_TRUE(window->EnableConstraint("Phone", false));
    EXPECT_FALSE(phone->GetFlags() & ConstraintFlag::Required);
    EXPECT_FALSE(window->EnableConstraint("phone", true));
}

// The whole internet run through the window against the local server.
class InternetRun : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Clearing the proxy variables makes the loader connect straight to the local servers, and
        // OVEX_CA_FILE points at the test CA so HTTPS to localhost verifies.
        for (const char* name : {"http_proxy", "https_proxy", "HTTPS_PROXY", "all_proxy", "ALL_PROXY", "OVEX_CA_FILE"})
            ::unsetenv(name);
        dir_ = testsupport::sandboxRoot() + "/registration";
        certs_ = testpeers::makeCertificates(dir_);
        ::setenv("OVEX_CA_FILE", certs_.caFile.toUtf8().constData(), 1);
        ASSERT_TRUE(loader_.Load());
    }
    // The cancel test leaves the global flag at 1, so every test clears it here.
    void TearDown() override { SetCancelFlag(0); }

    // Registers by internet with the server's `methods`; the record goes where the script's
    // redirect document says.
    std::unique_ptr<ScriptReader> Run(const QJsonObject& methods, bool& ok, QChar& letter)
    {
        // The HTTPS server answers the registration calls, with `methods` overriding its replies;
        // the plain server serves only the redirect document, whose body is the HTTPS address and
        // which a "delay" of 60 keeps from answering while the cancel happens.
        secure_ = std::make_unique<testpeers::RegistrationServer>(dir_, methods, &certs_);
        const QString target = "https://localhost:" + QString::number(secure_->port()) + "/veldora/reg";
        QJsonObject redirect{{"body", target}};
        if (cancelDuringRedirect_)
            redirect.insert("delay", 60);
        plain_ = std::make_unique<testpeers::RegistrationServer>(
            dir_, QJsonObject{{"documents", QJsonObject{{"/reg.rpc", redirect}}}});
        EXPECT_TRUE(secure_->started() && plain_->started());
        // FNAM carries a non-ASCII letter and _PIN a value that must never be sent; GENUNIQUEREGID
        // names the count and codes the thank-you hex text is built from.
        const QString script =
            kWind +
            QStringLiteral(
                ">SETFIELD ;MTH ;RPC\n>SETFIELD FNAM Zoë\n>SETFIELD _PIN 1234\n"
                ">SETHEADER itcd K\n>RPCREDIRECTLOC http://127.0.0.1:%1/reg.rpc\n"
                ">GENUNIQUEREGID 4 FNAM\n"
                ">LIST thankyouURLs\n%2\n")
                .arg(plain_->port())
                .arg(thankYou_.isEmpty() ? QStringLiteral("https://www.ovex.example/thanks?id=%u&n=<FNAM>")
                                         : thankYou_.arg(plain_->port())) +
            kPage;
        auto reader = runScript(script);
        RegWind* window = reader->GetWindow();
        RegistrationEndpoints endpoints;
        // Both built-in endpoints name port 1, so a successful run shows the script's redirect
        // location was the one used.
        endpoints.redirectUrl = "http://127.0.0.1:1/none.rpc";
        endpoints.fallbackUrl = "https://localhost:1/xmlrpc";
        window->GetRegistration().SetInternet(&loader_, endpoints);
        window->GetRegistration().SetStatus(&status_);
        FixedClock clock(kMoment);
        window->GetRegistration().SetClock(&clock);
        // LNAM is private and given a value, so the record checks can prove it never leaves; the
        // "sysinfo" value is what the third call uploads.
        window->MarkPrivateField(FourCC("LNAM"), true);
        window->SetFieldByKind(u'U', FourCC("LNAM"), "Private");
        window->SetMapValue("sysinfo", "CPU: 8 cores");
        // The user cancels once the redirect document has been asked for, while its answer
        // is still to come.
        QTimer cancel;
        // Every 10 ms the plain server's log is checked, and the flag is set once a GET has
        // arrived, which is after the redirect was asked for but before its delayed answer; the
        // timer fires only because Register processes events while it waits.
        QObject::connect(&cancel, &QTimer::timeout, [this] {
            for (const auto& entry : plain_->received()) {
                if (entry.toObject().value("verb") == QLatin1String("GET"))
                    SetCancelFlag(1);
            }
        });
        if (cancelDuringRedirect_)
            cancel.start(10);
        ok = window->GetRegistration().Register(QString(), letter);
        cancel.stop();
        // The clock is a local that dies on return while the window lives on in the returned
        // reader, so the registration must not keep pointing at it.
        window->GetRegistration().SetClock(nullptr);
        return reader;
    }

    // `certs_` must outlive both servers, which are given its address.
    QString dir_;
    testpeers::Certificates certs_;
    InetLoader loader_{{QStringLiteral(OVEX_INET_LIBRARY_DIR "/" OVEX_INET_LIBRARY_NAME)}};
    std::unique_ptr<testpeers::RegistrationServer> secure_;
    std::unique_ptr<testpeers::RegistrationServer> plain_;
    RecordingStatus status_;
    // Collects the addresses the run opens; the thank-you checks read its `opened` list.
    regwindtest::RecordingOpener opener_;
    bool cancelDuringRedirect_ = false;
    // The thank-you address, "%1" the plain server's port; empty: an https one.
    QString thankYou_;
};

// A successful run makes exactly three POSTs in order: the token request for the product code, the
// record with the product code, and the upload keyed by the token.
TEST_F(InternetRun, TheRecordTheTokenAndTheUploadReachTheServer)
{
    bool ok = false;
    QChar letter;
    auto reader = Run({}, ok, letter);
    RegWind* window = reader->GetWindow();
    ASSERT_TRUE(ok) << status_.lines.text.toStdString();
    EXPECT_EQ(letter, u'R');
    EXPECT_EQ(regStatus(), "R 2603070905");
    EXPECT_EQ(status_.begun, 1);
    EXPECT_EQ(status_.ended, 1);
    EXPECT_TRUE(window->isEnabled());
    EXPECT_TRUE(
        status_.lines.text.contains("Sending your information.\r\nReceiving information.\r\n"
                                    "Registration sent...closing connection.\r\n\r\n"))
        << status_.lines.text.toStdString();

    QJsonArray posts;
    for (const auto& entry : secure_->received()) {
        if (entry.toObject().value("verb") == QLatin1String("POST"))
            posts.append(entry);
    }
    ASSERT_EQ(posts.size(), 3);
    EXPECT_EQ(posts[0].toObject().value("method").toString(), "generateRegToken");
    EXPECT_EQ(posts[0].toObject().value("params").toArray(), QJsonArray{"OVX1"});
    const QJsonArray sent = posts[1].toObject().value("params").toArray();
    ASSERT_EQ(sent.size(), 2);
    EXPECT_EQ(sent[0].toObject().value("text").toString(), "OVX1");
    const QString record = sent[1].toObject().value("text").toString();
    // The record is the window's field text without private fields, followed by the token the
    // server handed out as a URID field.
    EXPECT_EQ(record, window->FieldsText(u'\t', RegWind::kLeaveOutPrivate) + "URID:tok-1\t");
    EXPECT_TRUE(record.contains(QStringLiteral("FNAM:Zoë\t")));
    EXPECT_TRUE(record.contains("PROD:OVX1\t"));
    EXPECT_FALSE(record.contains("LNAM")) << "a private code left the machine";
    EXPECT_FALSE(record.contains("_PIN"));
    const QJsonArray upload = posts[2].toObject().value("params").toArray();
    ASSERT_EQ(upload.size(), 4);
    EXPECT_EQ(upload[1].toObject().value("text").toString(), "tok-1");
    EXPECT_EQ(upload[2].toString(), "sysinfo");
    EXPECT_EQ(upload[3].toObject().value("text").toString(), "CPU: 8 cores");

    // The thank-you page: the hex text at "%u" (with the character after it), tags encoded.
    ASSERT_EQ(opener_.opened.size(), 1);
    // The same count, codes and key as the script's GENUNIQUEREGID line, applied to the page
    // fields, so it must match what the run put at "%u".
    const QString hex =
        RegistrationMethods::EncodeFieldsHex(4, "FNAM", "qmvotrazelpinkuwsb", *window->GetList(RegWind::PageFields));
    // "<FNAM>" is replaced by the field as percent-encoded UTF-8, 'ë' becoming "%C3%AB".
    EXPECT_EQ(opener_.opened[0].toString(QUrl::FullyEncoded),
              "https://www.ovex.example/thanks?id=" + hex + "n=Zo%C3%AB");
}

TEST_F(InternetRun, AFaultFailsTheRunAndOffersNoSuccess)
{
    bool ok = true;
    QChar letter;
    // The server answers sendRegistration with an error reply of code 7; the run still closes the
    // status window, records 'F', re-enables the window and opens no thank-you page.
    auto reader = Run(QJsonObject{{"sendRegistration", QJsonObject{{"fault", QJsonArray{7, "Closed"}}}}}, ok, letter);
    EXPECT_FALSE(ok);
    EXPECT_EQ(letter, u'F');
    EXPECT_EQ(regStatus(), "F 2603070905");
    EXPECT_EQ(status_.ended, 1);
    EXPECT_TRUE(reader->GetWindow()->isEnabled());
    EXPECT_TRUE(opener_.opened.isEmpty());
}

// The thank-you address carries the record (hex at "%u", tags) only over https; a plain-http
// one opens without it.
TEST_F(InternetRun, TheThankYouPageGetsTheRecordOnlyOverHttps)
{
    // Over plain HTTP "%u" and its following '&' still vanish, but every tag becomes empty, which
    // leaves "id=n=&p=".
    thankYou_ = QStringLiteral("http://127.0.0.1:%1/thanks?id=%u&n=<FNAM>&p=<PROD>");
    bool ok = false;
    QChar letter;
    auto reader = Run({}, ok, letter);
    ASSERT_TRUE(ok);
    ASSERT_EQ(opener_.opened.size(), 1);
    EXPECT_EQ(opener_.opened[0].toString(QUrl::FullyEncoded),
              QStringLiteral("http://127.0.0.1:%1/thanks?id=n=&p=").arg(plain_->port()));
}

// A thank-you address longer than the script's line is cut between whole characters, although
// Qt 6.4's grapheme finder reports boundaries inside the emoji after Thai letters.
TEST_F(InternetRun, ALongThankYouAddressKeepsWholeCharacters)
{
    // The start is 36 UTF-16 units, so 999 − 36 = 963 units remain: 481 whole emoji take 962, and
    // the 999th unit would be half of a pair. The opened address therefore ends after 481 emoji,
    // and the "&port=" tail is cut off too.
    const QString start = QStringLiteral("https://www.ovex.example/thanks?n=\u0E01\u0E02");
    const QString emoji = QStringLiteral("\U0001F600");
    const qsizetype lineLimit = 999;
    ASSERT_EQ((lineLimit - start.size()) % 2, 1) << "the cut must fall inside a pair";
    thankYou_ = start + emoji.repeated(600) + QStringLiteral("&port=%1");
    bool ok = false;
    QChar letter;
    auto reader = Run({}, ok, letter);
    ASSERT_TRUE(ok);
    ASSERT_EQ(opener_.opened.size(), 1);
    EXPECT_EQ(opener_.opened[0], QUrl(start + emoji.repeated(int((lineLimit - start.size()) / 2))));
}

// A cancel while the redirect document is on its way: no error text, nothing sent, and the
// run ends as cancelled.
TEST_F(InternetRun, ACancelDuringTheRedirectFetchShowsNoErrorText)
{
    // The redirect answer is held back by the delay, so the cancel arrives while the plain server
    // is still waiting to reply; the HTTPS server's empty log shows the run stopped before the
    // first call.
    cancelDuringRedirect_ = true;
    bool ok = true;
    QChar letter;
    auto reader = Run({}, ok, letter);
    EXPECT_FALSE(ok);
    EXPECT_EQ(CancelFlag(), 1) << "the cancel is kept for the caller: no backup method is offered";
    EXPECT_EQ(letter, u'F');
    EXPECT_EQ(regStatus(), "F 2603070905");
    EXPECT_FALSE(status_.lines.text.contains("Unable")) << status_.lines.text.toStdString();
    EXPECT_FALSE(status_.lines.text.contains("Bad URL")) << status_.lines.text.toStdString();
    EXPECT_EQ(status_.ended, 1);
    EXPECT_TRUE(reader->GetWindow()->isEnabled());
    EXPECT_TRUE(secure_->received().isEmpty()) << "nothing reached the server";
    EXPECT_TRUE(opener_.opened.isEmpty());
}

}  // namespace
