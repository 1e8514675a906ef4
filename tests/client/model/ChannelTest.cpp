/*
 * Tests Channel, which is built either from a registration record or from a service XML-RPC
 * struct, and is stored in SQLite through CreateSchema, Save and Load. Either way, the
 * whitespace-separated or array "fields" value becomes a list of field codes with repeats removed,
 * and the raw "fields" entry is dropped. IsSame matches channels by name and maker regardless of
 * case. The store tests reopen the database between Save and Load, so each check sees only what
 * reached the file.
 */
#include "client/Channel.h"
#include "tests/client/model/ModelTestSupport.h"

#include <gtest/gtest.h>

#include <xmlrpc.h>

using namespace client;

namespace {

using modeltest::count;
using modeltest::rows;

TEST(Channel, FromSectionSplitsFieldCodes)
{
    // Leading, trailing and doubled spaces must yield no empty codes.
    const Channel c(RecordMap{{"name", "Critical_Updates"}, {"fields", "  MFGR  SRNM PRNM  "}, {"title", "T"}});
    EXPECT_EQ(c.fieldCodes, QStringList({"MFGR", "SRNM", "PRNM"}));
    EXPECT_FALSE(c.fields.contains("fields"));
    EXPECT_EQ(c.Name(), "Critical_Updates");  // a file keeps the case of its names
    // No id is assigned until Save runs.
    EXPECT_TRUE(c.chnid.isEmpty());
}

// ChannelField holds a code once per channel: a code given twice, by a registration file or
// by the service, counts once, where it first stood.
TEST(Channel, ARepeatedFieldCodeCountsOnce)
{
    // Each code keeps the position where it first appeared, so "MODL SRNM MODL SRNM" gives MODL,
    // SRNM.
    EXPECT_EQ(Channel(RecordMap{{"name", "a"}, {"fields", "MODL SRNM MODL  SRNM"}}).fieldCodes,
              QStringList({"MODL", "SRNM"}));
    EXPECT_EQ(Channel(RecordMap{{"name", "a"}, {"fields", "MODL modl"}}).fieldCodes, QStringList({"MODL", "modl"}))
        << "codes keep their case, as the record's keys do";
    // The service array MODL, CTRY, MODL follows the same rule and yields two codes.
    XMLRPC_VALUE v = modeltest::fromXml(
        "<value><struct><member><name>name</name><value><string>a</string></value></member>"
        "<member><name>fields</name><value><array><data><value><string>MODL</string></value>"
        "<value><string>CTRY</string></value><value><string>MODL</string></value></data></array></value></member>"
        "</struct></value>");
    ASSERT_NE(v, nullptr);
    const Channel fromService = Channel::FromXmlRpc(v);
    // The value is freed right after FromXmlRpc, so the Channel must not depend on it afterwards.
    XMLRPC_CleanupValue(v);
    EXPECT_EQ(fromService.fieldCodes, QStringList({"MODL", "CTRY"}));
}

TEST(Channel, FromServiceStruct)
{
    // The service capitalises member names, but the keys are expected in lower case; "Name" is
    // read back as "critical_updates", and the UTF-8 title decodes to é.
    XMLRPC_VALUE v = modeltest::fromXml(
        "<value><struct>"
        "<member><name>Name</name><value><string>Critical_Updates</string></value></member>"
        "<member><name>Title</name><value><string>Caf\xc3\xa9 'news'</string></value></member>"
        "<member><name>fields</name><value><array><data>"
        "<value><string>MODL</string></value><value><int>7</int></value><value><struct/></value>"
        "<value><string>CTRY</string></value></data></array></value></member>"
        "<member><name>priority</name><value><int>3</int></value></member>"
        "<member><name>weight</name><value><double>1.5</double></value></member>"
        "<member><name>tags</name><value><array><data><value><string>x</string></value></data></array></value></member>"
        "</struct></value>");
    ASSERT_NE(v, nullptr);
    const Channel c = Channel::FromXmlRpc(v);
    XMLRPC_CleanupValue(v);
    EXPECT_EQ(c.Name(), "critical_updates");
    EXPECT_EQ(GetField(c.fields, "title"), "Caf\u00e9 'news'");
    // The int 7 becomes the code "7", while the empty struct inside the array is skipped.
    EXPECT_EQ(c.fieldCodes, QStringList({"MODL", "7", "CTRY"}));
    EXPECT_EQ(GetField(c.fields, "priority"), "3");
    // The int member "priority" is kept as text, but the double and array members are not kept.
    EXPECT_FALSE(c.fields.contains("weight"));
    EXPECT_FALSE(c.fields.contains("tags"));
    // The file's spelling and the service's are one channel.
    Channel fromService = c;
    fromService.fields.insert("mfgr", "OVEX");
    // The service's lowercased name and the file's mixed-case spelling match once both carry the
    // same maker.
    EXPECT_TRUE(fromService.IsSame(Channel(RecordMap{{"name", "Critical_Updates"}, {"mfgr", "OVEX"}})));
}

// A "fields" member that is no array, and members that are no strings, are passed over.
TEST(Channel, FromServiceStructOddMembers)
{
    // Each reply places an unusable member before a valid string "name", so Name() returning "a"
    // shows that reading continued past the bad member.
    const char* const replies[] = {
        "<value><struct><member><name>fields</name><value><string>MODL CTRY</string></value></member>"
        "<member><name>name</name><value><string>a</string></value></member></struct></value>",
        "<value><struct><member><name>fields</name><value><int>4</int></value></member>"
        "<member><name>name</name><value><string>a</string></value></member></struct></value>",
        "<value><struct><member><name>name</name><value><boolean>1</boolean></value></member>"
        "<member><name>name</name><value><string>a</string></value></member></struct></value>",
    };
    for (const char* reply : replies) {
        XMLRPC_VALUE v = modeltest::fromXml(reply);
        const Channel c = Channel::FromXmlRpc(v);
        XMLRPC_CleanupValue(v);
        EXPECT_TRUE(c.fieldCodes.isEmpty()) << reply;
        EXPECT_FALSE(c.fields.contains("fields")) << reply;
        EXPECT_EQ(c.Name(), "a") << reply;
    }
    // A null value gives an empty channel rather than a failure.
    EXPECT_TRUE(Channel::FromXmlRpc(nullptr).fields.isEmpty());
}

TEST(Channel, IsSameIgnoresCaseOfNameAndMaker)
{
    const Channel a(RecordMap{{"name", "Critical_Updates"}, {"mfgr", "OVEX"}});
    EXPECT_TRUE(a.IsSame(Channel(RecordMap{{"name", "critical_updates"}, {"mfgr", "ovex"}})));
    // Only the maker differs here, and that alone makes the channels differ.
    EXPECT_FALSE(a.IsSame(Channel(RecordMap{{"name", "critical_updates"}, {"mfgr", "ACME"}})));
    EXPECT_FALSE(a.IsSame(Channel(RecordMap{{"name", "service_alerts"}, {"mfgr", "OVEX"}})));
}

TEST(ChannelStore, RoundTripAndResave)
{
    sqlite3* db = Database::Instance();
    ASSERT_TRUE(Channel::CreateSchema(db));
    // The apostrophes check that quoting in the stored values survives the write and read.
    Channel c(RecordMap{{"name", "o'brien's"},
                        {"mfgr", "OVEX"},
                        {"title", "It's new"},
                        {"description", "'quoted'"},
                        {"fields", "MODL CTRY"},
                        {"extra", "kept in memory only"}});
    ASSERT_TRUE(c.Save(db));
    // The first save into an empty table is given id "1".
    EXPECT_EQ(c.chnid, "1");

    // Reopening makes Load read through a fresh connection, so the checks see only what was
    // written to the file.
    db = modeltest::reopen();
    Channel loaded = Channel::Load("1", db);
    EXPECT_EQ(loaded.chnid, "1");
    // The "extra" entry and the "fields" entry are not among the loaded fields.
    EXPECT_EQ(loaded.fields,
              (RecordMap{{"name", "o'brien's"}, {"mfgr", "OVEX"}, {"title", "It's new"}, {"description", "'quoted'"}}));
    loaded.fieldCodes.sort();  // rows come in the table's order, not the order saved
    EXPECT_EQ(loaded.fieldCodes, QStringList({"CTRY", "MODL"}));

    // The second save's codes are the only ones left.
    loaded.fieldCodes = {"USID"};
    // Saving again replaces the channel's code rows rather than adding to them.
    ASSERT_TRUE(loaded.Save(db));
    db = modeltest::reopen();
    EXPECT_EQ(Channel::Load("1", db).fieldCodes, QStringList({"USID"}));
    EXPECT_EQ(count("Channel"), 1);

    // A new id under a stored maker and name replaces that row (UNIQUE(mfgr,name)).
    Channel twin(RecordMap{{"name", "o'brien's"}, {"mfgr", "OVEX"}, {"title", "twin"}});
    // The twin gets id "2" and takes the place of row 1, so a single row remains.
    ASSERT_TRUE(twin.Save(db));
    EXPECT_EQ(twin.chnid, "2");
    EXPECT_EQ(rows("SELECT chnid,title FROM Channel", {"chnid", "title"}), QStringList({"2|twin"}));

    // An unknown id comes back as a channel holding only that id, not as an error.
    const Channel unknown = Channel::Load("99", db);
    EXPECT_EQ(unknown.chnid, "99");
    EXPECT_TRUE(unknown.fields.isEmpty());
    EXPECT_TRUE(unknown.fieldCodes.isEmpty());
}

// Without its Channel table NextId fails; the save must not file field rows under ''.
TEST(ChannelStore, FailedIdWritesNothing)
{
    sqlite3* db = Database::Instance();
    // Only ChannelField exists, so allocating the id fails; the save must report false and leave
    // no rows behind.
    Database::Query("CREATE TABLE ChannelField ( chnid INTEGER NOT NULL, field TEXT NOT NULL, UNIQUE(chnid,field) )",
                    db);
    Channel c(RecordMap{{"name", "a"}, {"mfgr", "OVEX"}, {"fields", "MODL"}});
    EXPECT_FALSE(c.Save(db));
    EXPECT_TRUE(c.chnid.isEmpty());
    EXPECT_EQ(count("ChannelField"), 0);
}

}  // namespace
