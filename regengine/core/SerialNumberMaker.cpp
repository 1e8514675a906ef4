/*
 * Makes a serial number string in one of several modes: from the clock, with a timed or random
 * tail, or read from the local machine's registry. Setters store the mode, affixes, registry path
 * and value name, each cut to a fixed buffer length. Reset clears them and records the start time
 * that the timed modes measure from. GetResult makes the number on first use, Make wraps it in the
 * prefix and suffix, and CheckMade reports a mode that produced nothing.
 */
#include "regengine/core/SerialNumberMaker.h"

#include "regengine/core/Clock.h"
#include "regengine/core/EngineRegistry.h"
#include "regengine/core/ModalWait.h"

#include "platform/text/Cut.h"
#include "platform/text/Format.h"
#include "platform/ui/Ui.h"

#include <QDateTime>
#include <QRandomGenerator>
#include <QTimeZone>

namespace engine {

namespace {

// The sizes of the record's buffers, terminator excluded.
constexpr qsizetype kAffixLength = 39;
constexpr qsizetype kValueNameLength = 127;
constexpr qsizetype kResultLength = 49;

bool isKnownMode(QChar c)
{
    return QStringView(u"ACRTtMm").contains(c);
}

}  // namespace

// A null clock falls back to the system clock, so clock_ is never null. Reset must run after
// clock_ is set, because it reads the start time from it.
SerialNumberMaker::SerialNumberMaker(const Clock* clock) : clock_(clock != nullptr ? clock : &Clock::System())
{
    Reset();
}

void SerialNumberMaker::Reset()
{
    made_ = false;
    mode_ = QChar();
    neverReused_ = false;
    startTime_ = clock_->CurrentTime();
    prefix_.clear();
    suffix_.clear();
    registryPath_.clear();
    result_.clear();
    valueName_.clear();
}

void SerialNumberMaker::SetMode(QChar letter)
{
    // An unknown letter becomes "A"; only "t" sets neverReused_.
    mode_ = isKnownMode(letter) ? letter : QChar(u'A');
    neverReused_ = mode_ == u't';
}

void SerialNumberMaker::SetAffixes(const QString& prefix, const QString& suffix)
{
    // A null string leaves the affix as it was, while an empty non-null string clears it.
    if (!prefix.isNull())
        prefix_ = platform::cutText(prefix, kAffixLength);
    if (!suffix.isNull())
        suffix_ = platform::cutText(suffix, kAffixLength);
}

void SerialNumberMaker::SetRegistryPath(const QString& path)
{
    registryPath_ = platform::cutText(path, kAffixLength);
}

void SerialNumberMaker::SetValueName(const QString& name)
{
    valueName_ = platform::cutText(name, kValueNameLength);
}

void SerialNumberMaker::SetResult(const QString& result)
{
    result_ = platform::cutText(result, kResultLength);
    made_ = true;
}

qint64 SerialNumberMaker::Epoch1998()
{
    const QDateTime utc(QDate(1998, 1, 1), QTime(0, 0), Qt::UTC);
    // Subtracting the local standard offset gives midnight of 1998 on the local clock. At UTC+1
    // (offset 3600) the epoch is 23:00 UTC on the day before; daylight saving is not taken into
    // account.
    return utc.toSecsSinceEpoch() - QTimeZone::systemTimeZone().standardTimeOffset(utc);
}

void SerialNumberMaker::Make()
{
    const char16_t mode = mode_.unicode();
    if (mode == u'A' || mode == u'C') {
        // The "A" tail is the seconds since Reset modulo 1000, and "C" draws one from 0 to 999.
        // With seconds 123 and tail 42 the text is "0000001230042".
        const quint32 seconds = quint32(quint64(startTime_ - Epoch1998())) % kTimeDigitsModulus;
        const quint32 tail = mode == u'A' ? quint32(quint64(clock_->CurrentTime() - startTime_)) % 1000u
                                          : QRandomGenerator::global()->bounded(1000u);
        result_ = platform::formatText(QStringLiteral("%09.9lu%04.4lu"), seconds, tail);
        made_ = true;
    } else if (mode == u'M' || mode == u'm') {
        platform::messageBox(QStringLiteral("Must put define in Meta Program"), QStringLiteral("Developer Warning"),
                             platform::mb::Ok);
    } else if (mode == u'R') {
        QString text;
        // made_ follows the read's success, and result_ takes whatever text holds after the read.
        made_ = ReadRegistryValue(0, platform::RootKey::LocalMachine, valueName_, &text);
        result_ = text;
    } else if (mode == u'T' || mode == u't') {
        QString text;
        // The affixes build the registry path here, and the same affixes wrap the value read once
        // this branch is done.
        made_ = ReadRegistryValue(0, platform::RootKey::LocalMachine, prefix_ + registryPath_ + suffix_, &text);
        result_ = platform::cutText(text, kResultLength);
        // On failure CheckMade shows the missing-parameter box, a quit is posted, and the result
        // stays unwrapped.
        if (!CheckMade()) {
            PostQuitWithExitCode();
            return;
        }
    }
    // This runs for every mode, including "M" and a mode never set, so result_ may hold only the
    // affixes, cut to 49 characters.
    result_ = platform::cutText(prefix_ + result_ + suffix_, kResultLength);
}

QString SerialNumberMaker::GetResult()
{
    // A result set by SetResult or made earlier is returned as it is; an empty result is made
    // again on each call.
    if (result_.isEmpty())
        Make();
    return result_;
}

bool SerialNumberMaker::CheckMade() const
{
    // A mode never set counts as made. An "A", "C" or "R" mode that produced nothing returns false
    // without showing a message.
    if (mode_.isNull() || made_)
        return true;
    if (mode_ == u'M' || mode_ == u'm') {
        platform::messageBox(QStringLiteral("Must put define in Meta Program"), QStringLiteral("Developer Warning"),
                             platform::mb::Ok);
    } else if (mode_ == u'T' || mode_ == u't') {
        platform::messageBox(QStringLiteral("Missing required input parameter. Please click on the shortcut to this "
                                            "application rather than the application itself if you wish to register."),
                             QStringLiteral("Missing Parameter"), platform::mb::Ok);
    }
    return false;
}

}  // namespace engine
