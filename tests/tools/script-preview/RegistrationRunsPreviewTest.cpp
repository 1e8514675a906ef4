// The registration runs through script-preview as a process, each to a real peer: the mail
// run to a recording sendmail, the printed run into a PDF read back by poppler and
// zxing-cpp and to the queues of a private cupsd, the internet run to the Python
// registration server over verified HTTPS.
#include "PreviewTestSupport.h"

#include "tests/peers/Peers.h"
#include "tests/peers/PrivateCupsd.h"
#include "tests/support/RecordingSendmail.h"
#include "tests/support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonObject>

#include <algorithm>

namespace {

// The full source-tree path of a script in the script-preview fixture folder; the name is read as
// Latin-1.
QString fixture(const char* name)
{
    return testsupport::sourceDir() + QStringLiteral("/tests/tools/script-preview/fixtures/") +
           QString::fromLatin1(name);
}

// env is taken by value, so inserting offscreen does not change the caller's copy. runProgram
// merges it over the process environment, so the sandbox's OVEX_REGISTRY_DIR and the other sandbox
// settings still reach script-preview.
testsupport::RunResult preview(const QStringList& args, QProcessEnvironment env = {})
{
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    return testsupport::runProgram(testsupport::binaryDir() + QStringLiteral("/tools/script-preview/script-preview"),
                                   args, env);
}

// The field values typed before the click. Every record check below looks for FNAM:Zoe and
// LNAM:Quist.
const QStringList kTyped = {QStringLiteral("--set"), QStringLiteral("FNAM=Zoe"), QStringLiteral("--set"),
                            QStringLiteral("LNAM=Quist")};

TEST(RegistrationRunsPreview, ClickingRegisterMailsTheRecordThroughTheNamedSendmail)
{
    testsupport::RecordingSendmail sendmail;
    QProcessEnvironment env;
    // Replaces the sandbox's OVEX_SENDMAIL, which isolateEnvironment points at a path with no
    // program, with the recording program.
    env.insert(QStringLiteral("OVEX_SENDMAIL"), sendmail.Program());
    const auto r = preview(QStringList{fixture("email-registration.txt")} + kTyped +
                               QStringList{QStringLiteral("--click"), QStringLiteral("REGB"), QStringLiteral("--tree"),
                                           QStringLiteral("--fields")},
                           env);
    ASSERT_FALSE(r.crashed) << r.err.constData();
    // Ran is asserted first, so a run that never reached sendmail fails here with both outputs
    // printed, rather than as a mismatch of empty recordings.
    ASSERT_TRUE(sendmail.Ran()) << r.out.constData() << r.err.constData();
    // Argv holds one argument per line: -oi keeps a line holding only a dot from ending the
    // message, -- ends the options, and the script's address follows.
    EXPECT_EQ(sendmail.Argv(), "-oi\n--\nregister@ovex.example\n");
    const QByteArray message = sendmail.Message();
    // The body starts after the first blank line, that is, after the headers. With no blank line,
    // indexOf gives -1 and mid(1) keeps nearly the whole message, so the checks below still run on
    // it.
    const QByteArray body = message.mid(message.indexOf("\n\n") + 2);
    EXPECT_TRUE(body.contains(">BeginFields\n")) << message.constData();
    EXPECT_TRUE(body.contains(QStringLiteral("FNAM:Zoe\n").toUtf8()));
    EXPECT_TRUE(body.contains("LNAM:Quist\n"));
    EXPECT_TRUE(body.contains("PROD:OVX1\n"));
    // The record closes the body, so nothing follows >EndFields.
    EXPECT_TRUE(body.endsWith(">EndFields\n"));
    EXPECT_TRUE(r.out.contains("QmRegPage PG02")) << "the success page is shown";

    // A refused mail leaves the window on its page.
    sendmail.Reset();
    // Exit code 75 makes the recording program refuse the second run's mail; Reset first clears
    // what the first run left in it.
    sendmail.SetExitCode(75);
    const auto refused =
        preview(QStringList{fixture("email-registration.txt")} + kTyped +
                    QStringList{QStringLiteral("--click"), QStringLiteral("REGB"), QStringLiteral("--tree")},
                env);
    EXPECT_TRUE(refused.out.contains("Send Mail failed to send message.")) << refused.out.constData();
    EXPECT_TRUE(refused.out.contains("QmRegPage PG01"));
}

TEST(RegistrationRunsPreview, PrintToSendsThePrintedFormToAPdf)
{
    const QString pdf = QDir(testsupport::sandboxRoot()).filePath(QStringLiteral("preview-form.pdf"));
    // Removed first so that the exists check below proves this run wrote the file.
    QFile::remove(pdf);
    const auto r = preview(QStringList{fixture("printed-registration.txt")} + kTyped +
                           QStringList{QStringLiteral("--print-to"), pdf, QStringLiteral("--click"),
                                       QStringLiteral("REGB"), QStringLiteral("--tree")});
    ASSERT_FALSE(r.crashed) << r.err.constData();
    EXPECT_TRUE(r.out.contains("print dialog: OK")) << r.out.constData();
    EXPECT_TRUE(r.out.contains("QmRegPage PG02")) << "the success page is shown";
    ASSERT_TRUE(QFile::exists(pdf)) << r.out.constData() << r.err.constData();

    // "-" as the output file makes pdftotext write the page text to standard output, which lands
    // in text.out.
    const auto text =
        testsupport::runProgram(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
    const QString page = QString::fromUtf8(text.out);
    EXPECT_TRUE(page.contains(QStringLiteral("Ovex Kelvo Registration"))) << page.toStdString();
    EXPECT_TRUE(page.contains(QStringLiteral("PO Box 1815")));
    EXPECT_TRUE(page.contains(QStringLiteral("Quist")));

    // The bar code carries the record.
    const auto decoded = previewtest::firstSymbol(pdf, QStringLiteral("preview-form"));
    // Fails when pdftoppm rendered no page image, or when no PDF417 symbol was read from it.
    ASSERT_TRUE(decoded.has_value()) << "no page rendered or no symbol read from it";
    EXPECT_TRUE(decoded->contains(QStringLiteral("FNAM:Zoe").toUtf8())) << decoded->constData();
    EXPECT_TRUE(decoded->contains("LNAM:Quist"));

    // Without --print-to the dialog is cancelled and nothing is registered.
    const auto cancelled =
        preview(QStringList{fixture("printed-registration.txt")} + kTyped +
                QStringList{QStringLiteral("--click"), QStringLiteral("REGB"), QStringLiteral("--tree")});
    // Without a target the preview answers the print dialog with cancel, and the window stays on
    // the sending page.
    EXPECT_TRUE(cancelled.out.contains("print dialog: cancelled")) << cancelled.out.constData();
    EXPECT_TRUE(cancelled.out.contains("QmRegPage PG01"));
}

// The bar code's fields each end in a tab. A value the script sets never holds one, nor any
// other control character but a line break: it reaches the symbol as typing would have left
// it, a tab a blank, and every piece the symbol holds is one field.
TEST(RegistrationRunsPreview, AValueTheScriptSetsStaysInsideItsFieldOfTheBarCode)
{
    QByteArray script = testsupport::readFile(fixture("printed-registration.txt"));
    // The CITY value holds a tab, and NOTE holds 0x01, 0x1e and 0x7f between letters. The literal
    // is split after each escape because a hex escape takes every following hex digit: "\x01b"
    // would be the single escape 0x01b, not 0x01 then 'b'.
    script.replace(">SETFIELD ;MTH ;BRR\n",
                   ">SETFIELD ;MTH ;BRR\n>SETFIELD CITY Doe\tTab\n>SETFIELD NOTE a\x01"
                   "b\x1e"
                   "c\x7f"
                   "d\n");
    const QString scriptFile = QDir(testsupport::sandboxRoot()).filePath(QStringLiteral("set-values.txt"));
    testsupport::writeFile(scriptFile, script);
    const QString pdf = QDir(testsupport::sandboxRoot()).filePath(QStringLiteral("set-values.pdf"));
    const auto r = preview(QStringList{scriptFile} + kTyped +
                           QStringList{QStringLiteral("--print-to"), pdf, QStringLiteral("--click"),
                                       QStringLiteral("REGB"), QStringLiteral("--tree")});
    ASSERT_FALSE(r.crashed) << r.err.constData();
    EXPECT_TRUE(r.out.contains("QmRegPage PG02")) << r.out.constData();

    const auto decoded = previewtest::firstSymbol(pdf, QStringLiteral("set-values"));
    ASSERT_TRUE(decoded.has_value()) << "no page rendered or no symbol read from it";
    // Every field ends in a tab, so the symbol does too. chopped(1) drops that last tab, so
    // splitting yields no empty last piece.
    ASSERT_TRUE(decoded->endsWith('\t')) << decoded->constData();
    const QList<QByteArray> fields = decoded->chopped(1).split('\t');
    // The tab became a blank ("Doe\tTab" to "Doe Tab"), and the controls were dropped (a, 0x01, b,
    // 0x1e, c, 0x7f, d to "abcd").
    EXPECT_TRUE(fields.contains("CITY:Doe Tab")) << decoded->constData();
    EXPECT_TRUE(fields.contains("NOTE:abcd")) << decoded->constData();
    EXPECT_TRUE(fields.contains("LNAM:Quist")) << decoded->constData();
    for (const QByteArray& field : fields) {
        // A colon at index 4 means the piece opens with a four-character code. A control character
        // that cut a field in two would leave a piece that fails this check.
        EXPECT_EQ(field.indexOf(':'), 4) << "a piece that is no field: " << field.constData();
        // The cast to quint8 matters where char is signed: UTF-8 bytes at 0x80 and above would
        // otherwise be negative and count as below 0x20.
        EXPECT_FALSE(std::any_of(field.begin(), field.end(), [](char c) { return quint8(c) < 0x20 || c == 0x7f; }))
            << field.toPercentEncoding().constData();
    }
}

// Only a tab separates the bar code's fields, so a note typed on two lines of a multi-line
// edit keeps its line break there, as the tab-separated record sent to the server does.
TEST(RegistrationRunsPreview, ALineBreakTypedIntoANoteStaysInTheBarCode)
{
    QByteArray script = testsupport::readFile(fixture("printed-registration.txt"));
    // Adds a multi-line edit named NOTE before the register button, so that --set NOTE types into
    // a real control.
    script.replace(">PUSHBUTTON REGB", ">EDIT NOTE 150 66 220 60 _\n>PUSHBUTTON REGB");
    const QString scriptFile = QDir(testsupport::sandboxRoot()).filePath(QStringLiteral("typed-note.txt"));
    testsupport::writeFile(scriptFile, script);
    const QString pdf = QDir(testsupport::sandboxRoot()).filePath(QStringLiteral("typed-note.pdf"));
    // The --set value carries a real line feed between the two lines.
    const auto r = preview(QStringList{scriptFile} + kTyped +
                           QStringList{QStringLiteral("--set"), QStringLiteral("NOTE=first line\nsecond line"),
                                       QStringLiteral("--print-to"), pdf, QStringLiteral("--click"),
                                       QStringLiteral("REGB"), QStringLiteral("--tree")});
    ASSERT_FALSE(r.crashed) << r.err.constData();
    EXPECT_TRUE(r.out.contains("QmRegPage PG02")) << r.out.constData();

    const auto decoded = previewtest::firstSymbol(pdf, QStringLiteral("typed-note"));
    ASSERT_TRUE(decoded.has_value()) << "no page rendered or no symbol read from it";
    const QList<QByteArray> fields = decoded->chopped(1).split('\t');
    EXPECT_TRUE(fields.contains("NOTE:first line\nsecond line")) << decoded->constData();
    EXPECT_TRUE(fields.contains("LNAM:Quist")) << decoded->constData();
}

// --printer answers the print dialog with OK on a queue of a cupsd the test starts: the form
// goes to the queue as a job, and the run is a registration only when the queue took it.
TEST(RegistrationRunsPreview, PrinterHandsTheFormToTheQueueAndARefusalFailsTheRun)
{
    // One private cupsd serves all cases: "held" is stopped but still accepts jobs, and "closed"
    // rejects them.
    testpeers::PrivateCupsd cupsd;
    ASSERT_TRUE(cupsd.started());
    for (const char* queue : {"office", "held", "closed"})
        ASSERT_TRUE(cupsd.addQueue(QString::fromLatin1(queue)));
    ASSERT_TRUE(cupsd.stop(QStringLiteral("held")));
    ASSERT_TRUE(cupsd.reject(QStringLiteral("closed")));
    const struct {
        const char* name;
        const char* queue;
        bool printed;
        const char* said;  // a line of the output
    } cases[] = {
        {"an accepting queue prints it", "office", true, "print dialog: OK, printing on office"},
        {"a stopped queue takes it and holds it", "held", true, "print dialog: OK, printing on held"},
        {"a queue that rejects jobs", "closed", false,
         "message box: Registration: Your registration form was not printed: The print queue \"closed\" did not "
         "take the job: Destination \"closed\" is not accepting jobs. Please check the printer and try again, or "
         "choose a different registration method."},
        {"a queue the print system does not list", "nowhere", false, "print dialog: no printer nowhere, cancelled"},
    };
    // Names each queued PDF and its page images apart (queued0, queued1). It grows only in the
    // printed cases.
    int index = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The daemon's job list grows across cases, so each case compares against the count it
        // started with.
        const qsizetype jobsBefore = cupsd.jobs().size();
        const auto r =
            preview(QStringList{fixture("printed-registration.txt")} + kTyped +
                    QStringList{QStringLiteral("--printer"), QString::fromLatin1(c.queue), QStringLiteral("--click"),
                                QStringLiteral("REGB"), QStringLiteral("--tree")});
        ASSERT_FALSE(r.crashed) << r.err.constData();
        // Split without skipping empties, and matched as whole lines, so the expected text must be
        // one entire output line.
        const QStringList lines = QString::fromUtf8(r.out).split(u'\n');
        EXPECT_TRUE(lines.contains(QString::fromUtf8(c.said))) << r.out.constData();
        EXPECT_TRUE(r.out.contains(c.printed ? "QmRegPage PG02" : "QmRegPage PG01")) << r.out.constData();
        // A printed run records B, and each case that is not a registration records F, including
        // the queue the print system does not list.
        EXPECT_EQ(previewtest::regStatus(), c.printed ? "B" : "F");
        const auto jobs = cupsd.jobs();
        if (!c.printed) {
            EXPECT_EQ(jobs.size(), jobsBefore);
            continue;
        }
        ASSERT_EQ(jobs.size(), jobsBefore + 1) << r.out.constData() << r.err.constData();
        EXPECT_EQ(jobs.last().queue, QString::fromLatin1(c.queue));
        // What reached the queue is the form: a PDF whose bar code carries the record.
        const QString pdf = QDir(testsupport::sandboxRoot()).filePath(QStringLiteral("queued%1.pdf").arg(index));
        // The job's bytes are written to a file because firstSymbol reads from a path.
        testsupport::writeFile(pdf, jobs.last().document);
        EXPECT_TRUE(jobs.last().document.startsWith("%PDF-"));
        const auto decoded = previewtest::firstSymbol(pdf, QStringLiteral("queued%1").arg(index));
        ASSERT_TRUE(decoded.has_value()) << "no symbol read from the queued form";
        // The trailing tab ends the field, so a longer value such as "Zoey" would not match.
        EXPECT_TRUE(decoded->contains("FNAM:Zoe\t")) << decoded->constData();
        EXPECT_TRUE(decoded->contains("LNAM:Quist\t"));
        ++index;
    }
}

TEST(RegistrationRunsPreview, ClickingRegisterSendsTheRecordToTheRegistrationServer)
{
    const QString dir = testsupport::sandboxRoot() + QStringLiteral("/preview-registration");
    // The certificates and the server's files go under the sandbox; OVEX_CA_FILE below makes
    // script-preview verify the server against this CA.
    const testpeers::Certificates certs = testpeers::makeCertificates(dir);
    testpeers::RegistrationServer server(dir, QJsonObject{}, &certs);
    ASSERT_TRUE(server.started());
    QProcessEnvironment env;
    env.insert(QStringLiteral("OVEX_CA_FILE"), certs.caFile);
    // Sends script-preview's registration to the local server on the port it took.
    env.insert(QStringLiteral("OVEX_PREVIEW_REGISTRATION_SERVER"), QStringLiteral("localhost:%1").arg(server.port()));
    const auto r = preview(QStringList{fixture("internet-registration.txt")} + kTyped +
                               QStringList{QStringLiteral("--click"), QStringLiteral("REGB"), QStringLiteral("--tree"),
                                           QStringLiteral("--fields")},
                           env);
    ASSERT_FALSE(r.crashed) << r.err.constData();

    QJsonArray posts;
    // The server logs every request it received, and only POSTs are the registration, so exactly
    // one must be among them.
    for (const auto& entry : server.received()) {
        if (entry.toObject().value("verb") == QLatin1String("POST"))
            posts.append(entry);
    }
    ASSERT_EQ(posts.size(), 1) << r.out.constData() << r.err.constData();
    EXPECT_EQ(posts[0].toObject().value("method").toString(), "sendRegistration");
    const QJsonArray sent = posts[0].toObject().value("params").toArray();
    // The call carries two parameters: the product code, then the tab-separated record.
    ASSERT_EQ(sent.size(), 2);
    EXPECT_EQ(sent[0].toObject().value("text").toString(), "OVX1");
    // The record as the window holds it: --fields prints it a line a field after the tree.
    const QString record = sent[1].toObject().value("text").toString();
    QString fields;
    // Rebuilds the record from the --fields output: tree lines start with a blank or "Qm", each
    // other line is taken as one field, and each gets a tab after it, as in the sent record.
    for (const QString& line : QString::fromUtf8(r.out).split(u'\n', Qt::SkipEmptyParts)) {
        if (!line.startsWith(u' ') && !line.startsWith(QStringLiteral("Qm")))
            fields += line + u'\t';
    }
    // The success page's caption joins the record only after the run.
    fields.remove(QStringLiteral("THNX:Thank you for registering.\t"));
    EXPECT_EQ(record.toStdString(), fields.toStdString());
    EXPECT_TRUE(record.contains(QStringLiteral("FNAM:Zoe\t"))) << record.toStdString();
    EXPECT_TRUE(record.contains(QStringLiteral("LNAM:Quist\t")));
    EXPECT_TRUE(record.contains(QStringLiteral("PROD:OVX1\t")));
    EXPECT_TRUE(r.out.contains("QmRegPage PG02")) << "the success page is shown";
}

}  // namespace
