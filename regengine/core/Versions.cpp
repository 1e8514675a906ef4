/*
 * Reads the operating system's version and the default web browser's name and version, and keeps
 * both in function-local caches that are filled on first use and can be replaced by a caller. The
 * OS record comes from the platform unless SetOsVersionRecord supplies one, and IsWin9x, IsWinNT
 * and IsOsAtLeast all read it through GetOsVersionRecord. The browser is found through a
 * BrowserSource, the desktop's XDG one by default, whose version block is searched by
 * GetFileVersionString. Detection that fails leaves the default texts and is tried again on the
 * next call.
 */
#include "regengine/core/Versions.h"

#include "platform/resources/Resources.h"
#include "platform/text/Cut.h"
#include "platform/text/Format.h"
#include "platform/version/BrowserSource.h"
#include "platform/version/Version.h"
#include "platform/version/XdgBrowserSource.h"

#include <QRegularExpression>

#include <cerrno>

namespace engine {

namespace {

struct OsVersionCache {
    OsVersionRecord record;
    bool filled = false;
};

OsVersionCache& osCache()
{
    static OsVersionCache cache;
    return cache;
}

struct BrowserCache {
    QString name = QStringLiteral("Unknown browser");
    QString version = QStringLiteral("Unknown version");
    bool found = false;
    const platform::BrowserSource* source = nullptr;
};

BrowserCache& browserCache()
{
    static BrowserCache cache;
    return cache;
}

constexpr quint32 kPlatformWin9x = 1;
constexpr quint32 kPlatformWinNT = 2;

// The service pack as the record's text gives it ("Service Pack %d"); 0 when it does not.
quint32 servicePackNumber(const QString& csd)
{
    static const QRegularExpression pattern(QStringLiteral("^Service\\s*Pack\\s*([+-]?\\d+)"));
    const auto m = pattern.match(csd);
    return m.hasMatch() ? quint32(m.captured(1).toLongLong()) : 0;
}

}  // namespace

void InitOsVersion()
{
    OsVersionCache& cache = osCache();
    if (cache.filled)
        return;
    const platform::OsVersion v = platform::systemOsVersion();
    // The platform gives no service pack text, so a record filled here has an empty csdVersion and
    // servicePackNumber reads it as 0.
    cache.record = OsVersionRecord{v.major, v.minor, v.build, v.platformId, QString()};
    cache.filled = true;
}

void SetOsVersionRecord(const OsVersionRecord& record)
{
    osCache().record = record;
    osCache().filled = true;
}

const OsVersionRecord& GetOsVersionRecord()
{
    InitOsVersion();
    return osCache().record;
}

// Filled on first use, so that a caller who did not run InitOsVersion is not told that the
// system is neither family.
bool IsWin9x()
{
    return GetOsVersionRecord().platformId == kPlatformWin9x;
}
bool IsWinNT()
{
    return GetOsVersionRecord().platformId == kPlatformWinNT;
}

// Example: a record NT 5.1 with "Service Pack 2" asked (4, 10, 5, 1, 2) has equal major and minor,
// so the pack decides, and 2 >= 2 gives true; asked (4, 10, 6, 0, 0) gives false at once, because
// 5 < 6.
bool IsOsAtLeast(quint32 major9x, quint32 minor9x, quint32 majorNT, quint32 minorNT, quint32 servicePackNT)
{
    const OsVersionRecord& v = GetOsVersionRecord();
    if (v.platformId == kPlatformWin9x)
        return v.majorVersion > major9x || (v.majorVersion == major9x && v.minorVersion >= minor9x);
    // A platform id of neither family never counts as new enough.
    if (v.platformId != kPlatformWinNT)
        return false;
    if (v.majorVersion != majorNT)
        return v.majorVersion > majorNT;
    if (v.minorVersion != minorNT)
        return v.minorVersion > minorNT;
    return quint16(servicePackNumber(v.csdVersion)) >= quint16(servicePackNT);
}

quint32 GetDllVersion(const QString& libraryName)
{
    const auto v = platform::systemLibraryVersion(libraryName);
    if (!v)
        return 0;
    // The major version goes in the high 16 bits and the minor in the low 16, so 6.1 gives
    // 0x00060001 and a plain integer compare orders versions.
    return (quint32(v->major) << 16) | (quint32(v->minor) & 0xffff);
}

std::optional<QString> GetFileVersionString(const platform::VersionBlock& block, const QString& name)
{
    // The keys are tried in this order and the first one that has the value wins. All keys have
    // the same length, so a name that makes one path too long makes all of them too long.
    for (const char* translation : {"000004b0", "040904b0", "000004e4", "040904e4"}) {
        const QString path = QStringLiteral("\\StringFileInfo\\%1\\%2").arg(QLatin1String(translation), name);
        // A path cut to the buffer would name some other value.
        if (path.size() > 100)
            return std::nullopt;
        if (auto value = block.queryValue(path))
            return value;
    }
    return std::nullopt;
}

void SetBrowserSource(const platform::BrowserSource* source)
{
    // Resetting the whole cache makes the next DetectBrowser run again with the new source. The
    // source is not owned and must outlive its use.
    browserCache() = BrowserCache{};
    browserCache().source = source;
}

void DetectBrowser()
{
    BrowserCache& cache = browserCache();
    // Only a successful detection sets found, so after a failure every later call tries again.
    if (cache.found)
        return;
    std::optional<platform::XdgBrowserSource> desktop;
    // Without a given source, a desktop source lives only for this call.
    if (!cache.source)
        desktop.emplace();
    const platform::BrowserSource& source = cache.source ? *cache.source : *desktop;
    const auto executable = source.httpHandlerExecutable();
    if (!executable)
        return;
    const auto block = source.httpHandlerVersionInfo();
    if (!block)
        return;
    if (const auto description = GetFileVersionString(*block, QStringLiteral("FileDescription"))) {
        cache.name = platform::cutText(*description, 260);
    } else {
        // With neither separator, lastIndexOf gives -1 and the whole text is kept. For example,
        // "/usr/bin/browser" gives "browser".
        const qsizetype cut = qMax(executable->lastIndexOf(u'/'), executable->lastIndexOf(u'\\'));
        cache.name = platform::cutText(
            platform::formatText(QStringLiteral("Unknown Browser (%s)"), executable->mid(cut + 1)), 260);
    }
    if (const auto version = GetFileVersionString(*block, QStringLiteral("ProductVersion")))
        cache.version = platform::cutText(*version, 99);
    cache.found = true;
}

QString GetBrowserName()
{
    DetectBrowser();
    return browserCache().name;
}

QString GetBrowserVersion()
{
    DetectBrowser();
    return browserCache().version;
}

quint32 GetPlatformId()
{
    // This asks the system on each call and ignores the cached record, including one set by
    // SetOsVersionRecord.
    return platform::systemOsVersion().platformId;
}

quint32 ErrorOrLastError(quint32 code)
{
    // Example: 5 stays 5, while 0 falls back to the current errno.
    return code != 0 ? code : quint32(errno);
}

std::optional<QByteArray> FindLocalizedResource(const QString& name, const QString& type, const QString& language,
                                                QString* found)
{
    return platform::findLocalizedResource(QStringLiteral("launcher"), type, name, language, found);
}

}  // namespace engine
