/*
 * Tests the engine's text output and timing. A Displayer subclass that only records what reaches
 * its Clear and Append hooks shows how line ends, clear-first mode, disabling, error reports and
 * the write delay behave. FileDisplayer tests read back the bytes on disk, and Dumper tests route
 * hex dumps through a FileDisplayer or the recorder. A trace recorder and a fake clock cover the
 * ICU failure message and Timer's truncating units. Every file lives under the sandbox root, and
 * opening a path empties it, so the two dump tests that share dump.txt each read only their own
 * output.
 */
#include "regengine/core/Displayer.h"
#include "regengine/core/Dumper.h"
#include "regengine/core/FileDisplayer.h"
#include "regengine/core/Timer.h"

#include "platform/text/Characters.h"

#include "tests/support/FakeClock.h"
#include "tests/support/IcuAllocationFailure.h"
#include "tests/support/TestEnvironment.h"
#include "tests/support/TraceRecorder.h"

#include <QDir>

#include <gtest/gtest.h>

#include <cerrno>

using namespace engine;

namespace {

// Records what reaches the target, with the clock reading of each write.
class Recording : public Displayer {
public:
    // The clock goes to the base, which uses it for the delay, and is kept here so each Append can
    // stamp its time; with no clock, times stays empty.
    explicit Recording(const Clock* clock = nullptr) : Displayer(clock), clock_(clock) {}
    void Clear() override
    {
        text.clear();
        // Counted so the clear-first case can check for exactly one clear before its single write.
        ++clears;
    }
    void Append(QStringView s) override
    {
        // The base calls this once per piece of text, so times gets one entry per write and the
        // delay test can measure the gap between two of them.
        text += s;
        if (clock_ != nullptr)
            times.push_back(clock_->MonotonicMs());
    }
    QString text;
    int clears = 0;
    std::vector<qint64> times;

private:
    const Clock* clock_;
};

QString filePath(const QString& name)
{
    return QDir(testsupport::sandboxRoot()).filePath(name);
}

// A file written by a FileDisplayer, read back from its UTF-16LE bytes.
QString readUtf16(const QString& path)
{
    const QByteArray bytes = testsupport::readFile(path);
    // The byte count is halved to get a count of UTF-16 units; an odd last byte is left out.
    return QString::fromUtf16(reinterpret_cast<const char16_t*>(bytes.constData()), bytes.size() / 2);
}

TEST(Displayer, WritesWithLineEndsUnlessClearingFirst)
{
    Recording d;
    d.WriteLine(QStringLiteral("one"));
    d.Write(u"two", false);
    d.WriteChar(u'!');
    d.WriteNumber(-42);
    // Only WriteLine and WriteNumber end in CR LF here; Write with false and WriteChar add nothing
    // after their text.
    EXPECT_EQ(d.text, u"one\r\ntwo!-42\r\n");

    // The setter returns the previous setting. From then on each write clears the target first and
    // adds no line end, so only the last text remains.
    EXPECT_FALSE(d.SetClearFirst(true));
    d.WriteLine(QStringLiteral("only this"));
    EXPECT_EQ(d.text, u"only this");
    EXPECT_EQ(d.clears, 1);
}

TEST(Displayer, DisabledWritesNothingButReportsTheError)
{
    Recording d;
    EXPECT_TRUE(d.SetEnabled(false));
    d.WriteLine(QStringLiteral("hidden"));
    d.WriteChar(u'x');
    // ShowLastError reads errno and returns it even while disabled; only its text is held back.
    errno = ENOENT;
    EXPECT_EQ(d.ShowLastError(), ENOENT);
    EXPECT_TRUE(d.text.isEmpty());

    d.SetEnabled(true);
    errno = ENOENT;
    EXPECT_EQ(d.ShowLastError(), ENOENT);
    // Once enabled, the reported text is qt_error_string of the code plus a line end.
    EXPECT_EQ(d.text, qt_error_string(ENOENT) + QStringLiteral("\r\n"));
}

// The delay keeps each text readable: the second write waits out five tenths on the
// monotonic clock, the first does not wait at all.
TEST(Displayer, DelayWaitsBetweenWrites)
{
    testsupport::FakeClock clock;
    Recording d(&clock);
    EXPECT_EQ(d.SetDelay(5), 0);
    d.Write(u"first", false);
    // The fake clock adds up in slept the waits asked of it; the first write has no earlier write
    // to wait for.
    EXPECT_EQ(clock.slept, 0);
    d.Write(u"second", false);
    ASSERT_EQ(d.times.size(), 2u);
    EXPECT_GE(d.times[1] - d.times[0], 500);
    // 800 ms past the last write is more than the 500 ms delay, so the third write has nothing
    // left to wait for.
    clock.ms += 800;
    const qint64 before = clock.slept;
    d.Write(u"third", false);
    EXPECT_EQ(clock.slept, before) << "enough time had passed already";
}

TEST(FileDisplayer, WritesUtf16LittleEndianWithoutMark)
{
    const QString path = filePath(QStringLiteral("trace.txt"));
    FileDisplayer d;
    ASSERT_TRUE(d.Open(path));
    d.Write(u"ab", false);
    // Each write reaches the file at once, so it can be read back between writes: two bytes per
    // character, low byte first, with no byte order mark in front.
    EXPECT_EQ(testsupport::readFile(path), QByteArray("a\0b\0", 4));
    d.WriteLine(QString::fromUtf16(u"\u00E9\u20AC"));
    // Each of the two characters becomes its code unit low byte first, and WriteLine's CR and LF
    // follow as two more units.
    EXPECT_EQ(testsupport::readFile(path), QByteArray("a\0b\0\xE9\0\xAC\x20\r\0\n\0", 12));

    ASSERT_TRUE(d.Open(path));
    EXPECT_EQ(testsupport::readFile(path), QByteArray()) << "opening truncates";
    // Open fails when the folder is missing, and the WriteLine after it runs with no file open.
    EXPECT_FALSE(d.Open(filePath(QStringLiteral("no/such/folder/trace.txt"))));
    d.WriteLine(QStringLiteral("nowhere"));
}

TEST(Dumper, ListsTenBytesALineWithTheirCharacters)
{
    const QString path = filePath(QStringLiteral("dump.txt"));
    FileDisplayer file;
    ASSERT_TRUE(file.Open(path));
    Dumper dumper;
    dumper.Attach(&file);
    // Dump takes a title, the bytes and a number; the header line is the title, the byte count,
    // then '@' and that number.
    dumper.Dump(QStringLiteral("Sent"), "Hello, World", 3);
    // Rows hold ten bytes in two groups of five, led by the decimal offset; hex has no leading
    // zeros, and the characters follow '||' with a gap between the groups.
    const QString expected = QStringLiteral(
        "\r\nSent 12  @ 3"
        "\r\n"
        "   0    48 65 6c 6c 6f    2c 20 57 6f 72     ||  Hello   , Wor\r\n"
        "  10    6c 64     ||  ld\r\n");
    EXPECT_EQ(readUtf16(path), expected);
}

TEST(Dumper, ControlAndHighBytesShowAsDots)
{
    const QString path = filePath(QStringLiteral("dump.txt"));
    FileDisplayer file;
    ASSERT_TRUE(file.Open(path));
    Dumper dumper;
    dumper.Attach(&file);
    // Bytes below 0x20 and from 0x7f up show as dots, while the blank and printable bytes show as
    // themselves.
    const char data[] = {0x00, 0x1f, 0x20, 0x7e, 0x7f, char(0x80), char(0xff), 'A', 'z', '~', 0x0d};
    // An empty title drops the whole header, leaving only its line end before the rows.
    dumper.Dump(QString(), QByteArrayView(data, sizeof data), 0);
    EXPECT_EQ(readUtf16(path), QStringLiteral("\r\n"
                                              "   0     0 1f 20 7e 7f    80 ff 41 7a 7e     ||  .. ~.   ..Az~\r\n"
                                              "  10     d     ||  .\r\n"));
}

TEST(Dumper, TitleOnlyForNoBytesAndNothingWithoutDisplayer)
{
    Recording d;
    Dumper dumper;
    // With no displayer attached this dump goes nowhere, so the recorder later holds only the
    // second one.
    dumper.Dump(QStringLiteral("Lost"), "abc", 0);
    dumper.Attach(&d);
    // With no bytes only the header is written: no rows and no closing line end.
    dumper.Dump(QStringLiteral("Received"), QByteArrayView(), 17);
    EXPECT_EQ(d.text, u"\r\nReceived 0  @ 17");
}

// The text helpers below the engine have no trace of their own: what they could not do
// reaches the engine's.
TEST(EngineTrace, SaysWhenIcuGivesNoCharacterBoundaries)
{
    testsupport::TraceRecorder trace;
    {
        // While this object lives, ICU allocation fails, so characterCount falls back to code
        // points and counts e plus a combining acute as 2.
        testsupport::IcuAllocationFailure failure;
        ASSERT_TRUE(failure.Active());
        EXPECT_EQ(platform::characterCount(QStringLiteral("e\u0301")), 2);
    }
    EXPECT_TRUE(trace.Contains(QStringLiteral(
        "Text: ICU gives no character boundaries (U_MEMORY_ALLOCATION_ERROR); the text is cut at code points\r\n")))
        << trace.Text().toStdString();
    trace.Forget();
    // After the failure scope ICU works again: the same text is one character, and Forget ensures
    // any new trace text would show.
    EXPECT_EQ(platform::characterCount(QStringLiteral("e\u0301")), 1);
    EXPECT_TRUE(trace.Text().isEmpty());
}

TEST(Timer, ElapsedUnitsTruncate)
{
    testsupport::FakeClock clock;
    Timer timer(&clock);
    clock.ms += 2345;
    // 2345 ms truncates to 234 hundredths and 2 seconds; after adding 58655 the total is 61000 ms,
    // just past one whole minute.
    EXPECT_EQ(timer.ElapsedHundredths(), 234);
    EXPECT_EQ(timer.ElapsedSeconds(), 2);
    EXPECT_EQ(timer.ElapsedMinutes(), 0);
    clock.ms += 58655;
    EXPECT_EQ(timer.ElapsedMinutes(), 1);
    // Restart returns the clock reading it starts from, and elapsed time counts from there.
    EXPECT_EQ(timer.Restart(), clock.ms);
    EXPECT_EQ(timer.ElapsedHundredths(), 0);
}

}  // namespace
