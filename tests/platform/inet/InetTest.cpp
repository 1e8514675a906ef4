// The internet layer's C API against real peers: what goes on the wire, what comes back,
// the asynchronous completions on the owning thread, TLS verification, time-outs, and
// handles that are closed, of the wrong kind or used from the wrong thread.
#include "platform/inet/Inet.h"

#include "platform/ui/Ui.h"
#include "tests/peers/Peers.h"
#include "tests/support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonObject>

#include <cstdlib>
#include <dlfcn.h>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

namespace {

const char* const kServicePath = "/veldora/vask/rpc/ovex.php";
const char* const kCall =
    "<?xml version=\"1.0\"?><methodCall><methodName>getChannelsForMfgr</methodName><params><param><value><struct>"
    "<member><name>mfgr</name><value><string>OVEX</string></value></member></struct></value></param></params>"
    "</methodCall>";

QByteArray httpReply(const QByteArray& status, const QByteArray& headers, const QByteArray& body)
{
    return "HTTP/1.1 " + status + "\r\n" + headers + "\r\n" + body;
}

QByteArray withLength(const QByteArray& body)
{
    return httpReply("200 OK", "Content-Type: text/xml\r\nContent-Length: " + QByteArray::number(body.size()) + "\r\n",
                     body);
}

// Everything one synchronous request gave back.
struct Outcome {
    bool sent = false;
    uint32_t sendError = 0;
    uint32_t status = 0;
    bool hasLength = false;
    uint64_t length = 0;
    uint32_t lengthError = 0;
    bool readOk = false;
    uint32_t readError = 0;
    QByteArray body;
};

Outcome exchange(OvexInetHandle session, quint16 port, uint32_t flags, const char* host = "127.0.0.1",
                 const char* verb = "POST", const char* headers = "Content-Type: text/xml\r\n",
                 const QByteArray& body = kCall)
{
    Outcome o;
    OvexInetHandle connection = ovex_inet_connect(session, host, port, 0);
    EXPECT_NE(connection, nullptr);
    const char* accept[] = {"text/xml", nullptr};
    OvexInetHandle request = ovex_inet_open_request(connection, verb, kServicePath, accept, flags, 0);
    EXPECT_NE(request, nullptr);
    o.sent = ovex_inet_send_request(request, headers, body.constData(), size_t(body.size())) != 0;
    if (!o.sent) {
        o.sendError = ovex_inet_last_error();
        ovex_inet_close_handle(connection);
        return o;
    }
    EXPECT_TRUE(ovex_inet_query_status_code(request, &o.status));
    o.hasLength = ovex_inet_query_content_length(request, &o.length) != 0;
    if (!o.hasLength)
        o.lengthError = ovex_inet_last_error();
    char buffer[4096];
    for (;;) {
        size_t got = 0;
        if (!ovex_inet_read(request, buffer, sizeof buffer, &got)) {
            o.readError = ovex_inet_last_error();
            break;
        }
        if (got == 0) {
            o.readOk = true;
            break;
        }
        o.body.append(buffer, qsizetype(got));
    }
    EXPECT_TRUE(ovex_inet_close_handle(connection));
    return o;
}

// Status notifications as a test sees them.
struct Notification {
    OvexInetHandle handle;
    uintptr_t context;
    uint32_t status;
    OvexInetHandle created;
    OvexInetAsyncResult result;
    std::thread::id thread;
};
std::vector<Notification> g_notes;

void record(OvexInetHandle handle, uintptr_t context, uint32_t status, const void* info, uint32_t length)
{
    Notification n{handle, context, status, nullptr, {0, 0}, std::this_thread::get_id()};
    if (status == OVEX_INET_STATUS_HANDLE_CREATED && length == sizeof(OvexInetHandle))
        n.created = *static_cast<const OvexInetHandle*>(info);
    if (status == OVEX_INET_STATUS_REQUEST_COMPLETE && length == sizeof(OvexInetAsyncResult))
        n.result = *static_cast<const OvexInetAsyncResult*>(info);
    g_notes.push_back(n);
}

size_t completions()
{
    size_t n = 0;
    for (const Notification& note : g_notes)
        n += note.status == OVEX_INET_STATUS_REQUEST_COMPLETE;
    return n;
}

// Pumps until the next REQUEST_COMPLETE and returns it.
OvexInetAsyncResult awaitCompletion()
{
    const size_t before = completions();
    EXPECT_TRUE(platform::pumpUntil([&] { return completions() > before; }, 60000));
    for (auto it = g_notes.rbegin(); it != g_notes.rend(); ++it) {
        if (it->status == OVEX_INET_STATUS_REQUEST_COMPLETE)
            return it->result;
    }
    return {0, 0};
}

class InetTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Proxies come from the environment; a developer's must not take these requests.
        for (const char* name : {"http_proxy", "https_proxy", "HTTPS_PROXY", "all_proxy", "ALL_PROXY", "no_proxy",
                                 "NO_PROXY", "OVEX_CA_FILE"})
            ::unsetenv(name);
        ovex_inet_set_default_timeouts(0, 0);
        ovex_inet_set_connected_state(OVEX_INET_STATE_CONNECTED);
        g_notes.clear();
        dir_ = testsupport::sandboxRoot() + "/inet";
    }

    OvexInetHandle session(uint32_t flags = 0)
    {
        OvexInetHandle s = ovex_inet_open_session("Ovex Kelvo/1.07", flags);
        EXPECT_NE(s, nullptr);
        sessions_.push_back(s);
        return s;
    }

    void TearDown() override
    {
        for (OvexInetHandle s : sessions_)
            ovex_inet_close_handle(s);
    }

    QString dir_;
    std::vector<OvexInetHandle> sessions_;
};

// ---- URLs ------------------------------------------------------------------------

struct UrlCase {
    const char* name;
    const char* url;
    bool ok;
    int scheme;
    const char* host;
    uint16_t port;
    const char* path;
    uint32_t error;
};

void PrintTo(const UrlCase& c, std::ostream* os)
{
    *os << c.name;
}

class UrlSplitTest : public ::testing::TestWithParam<UrlCase> {};

TEST_P(UrlSplitTest, SplitsOrRefuses)
{
    const UrlCase& c = GetParam();
    char host[100] = "untouched";
    char path[1025] = "untouched";
    OvexInetUrlParts parts{0, host, sizeof host, 0, path, sizeof path};
    ASSERT_EQ(ovex_inet_split_url(c.url, &parts) != 0, c.ok) << c.url;
    if (c.ok) {
        EXPECT_EQ(parts.scheme, c.scheme);
        EXPECT_STREQ(host, c.host);
        EXPECT_EQ(parts.port, c.port);
        EXPECT_STREQ(path, c.path);
    } else {
        EXPECT_EQ(ovex_inet_last_error(), c.error);
    }
}

const std::string kLongHost = "http://" + std::string(120, 'h') + ".example/";

INSTANTIATE_TEST_SUITE_P(
    Urls, UrlSplitTest,
    ::testing::Values(
        UrlCase{"HttpDefaultPort", "http://messages.example/veldora/vask/rpc/ovex.php", true, OVEX_INET_SCHEME_HTTP,
                "messages.example", 80, "/veldora/vask/rpc/ovex.php", 0},
        UrlCase{"HttpsDefaultPort", "https://messages.example/x", true, OVEX_INET_SCHEME_HTTPS, "messages.example", 443,
                "/x", 0},
        UrlCase{"ExplicitPortQueryKeptFragmentDropped", "HTTPS://Host.Example:8443/a/b?c=1#frag", true,
                OVEX_INET_SCHEME_HTTPS, "Host.Example", 8443, "/a/b?c=1", 0},
        UrlCase{"NoPathGivesRoot", "http://127.0.0.1:5000", true, OVEX_INET_SCHEME_HTTP, "127.0.0.1", 5000, "/", 0},
        UrlCase{"Ipv6LiteralKeepsBrackets", "http://[::1]:8080/p", true, OVEX_INET_SCHEME_HTTP, "[::1]", 8080, "/p", 0},
        UrlCase{"OtherSchemeRefused", "ftp://files.example/x", false, 0, "", 0, "",
                OVEX_INET_ERROR_UNRECOGNIZED_SCHEME},
        UrlCase{"NotAUrl", "messages.example/x", false, 0, "", 0, "", OVEX_INET_ERROR_INVALID_URL},
        UrlCase{"CredentialsRefused", "http://user:secret@host.example/", false, 0, "", 0, "",
                OVEX_INET_ERROR_INVALID_URL},
        UrlCase{"PortOutOfRange", "http://host.example:99999/", false, 0, "", 0, "", OVEX_INET_ERROR_INVALID_URL},
        UrlCase{"PortZero", "http://host.example:0/", false, 0, "", 0, "", OVEX_INET_ERROR_INVALID_URL},
        UrlCase{"HostLongerThanBuffer", kLongHost.c_str(), false, 0, "", 0, "", OVEX_INET_ERROR_INSUFFICIENT_BUFFER}),
    [](const ::testing::TestParamInfo<UrlCase>& info) { return std::string(info.param.name); });

// ---- Requests over HTTP -----------------------------------------------------------

TEST_F(InetTest, PostReachesTheServiceWithItsHeadersAndBody)
{
    testpeers::MessageService service(dir_, {});
    ASSERT_TRUE(service.started());
    const Outcome o =
        exchange(session(), service.port(), OVEX_INET_FLAG_NO_CACHE_WRITE | OVEX_INET_FLAG_PRAGMA_NOCACHE);
    ASSERT_TRUE(o.sent) << o.sendError;
    EXPECT_EQ(o.status, 200u);
    ASSERT_TRUE(o.hasLength);
    EXPECT_EQ(o.length, uint64_t(o.body.size()));
    EXPECT_TRUE(o.readOk);
    EXPECT_TRUE(o.body.contains("<methodResponse>"));

    const QJsonArray calls = service.received();
    ASSERT_EQ(calls.size(), 1);
    const QJsonObject call = calls[0].toObject();
    const QJsonObject headers = call["headers"].toObject();
    EXPECT_EQ(call["path"].toString(), kServicePath);
    EXPECT_EQ(call["body"].toString(), kCall);
    EXPECT_EQ(headers["user-agent"].toString(), "Ovex Kelvo/1.07");
    EXPECT_EQ(headers["content-type"].toString(), "text/xml");
    EXPECT_EQ(headers["accept"].toString(), "text/xml");
    EXPECT_EQ(headers["pragma"].toString(), "no-cache");
    EXPECT_FALSE(headers.contains("expect"));
}

struct ReplyCase {
    const char* name;
    QByteArray reply;
    bool sent;
    uint32_t sendError;
    uint32_t status;
    bool hasLength;
    uint64_t length;
    uint32_t lengthError;
    bool readOk;
    uint32_t readError;
    QByteArray body;
};

void PrintTo(const ReplyCase& c, std::ostream* os)
{
    *os << c.name;
}

ReplyCase noResponse(const char* name, const QByteArray& reply)
{
    return {name, reply, false, OVEX_INET_ERROR_INVALID_SERVER_RESPONSE, 0, false, 0, 0, false, 0, {}};
}

class ReplyTest : public InetTest, public ::testing::WithParamInterface<ReplyCase> {};

// What the layer reports for each kind of reply; the raw server sends the bytes as given.
TEST_P(ReplyTest, ReportsTheReplyAsItCame)
{
    const ReplyCase& c = GetParam();
    testpeers::RawServer server(dir_, c.reply);
    ASSERT_TRUE(server.started());
    const Outcome o = exchange(session(), server.port(), 0);
    ASSERT_EQ(o.sent, c.sent) << o.sendError;
    if (!c.sent) {
        EXPECT_EQ(o.sendError, c.sendError);
        return;
    }
    EXPECT_EQ(o.status, c.status);
    EXPECT_EQ(o.hasLength, c.hasLength);
    if (c.hasLength) {
        EXPECT_EQ(o.length, c.length);
    } else {
        EXPECT_EQ(o.lengthError, c.lengthError);
    }
    EXPECT_EQ(o.readOk, c.readOk);
    if (!c.readOk) {
        EXPECT_EQ(o.readError, c.readError);
    }
    EXPECT_EQ(o.body, c.body);
}

INSTANTIATE_TEST_SUITE_P(
    Replies, ReplyTest,
    ::testing::Values(
        ReplyCase{"Complete", withLength("<x/>"), true, 0, 200, true, 4, 0, true, 0, "<x/>"},
        ReplyCase{"ZeroLength", withLength(""), true, 0, 200, true, 0, 0, true, 0, ""},
        ReplyCase{"ShortBodyFailsTheRead", httpReply("200 OK", "Content-Length: 100\r\n", "only twenty bytes..."), true,
                  0, 200, true, 100, 0, false, OVEX_INET_ERROR_CONNECTION_ABORTED, "only twenty bytes..."},
        ReplyCase{"ChunkedHasNoLength", httpReply("200 OK", "Transfer-Encoding: chunked\r\n", "4\r\n<x/>\r\n0\r\n\r\n"),
                  true, 0, 200, false, 0, OVEX_INET_ERROR_HEADER_NOT_FOUND, true, 0, "<x/>"},
        ReplyCase{"ChunkedOverridesAStatedLength",
                  httpReply("200 OK", "Content-Length: 4\r\nTransfer-Encoding: chunked\r\n", "4\r\n<x/>\r\n0\r\n\r\n"),
                  true, 0, 200, false, 0, OVEX_INET_ERROR_HEADER_NOT_FOUND, true, 0, "<x/>"},
        ReplyCase{"NoLengthBodyToClose", httpReply("200 OK", "Connection: close\r\n", "<x/>"), true, 0, 200, false, 0,
                  OVEX_INET_ERROR_HEADER_NOT_FOUND, true, 0, "<x/>"},
        ReplyCase{"LengthBeyond64Bits",
                  httpReply("200 OK", "Content-Length: 99999999999999999999999\r\nConnection: close\r\n", "<x/>"), true,
                  0, 200, false, 0, OVEX_INET_ERROR_INVALID_HEADER, true, 0, "<x/>"},
        ReplyCase{"ServerErrorIsAStatus", httpReply("500 Internal Server Error", "Content-Length: 4\r\n", "oops"), true,
                  0, 500, true, 4, 0, true, 0, "oops"},
        ReplyCase{"RedirectIsNotFollowed",
                  httpReply("302 Found", "Location: http://127.0.0.1:1/elsewhere\r\nContent-Length: 0\r\n", ""), true,
                  0, 302, true, 0, 0, true, 0, ""},
        ReplyCase{"ContinueThenFinal", "HTTP/1.1 100 Continue\r\n\r\n" + withLength("<x/>"), true, 0, 200, true, 4, 0,
                  true, 0, "<x/>"},
        noResponse("GarbageIsNoResponse", "\x01\x02\xff garbage \r\n\r\n"),
        noResponse("NegativeLengthIsNoResponse", httpReply("200 OK", "Content-Length: -5\r\n", "<x/>")),
        noResponse("ClosedWithoutAWord", QByteArray())),
    [](const ::testing::TestParamInfo<ReplyCase>& info) { return std::string(info.param.name); });

TEST_F(InetTest, RedirectSendsExactlyOneRequest)
{
    testpeers::RawServer server(dir_, httpReply("302 Found", "Location: /other\r\nContent-Length: 0\r\n", ""));
    ASSERT_TRUE(server.started());
    const Outcome o = exchange(session(), server.port(), 0);
    EXPECT_EQ(o.status, 302u);
    EXPECT_EQ(server.received().count("--end--"), 1);
}

TEST_F(InetTest, RefusedConnectionFailsTheSend)
{
    // A port just freed by a server that went away.
    quint16 port = 0;
    {
        testpeers::RawServer gone(dir_, "");
        ASSERT_TRUE(gone.started());
        port = gone.port();
    }
    const Outcome o = exchange(session(), port, 0);
    EXPECT_FALSE(o.sent);
    EXPECT_EQ(o.sendError, OVEX_INET_ERROR_CANNOT_CONNECT);
}

TEST_F(InetTest, ProxyComesFromTheEnvironment)
{
    testpeers::RawServer proxy(dir_, withLength("<proxied/>"));
    ASSERT_TRUE(proxy.started());
    ::setenv("http_proxy", QStringLiteral("http://127.0.0.1:%1").arg(proxy.port()).toUtf8().constData(), 1);
    const Outcome o = exchange(session(), 80, 0, "messages.invalid");
    ASSERT_TRUE(o.sent) << o.sendError;
    EXPECT_EQ(o.body, "<proxied/>");
    EXPECT_TRUE(proxy.received().startsWith("POST http://messages.invalid/veldora/vask/rpc/ovex.php HTTP/1.1"))
        << proxy.received().left(200).toStdString();
}

// ---- Time-outs ----------------------------------------------------------------------

TEST_F(InetTest, SilentServerEndsWithTheIdleTimeout)
{
    testpeers::RawServer server(dir_, "", testpeers::RawServer::Mode::Silent);
    ASSERT_TRUE(server.started());
    ovex_inet_set_default_timeouts(0, 1000);
    const Outcome o = exchange(session(), server.port(), 0);
    EXPECT_FALSE(o.sent);
    EXPECT_EQ(o.sendError, OVEX_INET_ERROR_TIMEOUT);
}

TEST_F(InetTest, BodyThatStopsComingEndsWithTheIdleTimeout)
{
    testpeers::RawServer server(dir_, httpReply("200 OK", "Content-Length: 1000\r\n", "the first few bytes"),
                                testpeers::RawServer::Mode::Hang);
    ASSERT_TRUE(server.started());
    ovex_inet_set_default_timeouts(0, 1000);
    const Outcome o = exchange(session(), server.port(), 0);
    ASSERT_TRUE(o.sent);
    EXPECT_FALSE(o.readOk);
    EXPECT_EQ(o.readError, OVEX_INET_ERROR_TIMEOUT);
    EXPECT_EQ(o.body, "the first few bytes");
}

TEST_F(InetTest, HandshakeThatNeverStartsEndsWithTheConnectTimeout)
{
    // A plain server that reads and never answers: the TLS handshake cannot finish.
    testpeers::RawServer server(dir_, "", testpeers::RawServer::Mode::Silent);
    ASSERT_TRUE(server.started());
    ovex_inet_set_default_timeouts(500, 60000);
    const Outcome o = exchange(session(), server.port(), OVEX_INET_FLAG_SECURE);
    EXPECT_FALSE(o.sent);
    EXPECT_EQ(o.sendError, OVEX_INET_ERROR_TIMEOUT);
}

// ---- TLS ------------------------------------------------------------------------------

class TlsTest : public InetTest {
protected:
    void SetUp() override
    {
        InetTest::SetUp();
        certs_ = testpeers::makeCertificates(dir_ + "/certs");
        ASSERT_FALSE(certs_.caFile.isEmpty());
    }
    testpeers::Certificates certs_;
};

TEST_F(TlsTest, VerifiedPeerAnswers)
{
    testpeers::MessageService service(dir_, {{}, true, {}, {}}, &certs_);
    ASSERT_TRUE(service.started());
    ::setenv("OVEX_CA_FILE", certs_.caFile.toUtf8().constData(), 1);
    for (const char* host : {"localhost", "127.0.0.1"}) {
        const Outcome o = exchange(session(), service.port(), OVEX_INET_FLAG_SECURE, host);
        ASSERT_TRUE(o.sent) << host << ": " << o.sendError;
        EXPECT_EQ(o.status, 200u);
        EXPECT_TRUE(o.readOk);
    }
    EXPECT_EQ(service.received().size(), 2);
}

struct BadCertificateCase {
    const char* name;
    bool trustAuthority;
    enum Which { Server, WrongHost, SelfSigned } which;
};

void PrintTo(const BadCertificateCase& c, std::ostream* os)
{
    *os << c.name;
}

class BadCertificateTest : public TlsTest, public ::testing::WithParamInterface<BadCertificateCase> {};

// Each refusal happens before a byte of the call reaches the server.
TEST_P(BadCertificateTest, IsRefused)
{
    const BadCertificateCase& c = GetParam();
    const QString cert = c.which == BadCertificateCase::Server      ? certs_.serverCert
                         : c.which == BadCertificateCase::WrongHost ? certs_.wrongHostCert
                                                                    : certs_.selfSignedCert;
    const QString key = c.which == BadCertificateCase::Server      ? certs_.serverKey
                        : c.which == BadCertificateCase::WrongHost ? certs_.wrongHostKey
                                                                   : certs_.selfSignedKey;
    testpeers::MessageService service(dir_, {{}, true, cert, key}, &certs_);
    ASSERT_TRUE(service.started());
    if (c.trustAuthority)
        ::setenv("OVEX_CA_FILE", certs_.caFile.toUtf8().constData(), 1);
    const Outcome o = exchange(session(), service.port(), OVEX_INET_FLAG_SECURE, "localhost");
    EXPECT_FALSE(o.sent);
    EXPECT_EQ(o.sendError, OVEX_INET_ERROR_SECURE_FAILURE);
    EXPECT_EQ(service.received().size(), 0);
}

INSTANTIATE_TEST_SUITE_P(Certificates, BadCertificateTest,
                         ::testing::Values(BadCertificateCase{"UnknownAuthority", false, BadCertificateCase::Server},
                                           BadCertificateCase{"NameMismatch", true, BadCertificateCase::WrongHost},
                                           BadCertificateCase{"SelfSigned", true, BadCertificateCase::SelfSigned}),
                         [](const ::testing::TestParamInfo<BadCertificateCase>& info) {
                             return std::string(info.param.name);
                         });

// ---- Asynchronous sessions ------------------------------------------------------------

TEST_F(InetTest, AsynchronousRequestCompletesWhileTheThreadPumps)
{
    testpeers::MessageService service(dir_, {});
    ASSERT_TRUE(service.started());
    OvexInetHandle s = session(OVEX_INET_FLAG_ASYNC);
    ASSERT_TRUE(ovex_inet_set_status_callback(s, record, nullptr));
    OvexInetHandle connection = ovex_inet_connect(s, "127.0.0.1", service.port(), 11);
    OvexInetHandle request = ovex_inet_open_request(connection, "POST", kServicePath, nullptr, 0, 22);

    // Both handles were announced, with their own contexts, before the calls returned.
    ASSERT_EQ(g_notes.size(), 2u);
    EXPECT_EQ(g_notes[0].status, OVEX_INET_STATUS_HANDLE_CREATED);
    EXPECT_EQ(g_notes[0].created, connection);
    EXPECT_EQ(g_notes[0].context, 11u);
    EXPECT_EQ(g_notes[1].created, request);
    EXPECT_EQ(g_notes[1].handle, request);
    EXPECT_EQ(g_notes[1].context, 22u);

    EXPECT_FALSE(ovex_inet_send_request(request, "Content-Type: text/xml\r\n", kCall, std::strlen(kCall)));
    EXPECT_EQ(ovex_inet_last_error(), OVEX_INET_ERROR_IO_PENDING);
    const OvexInetAsyncResult sent = awaitCompletion();
    EXPECT_EQ(sent.result, 1u);
    EXPECT_EQ(g_notes.back().handle, request);
    EXPECT_EQ(g_notes.back().context, 22u);
    EXPECT_EQ(g_notes.back().thread, std::this_thread::get_id());

    uint32_t status = 0;
    uint64_t length = 0;
    ASSERT_TRUE(ovex_inet_query_status_code(request, &status));
    ASSERT_TRUE(ovex_inet_query_content_length(request, &length));
    EXPECT_EQ(status, 200u);
    QByteArray body;
    char buffer[512];
    for (int rounds = 0; rounds < 1000; ++rounds) {
        size_t got = 0;
        if (ovex_inet_read(request, buffer, sizeof buffer, &got)) {
            if (got == 0)
                break;
            body.append(buffer, qsizetype(got));
        } else {
            ASSERT_EQ(ovex_inet_last_error(), OVEX_INET_ERROR_IO_PENDING);
            ASSERT_EQ(awaitCompletion().result, 1u);
        }
    }
    EXPECT_EQ(uint64_t(body.size()), length);
    EXPECT_TRUE(body.endsWith("</methodResponse>\n"));
    ovex_inet_close_handle(connection);
}

// A reader that lets megabytes pile up stalls the transfer instead of the memory, and
// gets every byte in order once it reads.
TEST_F(InetTest, LargeBodyArrivesWholeWhenReadLate)
{
    QByteArray body(5 * 1024 * 1024, Qt::Uninitialized);
    for (qsizetype i = 0; i < body.size(); ++i)
        body[i] = char('a' + (i * 7 + i / 4093) % 26);
    testpeers::RawServer server(dir_, withLength(body));
    ASSERT_TRUE(server.started());
    OvexInetHandle s = session(OVEX_INET_FLAG_ASYNC);
    ovex_inet_set_status_callback(s, record, nullptr);
    OvexInetHandle connection = ovex_inet_connect(s, "127.0.0.1", server.port(), 0);
    OvexInetHandle request = ovex_inet_open_request(connection, "POST", kServicePath, nullptr, 0, 0);
    ASSERT_FALSE(ovex_inet_send_request(request, nullptr, "x", 1));
    ASSERT_EQ(awaitCompletion().result, 1u);
    platform::pumpUntil([] { return false; }, 300);

    QByteArray got;
    std::vector<char> buffer(70000);
    for (;;) {
        size_t n = 0;
        if (ovex_inet_read(request, buffer.data(), buffer.size(), &n)) {
            if (n == 0)
                break;
            got.append(buffer.data(), qsizetype(n));
        } else {
            ASSERT_EQ(ovex_inet_last_error(), OVEX_INET_ERROR_IO_PENDING);
            ASSERT_EQ(awaitCompletion().result, 1u);
        }
    }
    EXPECT_EQ(got.size(), body.size());
    EXPECT_TRUE(got == body);
    ovex_inet_close_handle(connection);
}

TEST_F(InetTest, AsynchronousFailureCompletesWithTheError)
{
    testpeers::RawServer server(dir_, "", testpeers::RawServer::Mode::Silent);
    ASSERT_TRUE(server.started());
    ovex_inet_set_default_timeouts(0, 1000);
    OvexInetHandle s = session(OVEX_INET_FLAG_ASYNC);
    ovex_inet_set_status_callback(s, record, nullptr);
    OvexInetHandle connection = ovex_inet_connect(s, "127.0.0.1", server.port(), 0);
    OvexInetHandle request = ovex_inet_open_request(connection, "POST", kServicePath, nullptr, 0, 0);
    ASSERT_FALSE(ovex_inet_send_request(request, nullptr, "x", 1));
    const OvexInetAsyncResult r = awaitCompletion();
    EXPECT_EQ(r.result, 0u);
    EXPECT_EQ(r.error, OVEX_INET_ERROR_TIMEOUT);
}

TEST_F(InetTest, ClosedRequestReportsNothingMore)
{
    testpeers::MessageService service(dir_, {QJsonObject{{"delay", 0.5}}, false, {}, {}});
    ASSERT_TRUE(service.started());
    OvexInetHandle s = session(OVEX_INET_FLAG_ASYNC);
    ovex_inet_set_status_callback(s, record, nullptr);
    OvexInetHandle connection = ovex_inet_connect(s, "127.0.0.1", service.port(), 0);
    OvexInetHandle request = ovex_inet_open_request(connection, "POST", kServicePath, nullptr, 0, 0);
    ASSERT_FALSE(ovex_inet_send_request(request, "Content-Type: text/xml\r\n", kCall, std::strlen(kCall)));
    ASSERT_TRUE(ovex_inet_close_handle(request));
    platform::pumpUntil([] { return false; }, 1200);
    EXPECT_EQ(completions(), 0u);
}

TEST_F(InetTest, NewHandlesTakeTheCallbackTheirParentHasThen)
{
    OvexInetHandle s = session(OVEX_INET_FLAG_ASYNC);
    OvexInetHandle before = ovex_inet_connect(s, "127.0.0.1", 1, 1);  // no callback yet
    OvexInetStatusCallback previous = record;
    ASSERT_TRUE(ovex_inet_set_status_callback(s, record, &previous));
    EXPECT_EQ(previous, nullptr);
    OvexInetHandle after = ovex_inet_connect(s, "127.0.0.1", 1, 2);
    ovex_inet_open_request(before, "GET", "/", nullptr, 0, 3);
    ovex_inet_open_request(after, "GET", "/", nullptr, 0, 4);
    std::vector<uintptr_t> contexts;
    for (const Notification& n : g_notes)
        contexts.push_back(n.context);
    EXPECT_EQ(contexts, (std::vector<uintptr_t>{2, 4}));
}

// ---- Handles and arguments -------------------------------------------------------------

TEST_F(InetTest, HandlesAreCheckedBeforeUse)
{
    OvexInetHandle s = session();
    OvexInetHandle connection = ovex_inet_connect(s, "127.0.0.1", 1, 0);
    OvexInetHandle request = ovex_inet_open_request(connection, "POST", "/", nullptr, 0, 0);
    uint32_t status = 0;

    EXPECT_EQ(ovex_inet_open_request(s, "POST", "/", nullptr, 0, 0), nullptr);
    EXPECT_EQ(ovex_inet_last_error(), OVEX_INET_ERROR_INCORRECT_HANDLE_TYPE);
    EXPECT_FALSE(ovex_inet_query_status_code(request, &status));  // nothing sent yet
    EXPECT_EQ(ovex_inet_last_error(), OVEX_INET_ERROR_INCORRECT_HANDLE_STATE);

    uint32_t otherThreadError = 0;
    std::thread([&] {
        ovex_inet_query_status_code(request, &status);
        otherThreadError = ovex_inet_last_error();
    }).join();
    EXPECT_EQ(otherThreadError, OVEX_INET_ERROR_INCORRECT_HANDLE_STATE);

    // Closing the session closes what was made from it.
    ASSERT_TRUE(ovex_inet_close_handle(s));
    sessions_.clear();
    for (OvexInetHandle h : {s, connection, request}) {
        EXPECT_FALSE(ovex_inet_close_handle(h));
        EXPECT_EQ(ovex_inet_last_error(), OVEX_INET_ERROR_INVALID_HANDLE);
    }
    EXPECT_FALSE(ovex_inet_close_handle(reinterpret_cast<OvexInetHandle>(uintptr_t(0xdead))));
}

TEST_F(InetTest, TextsThatWouldBreakTheRequestAreRefused)
{
    OvexInetHandle s = session();
    OvexInetHandle connection = ovex_inet_connect(s, "127.0.0.1", 1, 0);
    EXPECT_EQ(ovex_inet_open_session("agent\r\nX-Injected: 1", 0), nullptr);
    EXPECT_EQ(ovex_inet_connect(s, "host.example/evil", 80, 0), nullptr);
    EXPECT_EQ(ovex_inet_connect(s, "user@host.example", 80, 0), nullptr);
    EXPECT_EQ(ovex_inet_open_request(connection, "POST", "/a path", nullptr, 0, 0), nullptr);
    EXPECT_EQ(ovex_inet_open_request(connection, "POST", "no-slash", nullptr, 0, 0), nullptr);
    EXPECT_EQ(ovex_inet_open_request(connection, "PO ST", "/", nullptr, 0, 0), nullptr);
    const char* badAccept[] = {"text/xml\r\nX-Injected: 1", nullptr};
    EXPECT_EQ(ovex_inet_open_request(connection, "POST", "/", badAccept, 0, 0), nullptr);

    OvexInetHandle request = ovex_inet_open_request(connection, "POST", "/", nullptr, 0, 0);
    EXPECT_FALSE(ovex_inet_send_request(request, "X-Bad\r\n", "", 0));
    EXPECT_EQ(ovex_inet_last_error(), OVEX_INET_ERROR_INVALID_PARAMETER);
}

TEST_F(InetTest, ConnectedStateIsProcessWide)
{
    uint32_t state = 0;
    ASSERT_TRUE(ovex_inet_query_connected_state(&state));
    EXPECT_EQ(state, OVEX_INET_STATE_CONNECTED);
    ASSERT_TRUE(ovex_inet_set_connected_state(OVEX_INET_STATE_DISCONNECTED_BY_USER));
    std::thread([&] { ovex_inet_query_connected_state(&state); }).join();
    EXPECT_EQ(state, OVEX_INET_STATE_DISCONNECTED_BY_USER);
    EXPECT_FALSE(ovex_inet_set_connected_state(0x12345));
    EXPECT_EQ(ovex_inet_last_error(), OVEX_INET_ERROR_INVALID_PARAMETER);
    EXPECT_EQ(ovex_inet_attempt_connect(), OVEX_INET_ERROR_SUCCESS);
}

// What the launcher will do: load the library by its file name and resolve every entry
// point, in order, through the loader's types.
TEST(InetLibraryTest, LoadsByNameAndResolvesEveryEntryPoint)
{
    const std::string file = std::string(OVEX_INET_LIBRARY_DIR) + "/" + OVEX_INET_LIBRARY_NAME;
    void* library = dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(library, nullptr) << dlerror();
    for (const char* name :
         {"ovex_inet_api_version", "ovex_inet_last_error", "ovex_inet_attempt_connect",
          "ovex_inet_query_connected_state", "ovex_inet_set_connected_state", "ovex_inet_set_default_timeouts",
          "ovex_inet_open_session", "ovex_inet_split_url", "ovex_inet_set_status_callback", "ovex_inet_connect",
          "ovex_inet_open_request", "ovex_inet_send_request", "ovex_inet_query_status_code",
          "ovex_inet_query_content_length", "ovex_inet_read", "ovex_inet_close_handle"})
        EXPECT_NE(dlsym(library, name), nullptr) << name;
    auto version = reinterpret_cast<ovex_inet_api_version_fn>(dlsym(library, "ovex_inet_api_version"));
    ASSERT_NE(version, nullptr);
    EXPECT_EQ(version(), OVEX_INET_API_VERSION);
    // Nothing of the implementation leaks out beside the entry points.
    EXPECT_EQ(dlsym(library, "_ZN8ovexinet12setLastErrorEj"), nullptr);
    dlclose(library);
}

}  // namespace
