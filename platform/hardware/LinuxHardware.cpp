/*
 * Reports screen, processor, memory, disk, display, sound and printer facts on Linux by reading
 * small text files under the proc and sys roots, calling statvfs and asking Qt for the primary
 * screen. Raw file bytes go to parsers declared elsewhere (parseCpuInfo, parseEdid,
 * parseCupsDefault and others), which turn them into the returned structures. LinuxHardwareRoots
 * holds the roots, the CUPS files to search and the printer variable, and fromEnvironment fills
 * the last two from HOME, LPDEST and PRINTER. Every query reads afresh on each call and gives
 * nullopt when its source cannot be opened or parsed.
 */
#include "platform/hardware/LinuxHardware.h"

#include "platform/hardware/Edid.h"
#include "platform/hardware/HardwareText.h"
#include "platform/text/Utf8.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QScreen>

#include <sys/statvfs.h>

#include <algorithm>

namespace platform {

namespace {

// Gives nullopt only when the file cannot be opened, so an empty file gives an empty array;
// anything past kMaxHardwareTextBytes is cut off.
std::optional<QByteArray> readSmallFile(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    // Files of /proc and /sys report no size, so read up to the limit.
    QByteArray data = file.read(kMaxHardwareTextBytes);
    return data;
}

QString readLine(const QString& path)
{
    const std::optional<QByteArray> data = readSmallFile(path);
    if (!data)
        return {};
    // With no line feed, indexOf gives -1 and left(-1) keeps the whole text. A missing file and an
    // empty first line both give an empty string.
    return platform::fromUtf8File(data->left(data->indexOf('\n'))).trimmed();
}

// card0, card1 ... before their connectors (card0-HDMI-A-1), in number order.
QStringList drmCards(const QString& drm)
{
    QStringList cards;
    for (const QString& name : QDir(drm).entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::System)) {
        // Keeps "card0" but skips connector folders such as "card0-HDMI-A-1", and anything not
        // starting with "card".
        if (name.startsWith(u"card") && !name.contains(u'-'))
            cards << name;
    }
    // Sorts by the number after "card", so card10 comes after card2 rather than before it as text
    // order would put it.
    std::sort(cards.begin(), cards.end(),
              [](const QString& a, const QString& b) { return a.mid(4).toInt() < b.mid(4).toInt(); });
    return cards;
}

// Drops a leading "0x": "0x1234" becomes "1234", and other text is returned unchanged.
QString hexId(const QString& text)
{
    QString t = text;
    if (t.startsWith(u"0x"))
        t = t.mid(2);
    return t;
}

}  // namespace

// The user's lpoptions comes first, so defaultPrinter prefers it to the system files. LPDEST wins
// over PRINTER.
LinuxHardwareRoots LinuxHardwareRoots::fromEnvironment()
{
    LinuxHardwareRoots roots;
    const QString home = qEnvironmentVariable("HOME");
    if (!home.isEmpty())
        roots.cupsFiles << home + QStringLiteral("/.cups/lpoptions");
    roots.cupsFiles << QStringLiteral("/etc/cups/lpoptions") << QStringLiteral("/etc/cups/printers.conf");
    roots.printerVariable = qEnvironmentVariable("LPDEST");
    if (roots.printerVariable.isEmpty())
        roots.printerVariable = qEnvironmentVariable("PRINTER");
    return roots;
}

LinuxHardware::LinuxHardware(LinuxHardwareRoots roots) : roots_(std::move(roots)) {}

std::optional<ScreenSize> LinuxHardware::screen() const
{
    // primaryScreen needs a QGuiApplication; without one, such as in a console run, there is no
    // screen to report.
    if (qGuiApp == nullptr)
        return std::nullopt;
    const QScreen* s = QGuiApplication::primaryScreen();
    if (s == nullptr)
        return std::nullopt;
    // Device pixels, as the screen metrics the callers knew were.
    const QSize size = s->geometry().size() * s->devicePixelRatio();
    return ScreenSize{size.width(), size.height(), s->depth()};
}

std::optional<ProcessorInfo> LinuxHardware::processor() const
{
    const std::optional<QByteArray> text = readSmallFile(roots_.proc + QStringLiteral("/cpuinfo"));
    return text ? parseCpuInfo(*text) : std::nullopt;
}

std::optional<MemoryInfo> LinuxHardware::memory() const
{
    const std::optional<QByteArray> text = readSmallFile(roots_.proc + QStringLiteral("/meminfo"));
    return text ? parseMemInfo(*text) : std::nullopt;
}

std::optional<DiskSpace> LinuxHardware::diskSpace(const QString& path) const
{
    struct statvfs s {};
    if (statvfs(QFile::encodeName(path).constData(), &s) != 0)
        return std::nullopt;
    // Block counts are in f_frsize units, with f_bsize used when that is zero. For example, 1000
    // blocks of 4096 bytes give 4096000 bytes. f_bavail leaves out blocks reserved for the
    // superuser.
    const quint64 unit = s.f_frsize != 0 ? s.f_frsize : s.f_bsize;
    return DiskSpace{quint64(s.f_blocks) * unit, quint64(s.f_bavail) * unit};
}

std::optional<DisplayDevice> LinuxHardware::displayDevice() const
{
    const QString drm = roots_.sys + QStringLiteral("/class/drm");
    const QStringList cards = drmCards(drm);
    if (cards.isEmpty())
        return std::nullopt;
    // Only the lowest-numbered card is described.
    const QString card = cards.first();
    const QString device = drm + u'/' + card + QStringLiteral("/device");
    DisplayDevice d;
    // The driver link's target ends in the driver's name; when the path is not a link,
    // symLinkTarget is empty and so is the driver.
    d.driver = QFileInfo(QFileInfo(device + QStringLiteral("/driver")).symLinkTarget()).fileName();
    const QString vendor = hexId(readLine(device + QStringLiteral("/vendor")));
    const QString product = hexId(readLine(device + QStringLiteral("/device")));
    // For example, driver "drv" with vendor "0x1234" and device "0x5678" gives "drv 1234:5678";
    // without a driver, the card folder's name is used.
    d.adapter = d.driver.isEmpty() ? card : d.driver;
    if (!vendor.isEmpty() && !product.isEmpty())
        d.adapter += u' ' + vendor + u':' + product;
    if (!d.driver.isEmpty())
        d.driverVersion = readLine(roots_.sys + QStringLiteral("/module/") + d.driver + QStringLiteral("/version"));
    // Drivers built into the kernel carry the kernel's version.
    if (d.driverVersion.isEmpty())
        d.driverVersion = readLine(roots_.proc + QStringLiteral("/sys/kernel/osrelease"));

    // Name order fixes which connector wins when several are connected: only the first connected
    // one is used.
    QStringList connectors = QDir(drm).entryList({card + QStringLiteral("-*")},
                                                 QDir::Dirs | QDir::NoDotAndDotDot | QDir::System, QDir::Name);
    for (const QString& connector : connectors) {
        const QString folder = drm + u'/' + connector;
        if (readLine(folder + QStringLiteral("/status")) != u"connected")
            continue;
        const std::optional<QByteArray> edid = readSmallFile(folder + QStringLiteral("/edid"));
        const std::optional<EdidInfo> info = edid ? parseEdid(*edid) : std::nullopt;
        // An unreadable or unparsable EDID falls back to the connector name without its card
        // prefix: "card0-HDMI-A-1" gives "HDMI-A-1". With no connected connector, monitor is left
        // as it was.
        d.monitor = info ? edidDisplayName(*info) : connector.mid(card.size() + 1);
        break;
    }
    return d;
}

std::optional<SoundCard> LinuxHardware::soundCard() const
{
    const std::optional<QByteArray> cards = readSmallFile(roots_.proc + QStringLiteral("/asound/cards"));
    const std::optional<QString> name = cards ? parseSoundCards(*cards) : std::nullopt;
    if (!name)
        return std::nullopt;
    const std::optional<QByteArray> version = readSmallFile(roots_.proc + QStringLiteral("/asound/version"));
    // A missing or unparsable version still reports the card, with an empty version.
    return SoundCard{*name, version ? parseSoundVersion(*version).value_or(QString()) : QString()};
}

std::optional<QString> LinuxHardware::defaultPrinter() const
{
    // The environment variable beats the CUPS files, and the first file that names a default ends
    // the search.
    if (!roots_.printerVariable.isEmpty())
        return roots_.printerVariable;
    for (const QString& path : roots_.cupsFiles) {
        const std::optional<QByteArray> text = readSmallFile(path);
        if (!text)
            continue;
        if (std::optional<QString> name = parseCupsDefault(*text))
            return name;
    }
    return std::nullopt;
}

}  // namespace platform
