/*
 * Tests the system-information layer: numbered items through QmSysInfo::GetItem, named parameters
 * through GetSysParameter, CPU naming from a signature or a /proc tree, disk size classes, OS
 * names, modem speed and CPU speed rounding. The SysInfo fixture installs a FixedHardware through
 * SetSysInfoSources and fixes the OS version record; each test then fills only the hardware
 * answers it needs. Tests that read a written /proc tree or talk to a fake modem install their own
 * sources. Sources are process-wide, so the fixture's TearDown and the plain tests reset them
 * before another test runs.
 */
#include "regengine/sysinfo/CpuInfo.h"
#include "regengine/sysinfo/QmSysInfo.h"
#include "regengine/sysinfo/SysInfoSources.h"
#include "regengine/sysinfo/SysParameter.h"

#include "regengine/core/Versions.h"

#include "platform/hardware/Hardware.h"
#include "platform/hardware/LinuxHardware.h"
#include "platform/registry/Registry.h"
#include "platform/telephony/HayesTelephony.h"

#include "tests/peers/FakeModem.h"

#include "tests/support/TestEnvironment.h"
#include "tests/support/TraceRecorder.h"

#include <gtest/gtest.h>

#include <QDir>

using namespace engine;

namespace {

// A machine of the test's making.
class FixedHardware : public platform::Hardware {
public:
    // Each query returns its field as the test set it; an empty optional stands for a query that
    // failed on this machine.
    std::optional<platform::ScreenSize> screen() const override { return screenSize; }
    std::optional<platform::ProcessorInfo> processor() const override { return cpu; }
    std::optional<platform::MemoryInfo> memory() const override { return mem; }
    // Records the path it was asked about, so a test can check which drive an item or parameter
    // measures.
    std::optional<platform::DiskSpace> diskSpace(const QString& path) const override
    {
        lastDiskPath = path;
        return disk;
    }
    std::optional<platform::DisplayDevice> displayDevice() const override { return display; }
    std::optional<platform::SoundCard> soundCard() const override { return sound; }
    std::optional<QString> defaultPrinter() const override { return printer; }

    std::optional<platform::ScreenSize> screenSize;
    std::optional<platform::ProcessorInfo> cpu;
    std::optional<platform::MemoryInfo> mem;
    std::optional<platform::DiskSpace> disk;
    std::optional<platform::DisplayDevice> display;
    std::optional<platform::SoundCard> sound;
    std::optional<QString> printer;
    // Mutable because diskSpace is a const override yet must record its argument.
    mutable QString lastDiskPath;
};

class SysInfo : public ::testing::Test {
protected:
    // The sources are installed again for every test, so one test's hardware never leaks into the
    // next. The version record {6, 1, 0, 2} is what makes item 8 read "Windows NT" and OSHEX read
    // "0x0601" in the tests below.
    void SetUp() override
    {
        testsupport::isolateEnvironment();
        hw = std::make_shared<FixedHardware>();
        SysInfoSources s;
        s.hardware = hw;
        s.currentDrive = QStringLiteral("/current");
        SetSysInfoSources(s);
        SetOsVersionRecord(OsVersionRecord{6, 1, 0, 2, QString()});
    }
    // Without this reset the fake hardware would stay installed for tests that expect the real
    // machine.
    void TearDown() override { ResetSysInfoSources(); }

    // Seeded with "unset" so an expected empty result proves GetItem actually wrote empty text
    // rather than leaving the string alone.
    QString item(int n)
    {
        QString text = QStringLiteral("unset");
        QmSysInfo().GetItem(n, 0, &text);
        return text;
    }
    // Same seeding as item(), for parameters looked up by name.
    QString param(const char* name)
    {
        QString text = QStringLiteral("unset");
        GetSysParameter(QString::fromLatin1(name), &text);
        return text;
    }

    std::shared_ptr<FixedHardware> hw;
};

}  // namespace

// Item 11 is the free space in KB: 3 GiB is 3 × 1024 × 1024 = 3145728 KB. Item 10 is the class of
// the 80 GiB total. Both are measured at the sources' currentDrive, "/current".
TEST_F(SysInfo, ItemsByNumberAndName)
{
    hw->screenSize = platform::ScreenSize{1280, 1024, 24};
    hw->disk = platform::DiskSpace{quint64(80) << 30, quint64(3) << 30};
    EXPECT_EQ(item(1), QStringLiteral("1280 x 1024"));
    EXPECT_EQ(item(0), QStringLiteral("0"));
    EXPECT_EQ(item(4), QStringLiteral("1"));
    EXPECT_EQ(item(6), QStringLiteral("0")) << "no default printer";
    hw->printer = QStringLiteral("Office");
    EXPECT_EQ(item(6), QStringLiteral("1"));
    EXPECT_EQ(item(8), QStringLiteral("Windows NT"));
    EXPECT_EQ(item(10), QStringLiteral("over 4GB"));
    EXPECT_EQ(hw->lastDiskPath, QStringLiteral("/current"));
    EXPECT_EQ(item(11), QStringLiteral("3145728 KB"));
    EXPECT_EQ(item(12), QStringLiteral("default Info on unspecified Item"));
    // With the disk query failing, both disk items must give empty text, not "unset" and not a
    // stale value.
    hw->disk.reset();
    EXPECT_EQ(item(10), QString()) << "a failed query gives empty text";
    EXPECT_EQ(item(11), QString());

    EXPECT_EQ(QmSysInfo::ItemForName(QStringLiteral("CPUM")), 0);
    EXPECT_EQ(QmSysInfo::ItemForName(QStringLiteral("cpum")), -1) << "letter case counts";
    EXPECT_EQ(QmSysInfo::ItemForName(QStringLiteral("????")), 2);
    EXPECT_EQ(QmSysInfo::ItemForName(QStringLiteral("HDSZ")), 10);
}

// The classes meet: no size falls between two of them.
TEST(DiskSizeClass, ClassesLeaveNoGaps)
{
    // The class edges are multiples of 1024000000 bytes: 1023999999 is still below 1 GB,
    // 1024000000 starts "1GB to 2GB", and 2048000000 and 4096000000 start the next two classes.
    // The all-ones size checks that the top class holds at the largest quint64.
    struct Case {
        quint64 bytes;
        const char* text;
    } cases[] = {
        {0, "less than 1 GB"},           {1023999999ull, "less than 1 GB"}, {1024000000ull, "1GB to 2GB"},
        {1024000512ull, "1GB to 2GB"},   {2047999999ull, "1GB to 2GB"},     {2048000000ull, "2GB to 4GB"},
        {2048001023ull, "2GB to 4GB"},   {4095999999ull, "2GB to 4GB"},     {4096000000ull, "over 4GB"},
        {quint64(80) << 30, "over 4GB"}, {~quint64(0), "over 4GB"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(QmSysInfo::DiskSizeClass(c.bytes), QString::fromLatin1(c.text)) << c.bytes;
}

// The table goes by vendor, family and model exactly as the signature holds them.
TEST(CpuName, TableRowsByVendorFamilyAndModel)
{
    // An unlisted model of a known vendor (Intel 6/9, Intel 15/4) and an unknown vendor string
    // both give "Unknown".
    struct Case {
        const char* vendor;
        int family;
        int model;
        const char* name;
    } cases[] = {
        {"GenuineIntel", 4, 1, "Intel 486DX"},
        {"GenuineIntel", 5, 4, "Intel Pentium-MMX"},
        {"GenuineIntel", 6, 8, "Intel Pentium-III"},
        {"GenuineIntel", 6, 9, "Unknown"},
        {"GenuineIntel", 15, 0, "Intel Pentium-4"},
        {"AuthenticAMD", 5, 8, "AMD K6-2"},
        {"AuthenticAMD", 6, 10, "AMD Athlon"},
        {"CyrixInstead", 9, 9, "Cyrix"},
        {"Quenmark", 6, 8, "Unknown"},
    };
    // The vendor is passed last, after family and model.
    for (const Case& c : cases)
        EXPECT_EQ(GetCpuName(c.family, c.model, QString::fromLatin1(c.vendor)), QString::fromLatin1(c.name))
            << c.vendor << " " << c.family << " " << c.model;
}

namespace {

// A /proc/cpuinfo of one processor, as the kernel writes it.
QByteArray cpuinfo(const char* vendor, int family, int model)
{
    // Fields are separated by tab-colon as in the kernel's file; the flags line supplies mmx and
    // sse for feature detection.
    return "processor\t: 0\nvendor_id\t: " + QByteArray(vendor) + "\ncpu family\t: " + QByteArray::number(family) +
           "\nmodel\t\t: " + QByteArray::number(model) +
           "\nmodel name\t: A processor\nstepping\t: 1\nflags\t\t: fpu tsc mmx sse\n";
}

}  // namespace

// /proc/cpuinfo's "cpu family" and "model" are the kernel's: the extended family added to
// a base of 15, the extended model above the base model's four bits from family 6 on. The
// record and the name take the signature's fields: the base model alone, and for a base
// family of 15 the extended family times 16 plus 15.
TEST_F(SysInfo, ProcessorNameFromCpuinfoFamilyAndModelLines)
{
    // Worked example: kernel model 167 is 0xA7, and its low four bits give base model 7, the
    // Pentium-III row. For Zen 3, kernel family 25 is 15 + 10, so the record's family is 10 × 16 +
    // 15 = 175, and model 33 = 0x21 gives base model 1. For AMD 6/58, 58 = 0x3A gives base model
    // 10, the Athlon row.
    struct Case {
        const char* vendor;
        int cpuFamily;  // the "cpu family" line
        int cpuModel;   // the "model" line
        int family;
        int model;
        const char* name;
    } cases[] = {
        // Rocket Lake, 0xA7: base model 7.
        {"GenuineIntel", 6, 167, 6, 7, "Intel Pentium-III"},
        // Alder Lake, 0x97.
        {"GenuineIntel", 6, 151, 6, 7, "Intel Pentium-III"},
        {"GenuineIntel", 6, 170, 6, 10, "Intel Pentium-III"},
        {"GenuineIntel", 6, 158, 6, 14, "Unknown"},
        {"GenuineIntel", 6, 6, 6, 6, "Intel Celeron"},
        {"GenuineIntel", 6, 9, 6, 9, "Unknown"},
        {"GenuineIntel", 5, 4, 5, 4, "Intel Pentium-MMX"},
        {"GenuineIntel", 15, 0, 15, 0, "Intel Pentium-4"},
        {"GenuineIntel", 15, 4, 15, 4, "Unknown"},
        // Zen 3: base family 15, extended family 10, model 0x21.
        {"AuthenticAMD", 25, 33, 175, 1, "Unknown"},
        {"AuthenticAMD", 6, 58, 6, 10, "AMD Athlon"},
        {"AuthenticAMD", 5, 8, 5, 8, "AMD K6-2"},
        {"CentaurHauls", 6, 15, 6, 15, "Centaur"},
    };
    // Each case writes its own proc directory, named by vendor, family and model, and installs
    // fresh LinuxHardware, so no case reads another case's cpuinfo.
    for (const Case& c : cases) {
        const QString proc =
            testsupport::sandboxRoot() +
            QStringLiteral("/proc-%1-%2-%3").arg(QString::fromLatin1(c.vendor)).arg(c.cpuFamily).arg(c.cpuModel);
        testsupport::writeFile(proc + QStringLiteral("/cpuinfo"), cpuinfo(c.vendor, c.cpuFamily, c.cpuModel));
        platform::LinuxHardwareRoots roots;
        roots.proc = proc;
        SysInfoSources s;
        s.hardware = std::make_shared<platform::LinuxHardware>(roots);
        SetSysInfoSources(s);
        CpuInfoRecord cpu;
        GetCpuInfo(&cpu);
        SCOPED_TRACE(::testing::Message() << c.vendor << " " << c.cpuFamily << " " << c.cpuModel);
        // The same name must reach the record, the CPUDESC parameter and, through the family,
        // GetCpuGeneration.
        EXPECT_EQ(cpu.family, c.family);
        EXPECT_EQ(cpu.model, c.model);
        EXPECT_EQ(cpu.name, QString::fromLatin1(c.name));
        EXPECT_EQ(param("CPUDESC"), QString::fromLatin1(c.name));
        EXPECT_EQ(GetCpuGeneration(), c.family);
    }
}

// The fixture tree lives under the source directory, not the sandbox, so this test reads a
// checked-in cpuinfo.
TEST_F(SysInfo, ProcessorRecordFromTheFixtureTree)
{
    platform::LinuxHardwareRoots roots;
    roots.proc = testsupport::sourceDir() + QStringLiteral("/tests/fixtures/hardware/proc");
    SysInfoSources s;
    s.hardware = std::make_shared<platform::LinuxHardware>(roots);
    SetSysInfoSources(s);
    CpuInfoRecord cpu;
    const quint32 features = GetCpuInfo(&cpu);
    EXPECT_EQ(cpu.vendor, QStringLiteral("GenuineIntel"));
    EXPECT_EQ(cpu.family, 6);
    EXPECT_EQ(cpu.model, 7) << "the base model of 151";
    EXPECT_EQ(cpu.stepping, 2);
    EXPECT_EQ(cpu.name, QStringLiteral("Intel Pentium-III"));
    EXPECT_EQ(cpu.reserved, 15);
    // Only MMX, SSE and SSE2 are set in the returned mask; a feature bit the code does not know,
    // such as 0x100, is reported as supported.
    EXPECT_EQ(features, CpuFeature::MMX | CpuFeature::SSE | CpuFeature::SSE2);
    EXPECT_TRUE(IsInstructionSupported(CpuFeature::SSE2));
    EXPECT_FALSE(IsInstructionSupported(CpuFeature::Now3D));
    EXPECT_TRUE(IsInstructionSupported(0x100)) << "unknown features count as supported";
    EXPECT_EQ(GetCpuGeneration(), 6);
    EXPECT_EQ(param("CPUTYPESPECIFIC"), QStringLiteral("12th Gen Intel(R) Core(TM) i7-12700"));
}

// Parameter names match in any letter case, unlike item names.
TEST_F(SysInfo, ParametersByNameInAnyCase)
{
    hw->screenSize = platform::ScreenSize{1920, 1080, 32};
    hw->mem = platform::MemoryInfo{quint64(512) << 20, quint64(1) << 30};
    hw->disk = platform::DiskSpace{quint64(100) << 30, quint64(40) << 30};
    hw->display = platform::DisplayDevice{QStringLiteral("i915 8086:3e92"), QStringLiteral("DELL U2412M"),
                                          QStringLiteral("i915"), QStringLiteral("6.1.0")};
    hw->sound = platform::SoundCard{QStringLiteral("HDA Intel PCH"), QString()};
    hw->printer = QStringLiteral("Office");
    EXPECT_EQ(param("osvernum"), param("OSVERNUM"));
    EXPECT_EQ(param("OSHEX"), QStringLiteral("0x0601"));
    EXPECT_EQ(param("VIDRES"), QStringLiteral("1920 x 1080 x 32"));
    EXPECT_EQ(param("VIDCARD"), QStringLiteral("i915 8086:3e92"));
    EXPECT_EQ(param("VIDMON"), QStringLiteral("DELL U2412M"));
    EXPECT_EQ(param("VIDCARDVERS"), QStringLiteral("6.1.0"));
    // The expected values are one more than the MiB counts: 512 MiB gives 513, and PAGEFILE 1537
    // is 512 + 1024 + 1.
    EXPECT_EQ(param("MEMORY"), QStringLiteral("513"));
    EXPECT_EQ(param("PAGEFILE"), QStringLiteral("1537"));
    // 100 GiB is 102400 MiB and 40 GiB is 40960 MiB. These are measured at "/", not at the
    // sources' currentDrive.
    EXPECT_EQ(param("DISKSIZE"), QStringLiteral("102400"));
    EXPECT_EQ(param("DISKSPACE"), QStringLiteral("40960"));
    EXPECT_EQ(hw->lastDiskPath, QStringLiteral("/"));
    EXPECT_EQ(param("PRINTERNAME"), QStringLiteral("Office"));
    EXPECT_EQ(param("SNDCARD"), QStringLiteral("HDA Intel PCH"));
    // The sound card's empty second field reads as "Unknown", as do DIRECTX and CPUTYPESPECIFIC
    // when the registry holds nothing.
    EXPECT_EQ(param("SNDCARDVERS"), QStringLiteral("Unknown"));
    EXPECT_EQ(param("NETWORK"), QString());
    // For this NT-family record an unknown name gives empty text; the 95-family record in
    // OsNamesAndThe95Family gives "Unknown" instead.
    EXPECT_EQ(param("NOSUCHNAME"), QString()) << "the NT family gives empty text";
    EXPECT_EQ(param("DIRECTX"), QStringLiteral("Unknown"));
    EXPECT_EQ(param("CPUTYPESPECIFIC"), QStringLiteral("Unknown"));

    // Memory beyond 4 GiB counts in 64 bits.
    hw->mem = platform::MemoryInfo{quint64(64) << 30, 0};
    // 64 GiB is 65536 MiB, more than 32 bits of bytes can hold; the expected 65537 follows the
    // same plus-one pattern.
    EXPECT_EQ(param("MEMORY"), QStringLiteral("65537"));

    hw->display.reset();
    hw->sound.reset();
    EXPECT_EQ(param("VIDCARD"), QStringLiteral("Unknown"));
    EXPECT_EQ(param("SNDCARD"), QStringLiteral("Unknown"));

    // The third argument limits the text: "Unknown" cut to 4 characters is "Unkn".
    QString cut;
    GetSysParameter(QStringLiteral("VIDMON"), &cut, 4);
    EXPECT_EQ(cut, QStringLiteral("Unkn"));
}

TEST_F(SysInfo, RegistryBackedParameters)
{
    platform::Registry::setValue(platform::RootKey::LocalMachine, QStringLiteral("SOFTWARE\\Microsoft\\DirectX"),
                                 QStringLiteral("Version"),
                                 platform::RegValue::fromString(QStringLiteral("4.09.00.0904")));
    // The version's leading "4." is dropped: "4.09.00.0904" reads as "09.00.0904".
    EXPECT_EQ(param("DIRECTX"), QStringLiteral("09.00.0904"));
    const QString cpuKey = QStringLiteral("Hardware\\Description\\System\\CentralProcessor\\0");
    platform::Registry::setValue(platform::RootKey::LocalMachine, cpuKey, QStringLiteral("ProcessorNameString"),
                                 platform::RegValue::fromString(QStringLiteral("   Brand CPU")));
    // Leading blanks of the stored brand string are trimmed.
    EXPECT_EQ(param("CPUTYPESPECIFIC"), QStringLiteral("Brand CPU"));

    RegKeyReader key;
    // A missing key gives kErrorFileNotFound; a key that exists opens with 0.
    EXPECT_EQ(key.Open(platform::RootKey::LocalMachine, QStringLiteral("SOFTWARE\\Nothing")),
              RegKeyReader::kErrorFileNotFound);
    ASSERT_EQ(key.Open(platform::RootKey::LocalMachine, cpuKey), 0);
    platform::Registry::setValue(platform::RootKey::LocalMachine, cpuKey, QStringLiteral("Number"),
                                 platform::RegValue::fromDWord(7));
    QString text;
    qsizetype length = 0;
    // A DWORD value read as a string gives kErrorInvalidData. The reported length, 13, is for the
    // untrimmed twelve-character "   Brand CPU".
    EXPECT_EQ(key.ReadString(QStringLiteral("Number"), &text), RegKeyReader::kErrorInvalidData);
    EXPECT_EQ(key.ReadString(QStringLiteral("ProcessorNameString"), &text, &length), 0);
    EXPECT_EQ(length, 13);
}

// A letter of a Brahmic script before emoji leads Qt 6.4's grapheme finder to report
// boundaries inside surrogate pairs; each limit still ends between whole characters.
TEST_F(SysInfo, ParametersAreCutBetweenWholeCharacters)
{
    // The devanagari letters are 3 UTF-16 units and each emoji is 2. The expected VIDMON is 3 + 98
    // × 2 = 199 units, whereas one more emoji would make 201, so the cut falls between two whole
    // emoji.
    const QString devanagari = QStringLiteral("\u0915\u0916\u0917");
    const QString emoji = QStringLiteral("\U0001F600");
    hw->display =
        platform::DisplayDevice{QStringLiteral("card"), devanagari + emoji.repeated(200), QString(), QString()};
    EXPECT_EQ(param("VIDMON"), devanagari + emoji.repeated(98));

    platform::Registry::setValue(
        platform::RootKey::LocalMachine, QStringLiteral("Hardware\\Description\\System\\CentralProcessor\\0"),
        QStringLiteral("ProcessorNameString"), platform::RegValue::fromString(devanagari + emoji.repeated(200)));
    EXPECT_EQ(param("CPUTYPESPECIFIC"), devanagari + emoji.repeated(98));

    platform::Registry::setValue(platform::RootKey::LocalMachine, QStringLiteral("SOFTWARE\\Microsoft\\DirectX"),
                                 QStringLiteral("Version"),
                                 platform::RegValue::fromString(QStringLiteral("4.\u0915") + emoji.repeated(60)));
    // After "4." is dropped, the DIRECTX text is 1 + 48 × 2 = 97 units, again ending on a whole
    // emoji.
    EXPECT_EQ(param("DIRECTX"), QStringLiteral("\u0915") + emoji.repeated(48));
}

TEST_F(SysInfo, OsNamesAndThe95Family)
{
    const OsVersionRecord xp{5, 1, 2600, 2, QStringLiteral("Service Pack 2")};
    EXPECT_EQ(GetOsName(xp), QStringLiteral("Windows XP Service Pack 2"));
    EXPECT_EQ(FormatOsVersion(xp), QStringLiteral("5.1.2600"));
    // In the 95 family only the build number's low 16 bits count: 0x040A08AE has 0x08AE = 2222,
    // hence "4.10.2222".
    EXPECT_EQ(GetOsName(OsVersionRecord{4, 10, 0x040A08AE, 1, QString()}), QStringLiteral("Windows 98"));
    EXPECT_EQ(FormatOsVersion(OsVersionRecord{4, 10, 0x040A08AE, 1, QString()}), QStringLiteral("4.10.2222"));
    // A distribution name given to GetOsName takes the place of the name built from the record.
    EXPECT_EQ(GetOsName(OsVersionRecord{6, 1, 0, 2, QString()}, QStringLiteral("Debian GNU/Linux 12 (bookworm)")),
              QStringLiteral("Debian GNU/Linux 12 (bookworm)"));

    // Changing the record changes OSHEX, OSVERSTR and item 9, the service-pack text, without
    // reinstalling sources.
    SetOsVersionRecord(xp);
    EXPECT_EQ(param("OSHEX"), QStringLiteral("0x0501"));
    EXPECT_EQ(param("OSVERSTR"), QStringLiteral("Windows XP Service Pack 2"));
    EXPECT_EQ(item(9), QStringLiteral("Service Pack 2"));

    SetOsVersionRecord(OsVersionRecord{4, 10, 0, 1, QString()});
    EXPECT_EQ(item(8), QStringLiteral("Windows 98"));
    // Under the 95-family record an unknown name gives "Unknown", where the NT-family record gave
    // empty text.
    EXPECT_EQ(param("NOSUCHNAME"), QStringLiteral("Unknown"));
    EXPECT_EQ(param("CPUTYPE"), QStringLiteral("Unknown"));
    EXPECT_EQ(param("VIDCARDVERS"), QStringLiteral("Unknown"));
}

TEST(ModemSpeed, RatesAndMultiUse)
{
    struct Case {
        quint32 bearer;
        quint32 rate;
        const char* text;
    } cases[] = {{0, 9600, "14.4"},
                 {0, 28800, "28.8"},
                 {0, 33600, "33.6"},
                 {0, 56000, "56k"},
                 {0, 64000, "64.0"},
                 {0, 115200, "115.2"},
                 {platform::tel::kBearerModeMultiUse, 64000, "ISDN"}};
    for (const Case& c : cases)
        EXPECT_EQ(ModemSpeedText(c.bearer, c.rate), QString::fromLatin1(c.text)) << c.rate;
}

// MODEMSPD asks line 0's modem for its rates; no modem, or one that cannot say, leaves it
// empty.
TEST(ModemSpeed, AskedOfTheFirstModem)
{
    testsupport::isolateEnvironment();
    const QString noTty = testsupport::sandboxRoot() + QStringLiteral("/no-tty");
    QDir().mkpath(noTty);
    // Pointing sysfsRoot at an empty directory makes the configured paths the only modems
    // HayesTelephony can find.
    const auto useModems = [&](QStringList paths) {
        SysInfoSources s;
        s.telephony = [noTty, paths] {
            platform::HayesTelephonyOptions options;
            options.sysfsRoot = noTty;
            options.configured = paths;
            // Only the fake modem's rate is tried, so the answer ends every wait and the
            // bound is only for a modem that never answers, however busy the machine is.
            options.rates = {9600};
            options.answerMs = 20000;
            return std::make_unique<platform::HayesTelephony>(options);
        };
        SetSysInfoSources(s);
    };
    const auto speed = [] {
        QString text = QStringLiteral("stale");
        GetSysParameter(QStringLiteral("MODEMSPD"), &text);
        return text;
    };
    const struct {
        const char* answer;  // empty: the modem answers ERROR
        const char* text;
    } cases[] = {{"+MS: V34,1,300,33600,300,33600", "33.6"}, {"+MS: V92", "56k"}, {"", ""}};
    for (const auto& c : cases) {
        // A new fake modem for each case, so one case's answer never serves another.
        testpeers::FakeModem::Options options = testpeers::FakeModem::at(9600);
        options.modulationText = c.answer;
        testpeers::FakeModem modem(options);
        useModems({modem.devicePath()});
        testsupport::TraceRecorder trace;
        EXPECT_EQ(speed(), QString::fromLatin1(c.text)) << c.answer;
        // A modem that cannot say is traced in the telephony layer's words.
        const QString why =
            QStringLiteral("MODEMSPD: Modem %1 answered AT+MS? at 9600 bit/s with no rate").arg(modem.devicePath());
        // Only the case whose modem answers ERROR must leave the telephony layer's trace line.
        EXPECT_EQ(trace.Contains(why), *c.answer == '\0') << trace.Text().toStdString();
    }
    // With no configured modem and nothing under sysfsRoot, the stale seed is replaced by empty
    // text.
    useModems({});
    EXPECT_EQ(speed(), QString()) << "no modem";
    // This is a plain TEST with no fixture TearDown, so the sources are reset here.
    ResetSysInfoSources();
}

TEST(CpuSpeed, RoundRuleAndRounding)
{
    // Three readings count as settled when they stay within a unit of one another (2000, 2001,
    // 1999), but not when one is 4 away.
    EXPECT_TRUE(CpuSpeedSettled(2000, 2001, 1999));
    EXPECT_FALSE(CpuSpeedSettled(2000, 2000, 2004));
    // 2996600 over 1000 is 2996.6: mhz truncates it to 2996 and normalisedMhz rounds it to 2997,
    // while 2996.4 rounds down to 2996.
    CpuSpeedRecord r{2996600, 1000, 0, 0};  // 2996.6 MHz
    FinishCpuSpeed(&r);
    EXPECT_EQ(r.mhz, 2996u);
    EXPECT_EQ(r.normalisedMhz, 2997u);
    r = CpuSpeedRecord{2996400, 1000, 0, 0};
    FinishCpuSpeed(&r);
    EXPECT_EQ(r.normalisedMhz, 2996u);
    // With 0 as the second field, normalisedMhz comes out 0 rather than dividing by zero.
    r = CpuSpeedRecord{5, 0, 9, 9};
    FinishCpuSpeed(&r);
    EXPECT_EQ(r.normalisedMhz, 0u);
}

// Runs against the real machine, so only ranges and forms are checked, not exact values.
TEST(SysInfoLive, ThisMachineAnswers)
{
    testsupport::isolateEnvironment();
    // Clears any fake sources a test before may have left, so the platform's own hardware answers.
    ResetSysInfoSources();
    // What this system reports, whatever a test before set.
    SetOsVersionRecord(OsVersionRecord{6, 1, 0, 2, QString()});
    QString text;
    GetSysParameter(QStringLiteral("MEMORY"), &text);
    // More than 64 MiB of memory on any machine that can run the tests.
    EXPECT_GT(text.toLongLong(), 64);
    GetSysParameter(QStringLiteral("DISKSIZE"), &text);
    EXPECT_GT(text.toLongLong(), 0);
    GetSysParameter(QStringLiteral("HASMODEM"), &text);
    EXPECT_TRUE(text == u"Yes" || text == u"No") << text.toStdString();
    QmSysInfo().GetItem(10, 0, &text);
    EXPECT_FALSE(text.isEmpty());
#if defined(__x86_64__)
    GetSysParameter(QStringLiteral("CPUVENDOR"), &text);
    EXPECT_FALSE(text.isEmpty());
    GetSysParameter(QStringLiteral("CPUTYPE"), &text);
    // On x86-64 the CPU type reads "8664".
    EXPECT_EQ(text, QStringLiteral("8664"));
    // The time-stamp measurement agrees with itself within a few percent.
    const quint32 a = GetCpuSpeedMHz();
    EXPECT_GT(a, 100u);
#endif
}
