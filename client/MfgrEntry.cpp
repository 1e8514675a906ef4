/*
 * Holds one manufacturer's channels and registration records, merges channel lists from the
 * message service into them, and builds the records parameter of the offers request.
 * CollectChannels passes each service channel through AddChannel, which keeps one channel per name
 * and manufacturer, and subscribes every record to a newly seen channel. BuildRecordsParam reads
 * the records' subscriptions back through FindChannel to choose which record fields to send.
 * ApplySubscriptions and Manufacturer::Save store their results and then call Database::Commit.
 */
#include "client/MfgrEntry.h"

#include "client/Database.h"
#include "common/xmlrpc/Call.h"
#include "platform/text/Ascii.h"
#include "platform/text/Format.h"

#include <xmlrpc.h>

#include <limits>

namespace client {

MfgrEntry::MfgrEntry(const QString& code, const RecordMap& map)
    : code(code), fullname(GetField(map, QStringLiteral("fullname")))
{}

bool MfgrEntry::AddChannel(const Channel& channel, bool replace)
{
    // Returns false for a channel already held, whether or not it was replaced, so a caller can
    // tell when a channel is newly added.
    for (Channel& stored : channels) {
        if (!stored.IsSame(channel))
            continue;
        if (replace) {
            // The stored chnid is kept so that a later save rewrites the existing row instead of
            // adding a new one.
            const QString chnid = stored.chnid;
            stored = channel;
            stored.chnid = chnid;
        }
        return false;
    }
    channels.push_back(channel);
    return true;
}

void MfgrEntry::CollectChannels(const std::vector<Channel>& serviceChannels)
{
    for (const Channel& given : serviceChannels) {
        Channel copy = given;
        // A service channel that names no manufacturer is filed under this entry's code, which
        // also lets IsSame match it against the stored channels of this entry.
        if (copy.Mfgr().isEmpty())
            copy.fields.insert(QStringLiteral("mfgr"), code);
        // Only a channel new to this entry is subscribed for every record; a known channel just
        // takes the service's fields.
        if (AddChannel(copy, true))
            for (RegRecord& record : records)
                record.AddSubscription(copy.Name());
    }
}

const Channel* MfgrEntry::FindChannel(const QString& name) const
{
    // Names are compared ignoring ASCII case, and the first match is returned. The pointer stays
    // valid only until channels changes.
    for (const Channel& channel : channels)
        if (platform::asciiEqualsIgnoreCase(channel.Name(), name))
            return &channel;
    return nullptr;
}

// The wire's integer is 32 bits; a time past 2038 is sent as the largest one rather than
// wrapping into the past, which would ask the service for every message again.
static int wireTime(qint64 time)
{
    if (time > std::numeric_limits<int>::max())
        return std::numeric_limits<int>::max();
    // A negative time, such as -1, is sent as 0.
    if (time < 0)
        return 0;
    return int(time);
}

XMLRPC_VALUE MfgrEntry::BuildRecordsParam() const
{
    XMLRPC_VALUE result = XMLRPC_CreateVector(nullptr, xmlrpc_vector_array);
    for (const RegRecord& record : records) {
        RecordMap data;
        XMLRPC_VALUE channelsArray = XMLRPC_CreateVector("channels", xmlrpc_vector_array);
        for (const Subscription& s : record.subscriptions) {
            // A subscription to a channel this entry does not hold sends neither data nor a
            // channel entry.
            const Channel* channel = FindChannel(s.chnname);
            if (!channel)
                continue;
            // A field asked for by several channels is written once, because the map is keyed on
            // the code. A field the record lacks is sent as empty text.
            for (const QString& field : channel->fieldCodes)
                data.insert(field, GetField(record.fields, field));
            XMLRPC_VALUE item = XMLRPC_CreateVector(nullptr, xmlrpc_vector_struct);
            xmlrpc::AppendString(item, QStringLiteral("name"), s.chnname);
            XMLRPC_VectorAppendInt(item, "lastCheck", wireTime(s.lastCheck));
            XMLRPC_AddValueToVector(channelsArray, item);
        }
        // Each record becomes a struct with a "data" struct of field values and a "channels"
        // array. A record with no matching subscription is still sent, with both parts empty.
        XMLRPC_VALUE entry = XMLRPC_CreateVector(nullptr, xmlrpc_vector_struct);
        XMLRPC_VALUE dataStruct = MapToXmlRpcStruct(data);
        XMLRPC_SetValueID(dataStruct, "data", 4);
        XMLRPC_AddValueToVector(entry, dataStruct);
        XMLRPC_AddValueToVector(entry, channelsArray);
        XMLRPC_AddValueToVector(result, entry);
    }
    return result;
}

void MfgrEntry::ApplySubscriptions(const std::vector<Channel>& chosenChannels, sqlite3* db)
{
    for (RegRecord& record : records) {
        for (const Channel& channel : chosenChannels)
            record.AddSubscription(channel.Name());
        // After the chosen channels are added, every subscription whose name matches none of them,
        // ignoring ASCII case, is removed.
        std::erase_if(record.subscriptions, [&](const Subscription& s) {
            for (const Channel& channel : chosenChannels)
                if (platform::asciiEqualsIgnoreCase(channel.Name(), s.chnname))
                    return false;
            return true;
        });
        // Each record is saved on its own, and one commit afterwards covers all of them.
        record.Save(db);
    }
    Database::Commit(db);
}

namespace Manufacturer {

bool CreateSchema(sqlite3* db)
{
    return Database::Execute(
        {"CREATE TABLE IF NOT EXISTS Manufacturer ( mfgr TEXT NOT NULL PRIMARY KEY, fullname TEXT )"}, db);
}

void Save(sqlite3* db, const MfgrEntry& entry)
{
    // The mfgr primary key makes REPLACE overwrite the entry's earlier row. Quote doubles
    // apostrophes for the SQL literal.
    Database::Query(platform::formatText(QStringLiteral("REPLACE INTO Manufacturer (mfgr,fullname) VALUES ('%s','%s')"),
                                         Database::Quote(entry.code), Database::Quote(entry.fullname)),
                    db);
    Database::Commit(db);
}

}  // namespace Manufacturer

}  // namespace client
