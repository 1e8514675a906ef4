/*
 * Answers WQL queries about a fixed set of Win32 classes from /proc, /sys, the DMI folder and
 * os-release. query parses the WQL, finds the class in the table, maps the selected properties and
 * the WHERE property to column positions, and builds a bit set of the columns it actually needs.
 * The class's row function fills those columns, rows failing the WHERE equality are dropped, and
 * each remaining row becomes an object with the selected properties in table order. DMI values
 * that sysfs denies are read back from the registry snapshot that writeDmiSnapshot stores.
 */
#include "platform/wmi/LinuxWmi.h"

#include "platform/registry/Registry.h"
#include "platform/version/Version.h"
#include "platform/wmi/WqlQuery.h"
#include "platform/text/Utf8.h"

#include <QFile>
#include <QHash>
#include <QRegularExpression>
#include <QSysInfo>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <functional>

#include <fcntl.h>
#include <sys/statvfs.h>
#include <unistd.h>

namespace platform {
namespace {

using Row = QVariantList;

// The columns a query reads (its properties and its condition), one bit each by position.
using Columns = quint64;

// Column 2 tests bit 2 (value 4); positions stay below 64, since no class has more than six
// properties.
bool wants(Columns columns, int column)
{
    return (columns >> column) & 1;
}

// The rows function gets the wanted columns, so it can skip expensive reads for the others.
struct WmiClass {
    QString name;
    QStringList properties;
    // Values in the order of `properties`; a column not in the set may be left null.
    std::function<QList<Row>(const LinuxWmi&, Columns)> rows;
};

// Reads a whole file by its descriptor, so that the caller sees why an open failed.
std::optional<QByteArray> readFile(const QString& path, int* error = nullptr)
{
    // O_CLOEXEC keeps the descriptor from passing to programs started while the file is open.
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        if (error)
            *error = errno;
        return std::nullopt;
    }
    QByteArray data;
    char buffer[4096];
    for (;;) {
        // /proc and sysfs files report size 0, so they are read until read returns 0, not by their
        // size.
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        // A read interrupted by a signal is retried.
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            if (error)
                *error = errno;
            ::close(fd);
            return std::nullopt;
        }
        if (n == 0)
            break;
        data.append(buffer, n);
    }
    ::close(fd);
    return data;
}

// An absent value becomes a null QVariant, so the column reads as null rather than as an empty
// string.
QVariant text(const std::optional<QString>& v)
{
    return v ? QVariant(*v) : QVariant();
}

QString firstLine(const QByteArray& data)
{
    // indexOf gives -1 when there is no newline, and left(-1) returns the whole array.
    return platform::fromUtf8File(data.left(data.indexOf('\n')));
}

// /proc/meminfo in kilobytes by field name.
QHash<QByteArray, quint64> memInfo(const LinuxWmi& wmi)
{
    QHash<QByteArray, quint64> out;
    const auto data = readFile(wmi.roots().proc + QStringLiteral("/meminfo"));
    if (!data)
        return out;
    // "MemTotal:       16318480 kB" gives "MemTotal" → 16318480; lines whose first word after the
    // colon is not a number are left out.
    for (const QByteArray& line : data->split('\n')) {
        const qsizetype colon = line.indexOf(':');
        if (colon <= 0)
            continue;
        bool ok = false;
        const quint64 kb = line.mid(colon + 1).trimmed().split(' ').value(0).toULongLong(&ok);
        if (ok)
            out.insert(line.left(colon), kb);
    }
    return out;
}

QVariant memKb(const QHash<QByteArray, quint64>& mem, const char* field)
{
    const auto it = mem.constFind(field);
    // A missing field gives a null QVariant.
    return it == mem.cend() ? QVariant() : QVariant::fromValue<quint64>(*it);
}

using CpuBlock = QHash<QString, QString>;

// The processors of /proc/cpuinfo grouped by package ("physical id"), in the order the
// packages first appear. Blocks without a "processor" line (summaries) are left out.
QList<QList<CpuBlock>> cpuPackages(const LinuxWmi& wmi)
{
    QList<QList<CpuBlock>> packages;
    const auto data = readFile(wmi.roots().proc + QStringLiteral("/cpuinfo"));
    if (!data)
        return packages;
    QStringList order;
    QHash<QString, QList<CpuBlock>> byId;
    auto flush = [&](CpuBlock& block) {
        if (block.contains(QStringLiteral("processor"))) {
            // A block without "physical id", as on single-package or many ARM systems, counts in
            // package "0".
            const QString id = block.value(QStringLiteral("physical id"), QStringLiteral("0"));
            if (!byId.contains(id))
                order << id;
            byId[id] << block;
        }
        block.clear();
    };
    CpuBlock block;
    const QString text = platform::fromUtf8File(*data);
    for (const QStringView line : QStringView(text).split(u'\n')) {
        // A blank line ends a processor block.
        if (line.trimmed().isEmpty()) {
            flush(block);
            continue;
        }
        const qsizetype colon = line.indexOf(u':');
        // "flags : fpu vme" gives "flags" → "fpu vme"; a key seen twice in a block keeps its last
        // value, as QHash::insert replaces.
        if (colon > 0)
            block.insert(line.left(colon).trimmed().toString(), line.mid(colon + 1).trimmed().toString());
    }
    // The last block is flushed even when the file has no trailing blank line.
    flush(block);
    for (const QString& id : order)
        packages << byId.value(id);
    return packages;
}

// A cpufreq reading of one processor, in MHz.
std::optional<quint32> cpuFreqMhz(const LinuxWmi& wmi, const QString& cpu, const char* file)
{
    const auto data = readFile(wmi.roots().sys +
                               QStringLiteral("/devices/system/cpu/cpu%1/cpufreq/%2").arg(cpu, QLatin1String(file)));
    bool ok = false;
    const quint64 khz = data ? data->trimmed().toULongLong(&ok) : 0;
    if (!ok)
        return std::nullopt;
    // The file is in kHz; adding 500 rounds to the nearest MHz: 2399500 gives 2400 and 2399499
    // gives 2399.
    return quint32((khz + 500) / 1000);
}

QString cpuArchitecture()
{
    return QSysInfo::currentCpuArchitecture();
}

QString systemType()
{
    const QString arch = cpuArchitecture();
    if (arch == QLatin1String("x86_64"))
        return QStringLiteral("x64-based PC");
    if (arch == QLatin1String("i386"))
        return QStringLiteral("X86-based PC");
    if (arch == QLatin1String("arm64"))
        return QStringLiteral("ARM64-based PC");
    // Other Qt names pass through, so "riscv64" gives "riscv64-based PC".
    return arch + QStringLiteral("-based PC");
}

QString osArchitecture()
{
    const QString arch = cpuArchitecture();
    // Any name containing "64", plus s390x, counts as 64-bit; "arm" gives "32-bit".
    return arch.contains(QLatin1String("64")) || arch == QLatin1String("s390x") ? QStringLiteral("64-bit")
                                                                                : QStringLiteral("32-bit");
}

// sysfs writes the BIOS date as MM/DD/YYYY; WMI gives dates in the CIM form.
QVariant cimDate(const std::optional<QString>& date)
{
    if (!date)
        return {};
    const auto m = QRegularExpression(QStringLiteral("^(\\d{2})/(\\d{2})/(\\d{4})$")).match(*date);
    if (!m.hasMatch())
        return *date;
    // "03/14/2019" gives "20190314000000.000000+000"; a date in any other form is returned
    // unchanged.
    return m.captured(3) + m.captured(1) + m.captured(2) + QStringLiteral("000000.000000+000");
}

// Mount points in /proc/self/mounts write space, tab, newline and backslash as octal escapes.
QString unescapeMountField(const QByteArray& field)
{
    QByteArray out;
    auto octal = [](char c) { return c >= '0' && c <= '7'; };
    for (qsizetype i = 0; i < field.size(); ++i) {
        // Exactly three octal digits must follow: "/mnt/my\040disk" gives "/mnt/my disk", and a
        // shorter escape is copied as it stands.
        if (field[i] == '\\' && i + 3 < field.size() && octal(field[i + 1]) && octal(field[i + 2]) &&
            octal(field[i + 3])) {
            out += char(field.mid(i + 1, 3).toInt(nullptr, 8));
            i += 3;
            continue;
        }
        out += field[i];
    }
    // decodeName uses the local file-name encoding, the same one encodeName uses for statvfs.
    return QFile::decodeName(out);
}

// cpuinfo, meminfo and the host name are read only for the columns asked for: the model
// alone is asked for at every login.
QList<Row> computerSystem(const LinuxWmi& wmi, Columns columns)
{
    QVariant host, packages, memory;
    // Positions follow the table: 2 Name, 3 NumberOfProcessors, 5 TotalPhysicalMemory. The other
    // three columns are always filled, because they come from DMI or QSysInfo.
    if (wants(columns, 2)) {
        if (const auto name = readFile(wmi.roots().proc + QStringLiteral("/sys/kernel/hostname")))
            host = firstLine(*name);
    }
    if (wants(columns, 3)) {
        // The number of packages is reported as NumberOfProcessors; zero packages leaves the
        // column null.
        if (const qsizetype n = cpuPackages(wmi).size(); n > 0)
            packages = QVariant::fromValue<quint32>(quint32(n));
    }
    if (wants(columns, 5)) {
        const auto mem = memInfo(wmi);
        if (const auto total = mem.constFind("MemTotal"); total != mem.cend())
            memory = QVariant::fromValue<quint64>(*total * 1024);
    }
    return {{text(wmi.dmiValue(QStringLiteral("sys_vendor"))), text(wmi.dmiValue(QStringLiteral("product_name"))), host,
             packages, systemType(), memory}};
}

QList<Row> bios(const LinuxWmi& wmi, Columns)
{
    // Version and SMBIOSBIOSVersion both report bios_version; SerialNumber reads product_serial.
    const QVariant version = text(wmi.dmiValue(QStringLiteral("bios_version")));
    return {{text(wmi.dmiValue(QStringLiteral("product_serial"))), text(wmi.dmiValue(QStringLiteral("bios_vendor"))),
             version, cimDate(wmi.dmiValue(QStringLiteral("bios_date"))), version}};
}

QList<Row> baseBoard(const LinuxWmi& wmi, Columns)
{
    return {{text(wmi.dmiValue(QStringLiteral("board_vendor"))), text(wmi.dmiValue(QStringLiteral("board_name"))),
             text(wmi.dmiValue(QStringLiteral("board_serial")))}};
}

QList<Row> systemEnclosure(const LinuxWmi& wmi, Columns)
{
    return {
        {text(wmi.dmiValue(QStringLiteral("chassis_serial"))), text(wmi.dmiValue(QStringLiteral("chassis_vendor")))}};
}

QList<Row> computerSystemProduct(const LinuxWmi& wmi, Columns)
{
    return {{text(wmi.dmiValue(QStringLiteral("product_serial"))), text(wmi.dmiValue(QStringLiteral("product_name"))),
             text(wmi.dmiValue(QStringLiteral("sys_vendor"))), text(wmi.dmiValue(QStringLiteral("product_uuid"))),
             text(wmi.dmiValue(QStringLiteral("product_version")))}};
}

QList<Row> operatingSystem(const LinuxWmi& wmi, Columns)
{
    const auto release = readOsRelease(wmi.roots().osRelease);
    QString caption = release.value(QStringLiteral("PRETTY_NAME"));
    if (caption.isEmpty())
        caption = release.value(QStringLiteral("NAME"), QStringLiteral("Linux"));
    const QString versionId = release.value(QStringLiteral("VERSION_ID"));
    const auto kernel = readFile(wmi.roots().proc + QStringLiteral("/sys/kernel/osrelease"));
    const auto mem = memInfo(wmi);
    // MemAvailable is preferred; MemFree is used only when the kernel gives no MemAvailable.
    const QVariant freeKb = mem.contains("MemAvailable") ? memKb(mem, "MemAvailable") : memKb(mem, "MemFree");
    // BuildNumber is the kernel release's first line, and both memory columns stay in kB.
    return {{caption, versionId.isEmpty() ? QVariant() : QVariant(versionId),
             kernel ? QVariant(firstLine(*kernel)) : QVariant(), osArchitecture(), memKb(mem, "MemTotal"), freeKb}};
}

QList<Row> processors(const LinuxWmi& wmi, Columns)
{
    QList<Row> rows;
    // One row per package, its values taken from the package's first processor block; a package
    // always has one, since flush adds blocks only with a "processor" line.
    for (const QList<CpuBlock>& package : cpuPackages(wmi)) {
        const CpuBlock& first = package.first();
        const QString cpu = first.value(QStringLiteral("processor"));
        bool ok = false;
        // cpuinfo's "cpu MHz" is preferred; when it is absent or zero, that processor's
        // scaling_cur_freq is used. lround makes 2400.6 into 2401.
        const double mhz = first.value(QStringLiteral("cpu MHz")).toDouble(&ok);
        std::optional<quint32> current;
        if (ok && mhz > 0)
            current = quint32(std::lround(mhz));
        else
            current = cpuFreqMhz(wmi, cpu, "scaling_cur_freq");
        std::optional<quint32> maximum = cpuFreqMhz(wmi, cpu, "cpuinfo_max_freq");
        // Without a cpufreq maximum, the current speed stands in for MaxClockSpeed.
        if (!maximum)
            maximum = current;
        // Without a usable "cpu cores", distinct core ids are counted: 8 blocks with core ids 0 to
        // 3, each twice, give 4. With no core ids at all, each block counts as a core.
        quint32 cores = first.value(QStringLiteral("cpu cores")).toUInt(&ok);
        if (!ok || cores == 0) {
            QStringList coreIds;
            for (const CpuBlock& b : package)
                if (b.contains(QStringLiteral("core id")) && !coreIds.contains(b.value(QStringLiteral("core id"))))
                    coreIds << b.value(QStringLiteral("core id"));
            cores = quint32(coreIds.isEmpty() ? package.size() : coreIds.size());
        }
        auto orNull = [](const QString& s) { return s.isEmpty() ? QVariant() : QVariant(s); };
        auto number = [](const std::optional<quint32>& v) { return v ? QVariant::fromValue(*v) : QVariant(); };
        rows.append({orNull(first.value(QStringLiteral("model name"))),
                     orNull(first.value(QStringLiteral("vendor_id"))), number(maximum), number(current),
                     QVariant::fromValue(cores)});
    }
    return rows;
}

// Mounted block devices, each mount point once (a later mount over it hides the earlier).
QList<Row> logicalDisks(const LinuxWmi& wmi, Columns)
{
    QList<Row> rows;
    QStringList points;
    const auto data = readFile(wmi.roots().proc + QStringLiteral("/self/mounts"));
    if (!data)
        return rows;
    for (const QByteArray& line : data->split('\n')) {
        // simplified collapses runs of whitespace; the fields are source, mount point and
        // file-system type, and only /dev/ sources count, so tmpfs and proc are skipped.
        const QList<QByteArray> f = line.simplified().split(' ');
        if (f.size() < 3 || !f[0].startsWith("/dev/"))
            continue;
        const QString point = unescapeMountField(f[1]);
        struct statvfs st {};
        QVariant size, free;
        // A failed statvfs leaves Size and FreeSpace null. FreeSpace uses f_bavail, the blocks
        // available to unprivileged users.
        if (::statvfs(QFile::encodeName(point).constData(), &st) == 0) {
            size = QVariant::fromValue<quint64>(quint64(st.f_blocks) * st.f_frsize);
            free = QVariant::fromValue<quint64>(quint64(st.f_bavail) * st.f_frsize);
        }
        // DeviceID is the mount point and FileSystem the mount type.
        Row row{point, size, free, platform::fromUtf8(f[2])};
        const qsizetype seen = points.indexOf(point);
        if (seen >= 0) {
            // A later mount replaces the earlier row in place, so the row keeps the position of
            // the first mount.
            rows[seen] = row;
        } else {
            points << point;
            rows << row;
        }
    }
    return rows;
}

const QList<WmiClass>& classes()
{
    // Each property list's order fixes the column positions: the rows its function returns and the
    // bits of Columns follow it, and computerSystem's wants tests rely on its positions.
    static const QList<WmiClass> table{
        {QStringLiteral("Win32_ComputerSystem"),
         {QStringLiteral("Manufacturer"), QStringLiteral("Model"), QStringLiteral("Name"),
          QStringLiteral("NumberOfProcessors"), QStringLiteral("SystemType"), QStringLiteral("TotalPhysicalMemory")},
         computerSystem},
        {QStringLiteral("Win32_BIOS"),
         {QStringLiteral("SerialNumber"), QStringLiteral("Manufacturer"), QStringLiteral("Version"),
          QStringLiteral("ReleaseDate"), QStringLiteral("SMBIOSBIOSVersion")},
         bios},
        {QStringLiteral("Win32_BaseBoard"),
         {QStringLiteral("Manufacturer"), QStringLiteral("Product"), QStringLiteral("SerialNumber")},
         baseBoard},
        {QStringLiteral("Win32_SystemEnclosure"),
         {QStringLiteral("SerialNumber"), QStringLiteral("Manufacturer")},
         systemEnclosure},
        {QStringLiteral("Win32_ComputerSystemProduct"),
         {QStringLiteral("IdentifyingNumber"), QStringLiteral("Name"), QStringLiteral("Vendor"), QStringLiteral("UUID"),
          QStringLiteral("Version")},
         computerSystemProduct},
        {QStringLiteral("Win32_OperatingSystem"),
         {QStringLiteral("Caption"), QStringLiteral("Version"), QStringLiteral("BuildNumber"),
          QStringLiteral("OSArchitecture"), QStringLiteral("TotalVisibleMemorySize"),
          QStringLiteral("FreePhysicalMemory")},
         operatingSystem},
        {QStringLiteral("Win32_Processor"),
         {QStringLiteral("Name"), QStringLiteral("Manufacturer"), QStringLiteral("MaxClockSpeed"),
          QStringLiteral("CurrentClockSpeed"), QStringLiteral("NumberOfCores")},
         processors},
        {QStringLiteral("Win32_LogicalDisk"),
         {QStringLiteral("DeviceID"), QStringLiteral("Size"), QStringLiteral("FreeSpace"),
          QStringLiteral("FileSystem")},
         logicalDisks},
    };
    return table;
}

// Case-insensitive like WQL names; -1 when absent.
qsizetype indexOfName(const QStringList& names, const QString& name)
{
    for (qsizetype i = 0; i < names.size(); ++i)
        if (names[i].compare(name, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

}  // namespace

std::optional<QVariant> WmiObject::value(const QString& name) const
{
    // The first property whose name matches, ignoring case.
    for (const WmiProperty& p : properties)
        if (p.name.compare(name, Qt::CaseInsensitive) == 0)
            return p.value;
    return std::nullopt;
}

std::shared_ptr<Wmi> systemWmi()
{
    return std::make_shared<LinuxWmi>();
}

QString dmiSnapshotKey()
{
    // The key that writeDmiSnapshot fills and dmiValue reads back.
    return QStringLiteral("SOFTWARE\\Ovex\\Ovex Kelvo\\DMI");
}

LinuxWmiRoots LinuxWmiRoots::fromEnvironment()
{
    LinuxWmiRoots r;
    // OVEX_DMI_DIR replaces the sysfs folder when set and not empty.
    r.dmi = qEnvironmentVariable("OVEX_DMI_DIR");
    if (r.dmi.isEmpty())
        r.dmi = QStringLiteral("/sys/class/dmi/id");
    r.proc = QStringLiteral("/proc");
    r.sys = QStringLiteral("/sys");
    r.osRelease = defaultOsReleaseFiles();
    return r;
}

LinuxWmi::LinuxWmi(LinuxWmiRoots roots) : roots_(std::move(roots)) {}

std::optional<QString> LinuxWmi::dmiValue(const QString& name) const
{
    // The name must be a file directly inside the DMI folder: "../x" and "a/b" are rejected.
    if (name.isEmpty() || name.contains(u'/') || name.startsWith(u'.'))
        return std::nullopt;
    int error = 0;
    std::optional<QByteArray> data = readFile(roots_.dmi + u'/' + name, &error);
    if (!data) {
        // sysfs keeps the serial numbers and the UUID to root; the installation recorded them.
        if (error != EACCES && error != EPERM)
            return std::nullopt;
        const auto snap = Registry::value(RootKey::LocalMachine, dmiSnapshotKey(), name);
        // Only string-typed snapshot values are accepted.
        if (!snap || (snap->type != RegType::String && snap->type != RegType::ExpandString))
            return std::nullopt;
        return snap->text;
    }
    // sysfs ends each value with one newline, which is chopped as readDmiFolder does.
    if (data->endsWith('\n'))
        data->chop(1);
    return platform::fromUtf8File(*data);
}

std::optional<QList<WmiObject>> LinuxWmi::query(const QString& wql, const QStringList& reads, QString* error) const
{
    const auto q = parseWql(wql, error);
    if (!q)
        return std::nullopt;
    const WmiClass* cls = nullptr;
    for (const WmiClass& c : classes())
        if (c.name.compare(q->className, Qt::CaseInsensitive) == 0)
            cls = &c;
    if (!cls) {
        if (error != nullptr)
            *error = QStringLiteral("Unknown WMI class %1 in the query \"%2\"").arg(q->className, wql);
        return std::nullopt;
    }
    const auto unknownProperty = [&](const QString& name) -> std::optional<QList<WmiObject>> {
        if (error != nullptr)
            *error = QStringLiteral("Class %1 has no property %2 (query \"%3\")").arg(cls->name, name, wql);
        return std::nullopt;
    };

    QList<qsizetype> selected;
    // When the parsed query names no properties, every column is selected.
    if (q->properties.isEmpty()) {
        for (qsizetype i = 0; i < cls->properties.size(); ++i)
            selected << i;
    } else {
        for (const QString& p : q->properties) {
            const qsizetype i = indexOfName(cls->properties, p);
            if (i < 0)
                return unknownProperty(p);
            // Duplicates are dropped, and the sort puts the properties in table order: "SELECT
            // Version, Caption" yields Caption, then Version.
            if (!selected.contains(i))
                selected << i;
        }
        std::sort(selected.begin(), selected.end());
    }
    qsizetype whereIndex = -1;
    if (q->where) {
        whereIndex = indexOfName(cls->properties, q->where->property);
        if (whereIndex < 0)
            return unknownProperty(q->where->property);
    }

    // The WHERE column is always read, even when it is neither selected nor in reads, so the
    // filter sees its value.
    Columns columns = whereIndex >= 0 ? Columns(1) << whereIndex : 0;
    for (const qsizetype i : selected)
        if (reads.isEmpty() || indexOfName(reads, cls->properties[i]) >= 0)
            columns |= Columns(1) << i;
    QList<WmiObject> objects;
    for (const Row& row : cls->rows(*this, columns)) {
        if (whereIndex >= 0) {
            // WQL compares strings without regard to case; a null value matches nothing.
            const QVariant& v = row.value(whereIndex);
            // Values are compared as strings, so a NumberOfCores of 4 matches "4".
            if (v.isNull() || v.toString().compare(q->where->value, Qt::CaseInsensitive) != 0)
                continue;
        }
        WmiObject object;
        for (const qsizetype i : selected)
            object.properties.append({cls->properties[i], row.value(i)});
        objects << object;
    }
    return objects;
}

}  // namespace platform
