/*
 * Talks to the message service over XML-RPC. It works out the service URL, opens an asynchronous
 * internet session when the desktop reports a usable connection, and runs the two requests for a
 * manufacturer's channels and for offers matching its records. The constructor ends in one of
 * three states: a session failure stored in openFailure_, an offline state with connected_ false,
 * or a connected session with host, port, path and scheme taken from the URL. Each request throws
 * if the session failed and returns nothing when offline; otherwise it goes through Call, which
 * opens a connection for that one request and converts the reply.
 */
#include "client/ServerSession.h"

#include "client/Globals.h"
#include "client/MfgrEntry.h"
#include "client/Trace.h"
#include "client/XmlRpcRequest.h"
#include "platform/text/Format.h"
#include "platform/text/Utf8.h"

#include <QByteArray>

#include <xmlrpc.h>

namespace client {

namespace {

const QString kServicePath = QStringLiteral("/veldora/vask/rpc/ovex.php");

// "host" or "host:port", the host a name or an address (IPv6 in brackets).
bool IsHostAndPort(const QString& text)
{
    QString host = text;
    QString port;
    // The last colon splits off a port unless the text ends in ']'. So "[::1]" is a bare address,
    // while "[::1]:8080" gives the host "[::1]" and the port 8080.
    const qsizetype colon = text.lastIndexOf(QLatin1Char(':'));
    if (colon >= 0 && !text.endsWith(QLatin1Char(']'))) {
        host = text.left(colon);
        port = text.mid(colon + 1);
        bool ok = false;
        const uint number = port.toUInt(&ok);
        // toUInt accepts a leading plus sign, hence the separate check. "host:", "host:0" and
        // "host:70000" are also refused.
        if (!ok || number == 0 || number > 65535 || port.startsWith(QLatin1Char('+')))
            return false;
    }
    if (host.isEmpty())
        return false;
    if (host.startsWith(QLatin1Char('['))) {
        if (!host.endsWith(QLatin1Char(']')))
            return false;
        // The bracketed part may hold only hex digits, colons and dots.
        for (QChar c : host.mid(1, host.size() - 2)) {
            if (!(c.isDigit() || (c.toLower() >= QLatin1Char('a') && c.toLower() <= QLatin1Char('f')) ||
                  c == QLatin1Char(':') || c == QLatin1Char('.')))
                return false;
        }
        return true;
    }
    // A name or IPv4 address is limited to ASCII letters, digits, dots and hyphens; an underscore,
    // for instance, fails.
    for (QChar c : host) {
        if (!(c.isDigit() || (c >= QLatin1Char('a') && c <= QLatin1Char('z')) ||
              (c >= QLatin1Char('A') && c <= QLatin1Char('Z')) || c == QLatin1Char('.') || c == QLatin1Char('-')))
            return false;
    }
    return true;
}

template <typename Record>
std::vector<Record> RecordsFromReply(XMLRPC_VALUE reply, Record (*convert)(XMLRPC_VALUE))
{
    std::vector<Record> records;
    // A missing reply, or one that is not an array, gives an empty list.
    if (reply == nullptr || XMLRPC_GetValueTypeEasy(reply) != xmlrpc_type_array)
        return records;
    records.reserve(size_t(XMLRPC_VectorSize(reply)));
    for (XMLRPC_VALUE element = XMLRPC_VectorRewind(reply); element; element = XMLRPC_VectorNext(reply)) {
        // Elements that are not structs are skipped, so the list can be shorter than the space
        // reserved.
        if (XMLRPC_GetValueTypeEasy(element) == xmlrpc_type_struct)
            records.push_back(convert(element));
    }
    return records;
}

}  // namespace

QString MessageServiceUrl(bool testService)
{
    if (!testService)
        return QStringLiteral("https://") + QStringLiteral(OVEX_PRODUCTION_SERVICE_HOST) + kServicePath;
    QString host = QStringLiteral(OVEX_TEST_SERVICE_HOST);
    // The variable replaces only the test host; the scheme and path stay the same.
    const QString local = qEnvironmentVariable("OVEXKELVO_TEST_SERVICE");
    if (!local.isEmpty()) {
        if (!IsHostAndPort(local)) {
            qCWarning(lcClient, "OVEXKELVO_TEST_SERVICE is not host:port, so no test service is used: %s",
                      qUtf8Printable(local));
            // An invalid override gives an empty URL rather than falling back to the built-in test
            // host.
            return QString();
        }
        host = local;
    }
    return QStringLiteral("http://") + host + kServicePath;
}

RecordMap ServiceRequestMap(const QString& mfgrCode)
{
    RecordMap map;
    SetField(map, QStringLiteral("mfgr"), mfgrCode);
    // Only the first three characters of the language code are sent.
    SetField(map, QStringLiteral("lang"), QString::fromLatin1(client::runState().languageCode.left(3)));
    SetField(map, QStringLiteral("vers"), client::kVersionCode);
    return map;
}

ServerSession::ServerSession(const QString& url) : url_(url)
{
    // One question to the desktop's network service, which may take up to half a second:
    // the state it gives is the one the attempt to connect would ask for again, and with
    // no dial-up to start here, that attempt is made only where the answer leaves room.
    uint32_t state = OVEX_INET_STATE_CONNECTED;
    const bool known = ovex_inet_query_connected_state(&state) != 0;
    // When the user chose to go offline, there is no session and no connection attempt; the
    // requests then return empty lists.
    if (known && (state & OVEX_INET_STATE_DISCONNECTED_BY_USER) != 0)
        return;
    // When the state cannot be read, one connection attempt decides, and if it fails the session
    // stays offline.
    if (!known && ovex_inet_attempt_connect() != OVEX_INET_ERROR_SUCCESS)
        return;
    // A known disconnected state also leaves the session offline without trying to connect.
    if (known && (state & OVEX_INET_STATE_DISCONNECTED) != 0)
        return;
    // Asynchronous, so that the waits inside a call keep the interface running.
    const QByteArray agent = (client::kProductName + QLatin1Char('/') + client::kDisplayVersion).toUtf8();
    internet_ = ovex_inet_open_session(agent.constData(), OVEX_INET_FLAG_ASYNC);
    if (internet_ == nullptr) {
        // Not offline: the calls fail, so the check says so rather than finding nothing.
        openFailure_ = platform::formatText(QStringLiteral("Unable to open an internet session (error %u)"),
                                            ovex_inet_last_error());
        qCWarning(lcClient).noquote() << openFailure_;
        return;
    }
    char host[100];
    char path[1025];
    OvexInetUrlParts parts{0, host, sizeof host, 0, path, sizeof path};
    // A URL that cannot be split leaves connected_ false, so the requests return empty lists. The
    // open session handle is still closed by the destructor.
    if (!ovex_inet_split_url(url.toUtf8().constData(), &parts))
        return;
    host_ = platform::fromUtf8(host);
    port_ = parts.port;
    path_ = platform::fromUtf8(path);
    // secure_ is passed to each XmlRpcRequest built in Call.
    secure_ = parts.scheme == OVEX_INET_SCHEME_HTTPS;
    connected_ = true;
}

ServerSession::~ServerSession()
{
    if (internet_ != nullptr)
        ovex_inet_close_handle(internet_);
}

template <typename Read>
auto ServerSession::Call(const char* method, std::initializer_list<XMLRPC_VALUE> parameters, Read read)
    -> decltype(read(XMLRPC_VALUE()))
{
    // Each call opens its own connection to host_ and port_. The Close guard releases it on every
    // exit, including the throw below.
    OvexInetHandle connection = ovex_inet_connect(internet_, host_.toUtf8().constData(), port_, 0);
    struct Close {
        OvexInetHandle handle;
        ~Close()
        {
            if (handle != nullptr)
                ovex_inet_close_handle(handle);
        }
    } close{connection};

    XmlRpcRequest request(connection, path_, QString::fromLatin1(method), secure_);
    // Parameters go into the request's vector in the order given.
    for (XMLRPC_VALUE parameter : parameters)
        XMLRPC_AddValueToVector(request.Parameters(), parameter);
    if (!request.Send()) {
        qCWarning(lcClient, "%s failed (%d): %s", method, request.ErrorCode(), qUtf8Printable(request.ErrorText()));
        // The failure is logged and then thrown as ProxyError with the request's own text and
        // code; no reply is read.
        throw ProxyError(request.ErrorText(), request.ErrorCode());
    }
    return read(request.ResponseValue());
}

void ServerSession::ThrowIfNotOpened() const
{
    if (!openFailure_.isEmpty())
        throw ProxyError(openFailure_, -2);
}

std::vector<Channel> ServerSession::GetChannelsForMfgr(const RecordMap& requestMap)
{
    // The stored failure is thrown before the connected_ test, which would otherwise return an
    // empty list for a session that never opened.
    ThrowIfNotOpened();
    if (!connected_)
        return {};
    return Call("getChannelsForMfgr", {MapToXmlRpcStruct(requestMap)}, &ChannelsFromReply);
}

std::vector<Message> ServerSession::GetOffersForRecords(const RecordMap& requestMap, const MfgrEntry& entry)
{
    ThrowIfNotOpened();
    if (!connected_)
        return {};
    // The request map and the records parameter from BuildRecordsParam are the two call
    // parameters, in that order.
    return Call("getOffersForRecords", {MapToXmlRpcStruct(requestMap), entry.BuildRecordsParam()}, &OffersFromReply);
}

std::vector<Channel> ServerSession::ChannelsFromReply(XMLRPC_VALUE reply)
{
    // Each struct in the reply becomes a Channel through Channel::FromXmlRpc.
    return RecordsFromReply<Channel>(reply, &Channel::FromXmlRpc);
}

std::vector<Message> ServerSession::OffersFromReply(XMLRPC_VALUE reply)
{
    return RecordsFromReply<Message>(reply, &Message::FromXmlRpc);
}

}  // namespace client
