/*
 * Tests SerialNumberMaker, which builds a serial number according to a mode letter, wraps it in a
 * prefix and suffix, and keeps it once made. Time modes read an injected FakeClock when
 * constructed and when the number is made. Registry modes read a value, and a missing value may
 * show message boxes, captured by RecordingSink, and request quit. Results are held to 49 UTF-16
 * units and never end inside a surrogate pair.
 */
#include "regengine/core/SerialNumberMaker.h"

#include "platform/registry/Registry.h"
#include "platform/ui/Ui.h"

#include "tests/support/FakeClock.h"
#include "tests/support/RecordingSink.h"

#include <QDateTime>

#include <gtest/gtest.h>

using namespace engine;

namespace {

// The tests run with TZ=UTC, so 1 January 1998 00:00:00 local standard time is this.
constexpr qint64 k1998 = 883612800;

// The clock is set before construction and advanced before Make, so the number has nine digits of
// seconds since 1998 and four of elapsed seconds. The expected values show both wrap: 1000000005
// gives 000000005, and 1234 elapsed gives 0234.
TEST(SerialNumberMaker, TimeBasedNumbers)
{
    ASSERT_EQ(QDateTime(QDate(1998, 1, 1), QTime(0, 0), Qt::UTC).toSecsSinceEpoch(), k1998);
    struct Case {
        const char* name;
        qint64 sinceEpoch, elapsed;
        const char16_t* expected;
    };
    const Case cases[] = {
        {"at the epoch", 0, 0, u"AB0000000000000"},
        {"a day and a bit in", 86400 + 5, 42, u"AB0000864050042"},
        {"the last nine-digit second, 2029-09-09 01:46:39", 999999999, 999, u"AB9999999990999"},
        {"after 2029-09-09 the width stays", 1000000005, 1234, u"AB0000000050234"},
        {"much later", 3000000007LL, 7, u"AB0000000070007"},
    };
    for (const Case& c : cases) {
        testsupport::FakeClock clock;
        clock.seconds = k1998 + c.sinceEpoch;
        SerialNumberMaker maker(&clock);
        maker.SetMode(u'A');
        maker.SetAffixes(QStringLiteral("AB"), QString());
        clock.seconds += c.elapsed;
        maker.Make();
        EXPECT_TRUE(maker.IsMade()) << c.name;
        EXPECT_EQ(maker.GetResult(), QString::fromUtf16(c.expected)) << c.name;
    }
}

TEST(SerialNumberMaker, RandomTailAndUnknownModes)
{
    testsupport::FakeClock clock;
    clock.seconds = k1998 + 123456789;
    SerialNumberMaker maker(&clock);
    // Seconds 123456789 give the first nine digits, and the expected values show a four-digit tail
    // below 1000.
    maker.SetMode(u'C');
    maker.Make();
    const QString result = maker.GetResult();
    ASSERT_EQ(result.size(), 13);
    EXPECT_TRUE(result.startsWith(u"1234567890"));
    EXPECT_LT(result.mid(9).toInt(), 1000);

    // These letters, lowercase 'c' and a null letter all fall back to mode 'A'.
    for (QChar letter : {QChar(u'Z'), QChar(u'a'), QChar(u'c'), QChar()}) {
        maker.SetMode(letter);
        EXPECT_EQ(maker.GetMode(), u'A');
    }
}

TEST(SerialNumberMaker, ResultIsMadeOnceAndKept)
{
    testsupport::FakeClock clock;
    clock.seconds = k1998 + 10;
    SerialNumberMaker maker(&clock);
    maker.SetMode(u'A');
    maker.SetAffixes(QStringLiteral("P-"), QStringLiteral("-S"));
    // GetResult makes the number when it has not been made. Ten seconds give 000000010 plus
    // elapsed 0000.
    const QString first = maker.GetResult();
    EXPECT_EQ(first, u"P-0000000100000-S");
    // Once made, the result no longer follows the clock.
    clock.seconds += 77;
    EXPECT_EQ(maker.GetResult(), first);

    maker.SetAffixes(QString(), QStringLiteral("-T"));
    // Reset clears both the result and the mode. With no mode, CheckMade succeeds without asking
    // for anything.
    maker.Reset();
    EXPECT_FALSE(maker.IsMade());
    EXPECT_TRUE(maker.GetMode().isNull());
    EXPECT_TRUE(maker.CheckMade()) << "no mode asks for nothing";
    maker.SetResult(QStringLiteral("given"));
    EXPECT_TRUE(maker.IsMade());
    EXPECT_EQ(maker.GetResult(), u"given");
}

TEST(SerialNumberMaker, TextsAreCutToTheirBuffers)
{
    testsupport::FakeClock clock;
    clock.seconds = k1998;
    SerialNumberMaker maker(&clock);
    maker.SetMode(u'A');
    // Each affix is 45 units, but the result is held to 49. The prefix is cut to 39, the digits
    // fill the other ten, and no room is left for the suffix.
    maker.SetAffixes(QString(45, u'p'), QString(45, u's'));
    maker.Make();
    const QString result = maker.GetResult();
    EXPECT_EQ(result.size(), 49);
    EXPECT_EQ(result, QString(39, u'p') + QStringLiteral("0000000000"));
    maker.SetResult(QString(60, u'r'));
    EXPECT_EQ(maker.GetResult().size(), 49);

    // Thai letters before emoji: the cuts end between whole characters all the same.
    const QString thai = QStringLiteral("\u0E01\u0E02");
    const QString emoji = QStringLiteral("\U0001F600");
    maker.SetResult(thai + emoji.repeated(40));
    // Two Thai units plus 23 emoji make 48. A 24th emoji would make 50, over the limit of 49.
    EXPECT_EQ(maker.GetResult(), thai + emoji.repeated(23));
    ASSERT_TRUE(platform::Registry::setValue(platform::RootKey::LocalMachine, QStringLiteral("SOFTWARE\\Maker"),
                                             QStringLiteral("Serial"),
                                             platform::RegValue::fromString(thai + emoji.repeated(40))));
    SerialNumberMaker fromRegistry(&clock);
    fromRegistry.SetMode(u'R');
    fromRegistry.SetValueName(QStringLiteral("SOFTWARE\\Maker\\Serial"));
    fromRegistry.SetAffixes(QStringLiteral("<<"), thai + emoji.repeated(30));
    fromRegistry.Make();
    // "<<", the Thai letters and 22 emoji make 48 units, so the suffix is dropped and the value is
    // cut to whole emoji.
    EXPECT_EQ(fromRegistry.GetResult(), QStringLiteral("<<") + thai + emoji.repeated(22));
}

TEST(SerialNumberMaker, RegistryModes)
{
    ASSERT_TRUE(platform::Registry::setValue(platform::RootKey::LocalMachine, QStringLiteral("SOFTWARE\\Maker"),
                                             QStringLiteral("Serial"),
                                             platform::RegValue::fromString(QStringLiteral("SN-42"))));
    testsupport::RecordingSink sink;

    // For mode 'R' the value name holds both the key path and the value, and the affixes wrap the
    // value read.
    SerialNumberMaker byName;
    byName.SetMode(u'R');
    byName.SetValueName(QStringLiteral("SOFTWARE\\Maker\\Serial"));
    byName.SetAffixes(QStringLiteral("<"), QStringLiteral(">"));
    byName.Make();
    EXPECT_TRUE(byName.IsMade());
    EXPECT_EQ(byName.GetResult(), u"<SN-42>");

    SerialNumberMaker missing;
    missing.SetMode(u'R');
    missing.SetValueName(QStringLiteral("SOFTWARE\\Maker\\Nothing"));
    missing.Make();
    // A missing value in mode 'R' leaves the maker unmade with no message box and no quit.
    EXPECT_FALSE(missing.IsMade());
    EXPECT_FALSE(missing.CheckMade());
    EXPECT_TRUE(sink.boxes.empty());

    SerialNumberMaker byPath;
    // Mode 't' reads the registry path and adds no affixes here.
    byPath.SetMode(u't');
    EXPECT_TRUE(byPath.IsNeverReused());
    byPath.SetRegistryPath(QStringLiteral("SOFTWARE\\Maker\\Serial"));
    byPath.Make();
    EXPECT_TRUE(byPath.IsMade());
    EXPECT_EQ(byPath.GetResult(), u"SN-42");
    EXPECT_FALSE(platform::quitPending());
}

// Without the value the launcher was started for, the user is told and the program ends.
TEST(SerialNumberMaker, MissingParameterWarnsAndQuits)
{
    testsupport::RecordingSink sink;
    SerialNumberMaker maker;
    maker.SetMode(u'T');
    // Even with a prefix set, the failed result stays empty.
    maker.SetAffixes(QStringLiteral("SOFTWARE\\"), QString());
    maker.SetRegistryPath(QStringLiteral("NoSuch\\Value"));
    maker.Make();
    EXPECT_FALSE(maker.IsMade());
    ASSERT_EQ(sink.boxes.size(), 1u);
    EXPECT_EQ(sink.boxes[0].caption, u"Missing Parameter");
    EXPECT_TRUE(sink.boxes[0].text.startsWith(u"Missing required input parameter. Please click on the shortcut"));
    // The missing value is reported once and a quit is requested.
    EXPECT_TRUE(platform::quitPending());
    EXPECT_EQ(maker.GetResult(), QString()) << "no affixes are added";
}

TEST(SerialNumberMaker, MetaModeOnlyWarns)
{
    testsupport::RecordingSink sink;
    SerialNumberMaker maker;
    maker.SetMode(u'm');
    maker.Make();
    EXPECT_FALSE(maker.IsMade());
    EXPECT_FALSE(maker.CheckMade());
    // Make and CheckMade together record two identical warnings, and nothing is made.
    ASSERT_EQ(sink.boxes.size(), 2u);
    for (const auto& box : sink.boxes) {
        EXPECT_EQ(box.text, u"Must put define in Meta Program");
        EXPECT_EQ(box.caption, u"Developer Warning");
    }
}

}  // namespace
