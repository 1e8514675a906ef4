/*
 * Builds the list of serial devices offered as modems by scanning a sysfs tty class directory,
 * then adds the configured device paths. Directory names are sorted first, so the list keeps the
 * same order between runs. An entry is skipped if it matches the virtual-console pattern, appears
 * in console/active, has no device/driver link, or reports type "0". The `paths` set keeps each
 * device path once, both across configured entries and against the devices already found.
 */
#include "platform/telephony/ModemList.h"
#include "platform/text/Utf8.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSet>

namespace platform {

namespace {

// Returns the first line, at most 4096 bytes, decoded and trimmed. A file that cannot be opened
// gives an empty string, so a missing attribute reads the same as an empty one.
QString readLine(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return platform::fromUtf8File(file.readLine(4096)).trimmed();
}

}  // namespace

QList<ModemDevice> listModems(const QString& sysfsRoot, const QString& devRoot, const QStringList& configured)
{
    QList<ModemDevice> modems;
    QSet<QString> paths;
    const QDir root(sysfsRoot);
    // console/active holds space-separated names such as "tty0 ttyS0". A serial line listed there
    // is in use as a console, so it is left out.
    const QSet<QString> consoles = [&] {
        QSet<QString> names;
        for (const QString& name :
             readLine(root.filePath(QStringLiteral("console/active"))).split(u' ', Qt::SkipEmptyParts))
            names.insert(name);
        return names;
    }();
    static const QRegularExpression virtualConsole(QStringLiteral("^(tty\\d*|console|ptmx)$"));
    QStringList names = root.entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::System);
    names.sort();
    for (const QString& name : names) {
        if (virtualConsole.match(name).hasMatch() || consoles.contains(name))
            continue;
        const QFileInfo driver(root.filePath(name + QStringLiteral("/device/driver")));
        if (!driver.exists())
            continue;
        // Only an exact "0" skips the entry; an unreadable type file reads as "" and the entry
        // stays.
        if (readLine(root.filePath(name + QStringLiteral("/type"))) == QStringLiteral("0"))
            continue;
        // The driver link is resolved and its last path component names the driver in the label.
        const QString driverName = QFileInfo(driver.canonicalFilePath()).fileName();
        const QString path = QDir(devRoot).filePath(name);
        modems.append({QStringLiteral("%1 modem on %2").arg(driverName, name), path});
        paths.insert(path);
    }
    // Configured paths are compared with the found ones as exact strings.
    for (const QString& path : configured) {
        if (path.isEmpty() || paths.contains(path))
            continue;
        modems.append({QStringLiteral("Modem on %1").arg(path), path});
        paths.insert(path);
    }
    return modems;
}

}  // namespace platform
