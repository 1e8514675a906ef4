/*
 * Reads a DMI attribute folder into a map from file name to text, and stores such a map as
 * registry string values under the snapshot key in one Registry::update. Names no longer in the
 * map are removed there, and a failed value aborts the update.
 */
#include "platform/wmi/DmiSnapshot.h"

#include "platform/registry/Registry.h"
#include "platform/wmi/Wmi.h"
#include "platform/text/Utf8.h"

#include <QDir>
#include <QFile>

#include <cerrno>
#include <cstring>

namespace platform {

namespace {

// Sets the error only when the caller passed one, and returns nullopt so a caller can write
// "return fail(...)".
std::nullopt_t fail(QString* error, const QString& why)
{
    if (error)
        *error = why;
    return std::nullopt;
}

}  // namespace

std::optional<QMap<QString, QString>> readDmiFolder(const QString& folder, QString* error)
{
    const QDir dir(folder);
    if (!dir.exists())
        return fail(error, QStringLiteral("No DMI folder at %1").arg(folder));
    QMap<QString, QString> values;
    // Regular files only, not symlinks, in name order; uevent and modalias are not attributes, so
    // they are skipped.
    for (const QString& name : dir.entryList(QDir::Files | QDir::NoSymLinks, QDir::Name)) {
        if (name == QLatin1String("uevent") || name == QLatin1String("modalias"))
            continue;
        QFile f(dir.filePath(name));
        if (!f.open(QIODevice::ReadOnly))
            return fail(error, QStringLiteral("Unable to read %1: %2").arg(f.fileName(), f.errorString()));
        QByteArray data = f.readAll();
        // Only one trailing newline is chopped, since sysfs ends each value with one.
        if (data.endsWith('\n'))
            data.chop(1);
        values.insert(name, platform::fromUtf8File(data));
    }
    return values;
}

bool writeDmiSnapshot(const QMap<QString, QString>& values, QString* error)
{
    const QString key = dmiSnapshotKey();
    bool stored = true;
    const bool written = Registry::update(
        RootKey::LocalMachine,
        [&](Hive& hive) {
            // Stale names go first, so the key ends up holding exactly the map's names.
            for (const QString& old : hive.valueNames(key))
                if (!values.contains(old))
                    hive.removeValue(key, old);
            stored = hive.createKey(key, error);
            // Setting stops at the first failure, which the callback's return then reports.
            for (auto it = values.cbegin(); stored && it != values.cend(); ++it)
                stored = hive.setValue(key, it.key(), RegValue::fromString(it.value()), error);
            // Half a snapshot is not written: the one before stays whole.
            return stored;
        },
        error);
    // Success needs both the update and every value in it.
    return written && stored;
}

}  // namespace platform
