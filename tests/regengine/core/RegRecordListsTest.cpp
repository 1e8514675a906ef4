/*
 * Checks how RegRecordLists builds a record. The record is a given header followed by the stored
 * values, the fields set by kind letter and the derived fields. Each derived text goes through an
 * optional filler and is then held to kDerivedTextLimit. Every case builds its own RegRecordLists,
 * so nothing carries over between cases.
 */
#include "regengine/core/Field.h"
#include "regengine/core/RegRecordLists.h"

#include <QStringList>

#include <gtest/gtest.h>

using namespace engine;

namespace {

// Flattens a list into space-separated "CODE=value" pairs in list order, so one string compare
// checks both the order and the contents of a record.
QString codes(const FieldList& list)
{
    QStringList out;
    for (const auto& field : list)
        out << FieldCodeToString(field->GetCode()) + u'=' + field->GetValue();
    return out.join(u' ');
}

// The record is made without any window: the header comes in read back from a packet, and
// derived texts get their tags from the caller.
TEST(RegRecordLists, TheWholeRecordStartsWithTheGivenHeaderAndTakesDerivedTextsFromTheFiller)
{
    RegRecordLists lists;
    // By the expected record, the later StoredValues write wins for NAME, the empty 'U' EMPT
    // leaves no trace beside the 'B' one, and the unknown kind 'X' adds no LOST field.
    lists.SetFieldByKind(u'U', FourCC("NAME"), QStringLiteral("Ada"));
    lists.SetFieldByKind(u'U', FourCC("EMPT"), QString());
    lists.SetFieldByKind(u'B', FourCC("EMPT"), QStringLiteral("blank"));
    lists.SetFieldByKind(u'X', FourCC("LOST"), QStringLiteral("no such kind"));
    lists.List(RegRecordLists::StoredValues).SetField(FourCC("NAME"), QStringLiteral("stored"));
    lists.List(RegRecordLists::DerivedFields).SetField(FourCC("DRVD"), QStringLiteral("<NAME>!"));
    // The header carries SECR but the expected record lacks it, so a field marked private is
    // dropped even when it comes from the header.
    lists.MarkPrivateField(FourCC("SECR"), true);
    FieldList header;
    header.SetField(FourCC("MFGR"), QStringLiteral("OVEX"));
    header.SetField(FourCC("SECR"), QStringLiteral("secret"));

    QStringList filled;
    const auto fill = [&filled](QString& text) {
        filled << text;
        text.replace(QStringLiteral("<NAME>"), QStringLiteral("Ada"));
    };
    // Header fields come first, then stored values, then fields set by kind, then derived fields.
    EXPECT_EQ(codes(lists.CompleteRecord(header, fill)), QStringLiteral("MFGR=OVEX NAME=stored EMPT=blank DRVD=Ada!"));
    // The filler runs once per derived text and sees the text before substitution.
    EXPECT_EQ(filled, QStringList{QStringLiteral("<NAME>!")});
    EXPECT_EQ(codes(lists.AssembleRecord(nullptr)), QStringLiteral("NAME=stored EMPT=blank DRVD=<NAME>!"))
        << "without a filler the text stays as written";
    // Any index outside 0 to kListCount - 1 yields nullptr rather than a list.
    EXPECT_EQ(lists.GetList(RegRecordLists::kListCount), nullptr);
    EXPECT_EQ(lists.GetList(-1), nullptr);
}

// A derived text is held to its limit after substitution, and the cut never leaves half a
// surrogate pair behind.
TEST(RegRecordLists, ADerivedTextIsCutToItsLimitBetweenCharacters)
{
    struct Case {
        const char* name;
        QString text;
        qsizetype expectedSize;
    };
    // One code point outside the BMP, so two UTF-16 units. Example: limit - 1 letters plus this
    // emoji is limit + 1 units, and cutting at limit would split the pair, so only the letters
    // remain.
    const QString emoji = QStringLiteral("😀");
    const qsizetype limit = RegRecordLists::kDerivedTextLimit;
    const Case cases[] = {
        {"at the limit", QString(limit, u'a'), limit},
        {"one over", QString(limit + 1, u'a'), limit},
        {"pair across the limit", QString(limit - 1, u'a') + emoji, limit - 1},
        {"pair before the limit", QString(limit - 2, u'a') + emoji + u'b', limit},
        // Qt 6.4's grapheme finder reports boundaries inside the pairs after these letters.
        {"Devanagari letters before emoji", QStringLiteral("\u0915\u0916") + emoji.repeated(600), limit - 1},
        {"Malayalam letters before emoji", QStringLiteral("\u0D15\u0D16") + emoji.repeated(600), limit - 1},
        {"one letter longer than the limit goes whole code points", u'e' + QString(limit + 5, QChar(0x0301)), limit},
    };
    for (const Case& c : cases) {
        RegRecordLists lists;
        // The filler replaces the whole template with the case text, so the limit applies to the
        // text after substitution.
        lists.List(RegRecordLists::DerivedFields).SetField(FourCC("LONG"), QStringLiteral("<X>"));
        FieldList record;
        lists.AddDerivedFields(record, [&c](QString& text) { text = c.text; });
        const QString value = record.GetField(FourCC("LONG"));
        EXPECT_EQ(value.size(), c.expectedSize) << c.name;
        // Whatever the cut, the last unit is never a high surrogate without its low half.
        EXPECT_FALSE(value.back().isHighSurrogate()) << c.name;
    }
}

}  // namespace
