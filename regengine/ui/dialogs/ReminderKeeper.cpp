/*
 * Keeps a reminder to register later. SaveRemindTime writes the due time "RemindTime" and
 * WriteRegStatus writes "RegStatus" with a letter and the current time. CreateReminderShortcut and
 * DeleteReminder add and remove a login-time entry whose arguments start this program with
 * "/remind". One process-wide flag word gates creating the entry and writing the due time;
 * deleting and status writes ignore it. The constructor reads "TestVals" once, and its third
 * number, when positive, replaces the minutes given to SaveRemindTime. SetClock swaps the time
 * source; null restores the system's.
 */
#include "regengine/ui/dialogs/ReminderKeeper.h"

#include "regengine/core/Clock.h"
#include "regengine/core/EngineRegistry.h"
#include "regengine/core/EngineTrace.h"

#include "platform/registry/Registry.h"
#include "platform/shell/Shell.h"
#include "platform/text/Cut.h"
#include "platform/text/Format.h"

#include <QFileInfo>

namespace engine {

namespace {

// Shared by every keeper in the process; zero until SetReminderFlags, so neither the entry nor
// "RemindTime" is written by default.
quint32 g_reminderFlags = 0;

// Create, path lookup and delete all pass the link name through here, so one link name always maps
// to the same entry; "Reg: Now?" becomes "Reg_ Now_".
QString EntryName(const QString& linkName)
{
    QString name = linkName;
    for (QChar& c : name)
        if (QStringView(u"\\/:*?\"<>|").contains(c))
            c = u'_';
    // A name of dots alone would leave the folder.
    if (name.isEmpty() || name == u"." || name == u"..")
        name = QStringLiteral("Registration");
    return name;
}

}  // namespace

// inItem records that an item has begun even when it is empty, so a bare pair of quotes gives an
// empty item while runs of blanks give none; a "b c" \"d yields a, b c and "d.
QStringList SplitArgumentsText(const QString& text)
{
    QStringList items;
    QString item;
    bool inItem = false;
    bool quoted = false;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        // Only a backslash before a backslash or a double quote escapes; in \x the backslash falls
        // through to the last branch and is kept.
        if (c == u'\\' && i + 1 < text.size() && (text[i + 1] == u'\\' || text[i + 1] == u'"')) {
            item += text[++i];
            inItem = true;
        } else if (c == u'"') {
            quoted = !quoted;
            inItem = true;
        } else if (!quoted && (c == u' ' || c == u'\t')) {
            if (inItem)
                items << item;
            item.clear();
            inItem = false;
        } else {
            item += c;
            inItem = true;
        }
    }
    // The last item has no blank after it and is flushed here.
    if (inItem)
        items << item;
    return items;
}

void ReminderKeeper::SetReminderFlags(quint32 flags)
{
    g_reminderFlags = flags;
}

quint32 ReminderKeeper::ReminderFlags()
{
    return g_reminderFlags;
}

ReminderKeeper::ReminderKeeper() : clock_(&Clock::System())
{
    const std::optional<platform::RegValue> value =
        platform::Registry::value(platform::RootKey::CurrentUser, TestValuesKeyPath(), QStringLiteral("TestVals"));
    // At most 100 bytes of UTF-16 are read, the terminator among them.
    if (value && value->type == platform::RegType::String)
        testValues_ = platform::cutText(value->text, 49);
}

QString ReminderKeeper::TestValuesKeyPath()
{
    return QStringLiteral("Software\\Veldora\\Veldora");
}

std::optional<long> ReminderKeeper::TestMinutes() const
{
    // Texts of two characters or fewer cannot hold three numbers.
    if (testValues_.size() <= 2)
        return std::nullopt;
    // simplified() collapses runs of blanks, so "5  10   30" splits into three parts and gives 30;
    // a third part that is not a number gives nothing.
    const QStringList parts = testValues_.simplified().split(u' ');
    if (parts.size() < 3)
        return std::nullopt;
    bool ok = false;
    const long minutes = parts[2].toLong(&ok);
    if (!ok)
        return std::nullopt;
    return minutes;
}

void ReminderKeeper::SetClock(const Clock* clock)
{
    clock_ = clock != nullptr ? clock : &Clock::System();
}

QString ReminderKeeper::GetReminderShortcutPath(const QString& linkName)
{
    return platform::autostartEntryPath(EntryName(linkName));
}

QStringList ReminderKeeper::ReminderArguments(const LangCode& language, const QString& arguments, const FourCC& regKey)
{
    QStringList argv{QStringLiteral("/remind")};
    const QString lang = language.GetString();
    // A language string containing '?' is treated as unset and adds no item.
    if (!lang.isEmpty() && !lang.contains(u'?'))
        argv << QStringLiteral("/language=") + lang;
    if (!arguments.isEmpty())
        argv << SplitArgumentsText(arguments);
    // Programs get their arguments as they are here, so the application name needs no
    // quotes around it, nor escapes inside it.
    const QString code = FieldCodeToString(regKey);
    // The check is on the raw arguments text: any "/CODE=" already there keeps the item from being
    // added a second time.
    if (arguments.contains(u'/' + code + u'='))
        return argv;
    // The start reads it as the command line reads a field, which drops such a code.
    if (!CodeStandsIn(regKey, CodeForm::QuotedItems)) {
        EngineTrace(platform::formatText(
            QStringLiteral("Reminder: the field \"%s\" is left out of its arguments: its code cannot stand there"),
            CodeForTrace(regKey)));
        return argv;
    }
    argv << u'/' + code + u'=' + EngineApplicationName();
    return argv;
}

bool ReminderKeeper::CreateReminderShortcut(const QString& linkName, const LangCode& language, const QString& arguments,
                                            const FourCC& regKey)
{
    // Without flag 0x2 no entry is made and false is returned, as on a failed write.
    if (!(g_reminderFlags & kCreateShortcut))
        return false;
    QString error;
    if (!platform::writeAutostartEntry(EntryName(linkName), platform::modulePath(),
                                       ReminderArguments(language, arguments, regKey), linkName, &error)) {
        EngineTrace(error);
        return false;
    }
    return true;
}

void ReminderKeeper::SaveRemindTime(long minutes)
{
    if (!(g_reminderFlags & kWriteRemindTime))
        return;
    // Zero or negative test numbers leave the caller's minutes in place.
    if (const std::optional<long> test = TestMinutes(); test && *test > 0)
        minutes = *test;
    // Minutes become seconds in 64 bits: 1440 minutes puts the due time 86400 seconds after now.
    const qint64 due = clock_->CurrentTime() + qint64(minutes) * 60;
    SetEngineRegistryValue(QStringLiteral("RemindTime"), platform::RegValue::fromQWord(quint64(due)));
}

void ReminderKeeper::DeleteReminder(const QString& linkName)
{
    const QString path = GetReminderShortcutPath(linkName);
    // With no entry path, "RemindTime" is kept as well.
    if (path.isEmpty())
        return;
    // No entry to remove is the usual case; only one left in place is worth a trace.
    QString error;
    if (!platform::removeAutostartEntry(EntryName(linkName), &error) && QFileInfo::exists(path))
        EngineTrace(error);
    // The value is only removed while the engine key is open.
    if (IsEngineRegistryKeyOpen())
        platform::Registry::removeValue(platform::RootKey::CurrentUser, EngineRegistryKeyPath(),
                                        QStringLiteral("RemindTime"));
}

void ReminderKeeper::WriteRegStatus(QChar letter)
{
    // Unlike the two flag-gated writes, the status is always written.
    SetEngineRegistryValue(QStringLiteral("RegStatus"),
                           platform::RegValue::fromString(RegStatusText(letter, clock_->CurrentTime())));
}

}  // namespace engine
