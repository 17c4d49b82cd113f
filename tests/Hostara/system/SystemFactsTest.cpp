// The machine's and the operating system's facts on fixture trees (a PC
// with DMI, two packages and SMT; an ARM machine with a device tree), the
// live system once, and the facts that are kept.

#include <gtest/gtest.h>

#include <filesystem>
#include <regex>
#include <vector>

#include "Hostara/System/IOKitHelper.h"
#include "Hostara/System/MacSystem.h"
#include "platform/core/Clock.h"
#include "platform/kernel/registry/RegistryEntry.h"
#include "tests/Hostara/system/FactsTree.h"
#include "tests/platform/kernel/Fixtures.h"
#include "tests/support/TempFolder.h"

using namespace Hostara;
namespace fs = std::filesystem;

TEST(MachineFacts, APcWithDmiTwoPackagesAndSmt) {
  MachineFacts pc(kernel_fixtures::workstation());
  EXPECT_EQ(pc.serialNumber(), "PC0X1Y2Z");
  EXPECT_EQ(pc.model(), "30BFS07500");
  EXPECT_EQ(pc.marketingName(), "ThinkStation P720");  // Lenovo's name is its product version
  EXPECT_EQ(pc.computerName(), "Lab workstation \"P720\"");
  EXPECT_EQ(pc.hostName(), "p720");
  EXPECT_EQ(pc.processorName(), "Intel(R) Xeon(R) Gold 6130 CPU @ 2.10GHz");
  EXPECT_EQ(pc.processorKind(), "Intel");
  EXPECT_EQ(pc.architecture(), "x86_64");
  EXPECT_FALSE(pc.isAppleSilicon());
  // Eight logical processors on four cores are two threads to a core. The physical count below
  // would be 8 if threads were taken for cores.
  EXPECT_EQ(pc.threadCount(), 8u);
  EXPECT_EQ(pc.logicalCores(), 8u);
  EXPECT_EQ(pc.physicalCores(), 4u);
  // This machine reports no split into kinds of cores, in contrast to the ARM machine in the next
  // test.
  EXPECT_FALSE(pc.efficiencyCores());
  EXPECT_FALSE(pc.performanceCores());
  EXPECT_EQ(pc.activeProcessorCount(), 8u);
  // The fixture's memory is in KiB. The ull suffix matters, as 32768000 * 1024 = 33554432000 does
  // not fit in 32 bits. Divided by 1024 three times it is the 31.25 of the text below.
  EXPECT_EQ(pc.physicalMemory(), 32768000ull * 1024);
  EXPECT_EQ(pc.memoryText(), "31.25 GB");
  EXPECT_EQ(pc.thermalState(), ThermalState::fair);  // 87 °C is past the 86 °C passive trip, short of hot
  // The gathered record has to agree with the single facts checked above.
  HostBasicInfo info = pc.hostBasicInfo();
  EXPECT_EQ(info.availCpus, 8u);
  EXPECT_EQ(info.maxCpus, 8u);
  EXPECT_EQ(info.physicalCpu, 4u);
  EXPECT_EQ(info.memorySize, 32768000ull * 1024);
  // The parentheses around the expected value keep the macro from splitting it at the commas
  // inside the braces. "Tower" is the word for chassis type 7 in the DMI data.
  EXPECT_EQ(pc.hardwareDetails(), (AppleHardwareDetails{"Intel(R) Xeon(R) Gold 6130 CPU @ 2.10GHz", "Tower",
                                                        "ThinkStation P720", "30BFS07500"}));
  // The dots of the name stand for folders: kernel.osrelease is the file
  // proc/sys/kernel/osrelease.
  EXPECT_EQ(pc.sysctlText("kernel.osrelease"), "6.1.0-18-amd64");
  // The text begins with the digit 6, yet gives 0: a number is taken from the whole text and not
  // from its start.
  EXPECT_EQ(pc.sysctlNumber("kernel.osrelease"), 0u);  // not a number
  // Names with an empty part, a slash or a step to a parent folder. They give an empty text, so a
  // name cannot lead out of the sysctl folder.
  for (const char* bad : {"", "kernel..hostname", ".kernel", "kernel/hostname", "../etc", "kernel.hostname."}) {
    EXPECT_EQ(pc.sysctlText(bad), "") << bad;
  }
  // The count looks for the name among the registry's processors, and a name that none of them has
  // gives zero.
  EXPECT_EQ(pc.registryCoreCount("icestorm"), 0u);
}

TEST(MachineFacts, AnArmMachineWithADeviceTree) {
  MachineFacts arm(kernel_fixtures::deviceTree());
  EXPECT_EQ(arm.serialNumber(), "C02XK1ABQ05D");
  // The first name of the root's compatible list, which goes on with apple,t8103 and
  // apple,arm-platform.
  EXPECT_EQ(arm.model(), "apple,j293");
  EXPECT_EQ(arm.marketingName(), "Apple MacBook Pro (13-inch, M1, 2020)");
  EXPECT_EQ(arm.processorName(), "apple,icestorm");  // no cpuinfo: the first processor's compatible name
  // The registry's processors by name, in any letter case.
  EXPECT_EQ(arm.registryCoreCount("icestorm"), 1u);
  EXPECT_EQ(arm.registryCoreCount("firestorm"), 1u);
  EXPECT_EQ(arm.registryCoreCount("avalanche"), 0u);
  // By the processors' own capacities, not by names.
  EXPECT_EQ(arm.efficiencyCores(), 1u);
  EXPECT_EQ(arm.performanceCores(), 2u);
  // Nothing the fixture lacks is made up.
  EXPECT_EQ(arm.hostName(), "-");
  // The missing values differ by fact: an empty text for the architecture, a dash for the other
  // texts, and zero for the memory.
  EXPECT_EQ(arm.architecture(), "");
  EXPECT_EQ(arm.processorKind(), "-");
  EXPECT_EQ(arm.physicalMemory(), 0u);
  // Without a reading there is nothing to be hot, so the state is nominal.
  EXPECT_EQ(arm.thermalState(), ThermalState::nominal);
  EXPECT_EQ(arm.productVersion(), "-");
  EXPECT_EQ(arm.timeSinceBoot(), "-");
  auto details = arm.hardwareDetails();
  // Details exist even though the machine has no DMI; their missing description is a dash. The
  // ASSERT guards the dereferences below.
  ASSERT_TRUE(details);
  EXPECT_EQ(details->marketingModel, "Apple MacBook Pro (13-inch, M1, 2020)");
  EXPECT_EQ(details->description, "-");
}

using facts_testing::Tree;

// Which source decides depends on the architecture: the vendor on x86, the implementer code on
// aarch64, and the architecture itself elsewhere.
TEST(MachineFacts, ProcessorMakerFromVendorAndArchitecture) {
  struct Case {
    const char* arch;
    const char* cpuinfo;
    // Writes a device tree of an Apple machine. It outranks the implementer: 0x41 alone gives ARM,
    // and with this tree Apple Silicon.
    bool appleTree;
    const char* kind;
  };
  // What is not recognised is passed on and not hidden: an unknown x86 vendor is shown as it is
  // written, an unknown architecture by its own name, and aarch64 without an implementer as plain
  // ARM.
  const Case cases[] = {
      {"x86_64", "processor : 0\nvendor_id : AuthenticAMD\n", false, "AMD"},
      {"x86_64", "processor : 0\nvendor_id : GenuineIntel\n", false, "Intel"},
      {"x86_64", "processor : 0\nvendor_id : HygonGenuine\n", false, "Hygon"},
      {"i686", "processor : 0\nvendor_id : SomethingElse\n", false, "SomethingElse"},
      {"aarch64", "processor : 0\nCPU implementer : 0x41\n", false, "ARM"},
      {"aarch64", "processor : 0\nCPU implementer : 0x51\n", false, "Qualcomm"},
      {"aarch64", "processor : 0\nCPU implementer : 0x61\n", false, "Apple Silicon"},
      {"aarch64", "processor : 0\nCPU implementer : 0x41\n", true, "Apple Silicon"},
      {"aarch64", "processor : 0\n", false, "ARM"},
      {"riscv64", "processor : 0\nuarch : sifive,u74-mc\n", false, "RISC-V"},
      {"s390x", "", false, "s390x"},
  };
  for (const auto& c : cases) {
    Tree tree;
    tree.write("proc/sys/kernel/arch", std::string(c.arch) + "\n");
    tree.write("proc/sys/kernel/ostype", "Linux\n");
    tree.write("proc/cpuinfo", c.cpuinfo);
    // The length is given because device tree texts end in a zero byte: ten characters and the
    // zero make 11. Without it the string would stop before the zero.
    if (c.appleTree) tree.write("sys/firmware/devicetree/base/compatible", std::string("apple,j293\0", 11));
    EXPECT_EQ(tree.facts().processorKind(), c.kind) << c.arch << " " << c.cpuinfo;
  }
}

// 300 does not fit in a byte; cut to eight bits it would be 44, a believable but wrong count.
TEST(MachineFacts, CountsAboveByteSizeAreKept) {
  Tree tree;
  // The range includes both ends, so 0-299 is 300 processors.
  tree.write("sys/devices/system/cpu/online", "0-299\n");
  std::string cpuinfo;
  // A blank line ends each processor's block, as in the real cpuinfo.
  for (int n = 0; n < 300; ++n) cpuinfo += "processor : " + std::to_string(n) + "\n\n";
  tree.write("proc/cpuinfo", cpuinfo);
  tree.write("proc/sys/kernel/threads-max", "300\n");
  auto facts = tree.facts();
  EXPECT_EQ(facts.logicalCores(), 300u);
  EXPECT_EQ(facts.threadCount(), 300u);
  EXPECT_EQ(facts.physicalCores(), 300u);  // no topology: every processor its own core
  EXPECT_EQ(facts.activeProcessorCount(), 300u);
  EXPECT_EQ(facts.sysctlNumber("kernel.threads-max"), 300u);
}

TEST(MachineFacts, ThermalStateFromTripPoints) {
  struct Case {
    // In thousandths of a degree, as the kernel writes it: 86000 is 86 °C.
    const char* temp;
    ThermalState state;
  };
  // The second and third values lie exactly on a trip point, so reaching it is enough. 120000 is
  // past all three points, and the highest one decides. The last value has to be read with its
  // sign: taken as unsigned it would be enormous and critical.
  const Case cases[] = {{"50000", ThermalState::nominal},
                        {"86000", ThermalState::fair},
                        {"95000", ThermalState::serious},
                        {"120000", ThermalState::critical},
                        {"-5000", ThermalState::nominal}};
  for (const auto& c : cases) {
    Tree tree;
    tree.write("sys/class/thermal/thermal_zone0/temp", std::string(c.temp) + "\n");
    // Type and temperature are separate files joined by the number in their names, and the type
    // decides which state the temperature stands for.
    tree.write("sys/class/thermal/thermal_zone0/trip_point_0_type", "passive\n");
    tree.write("sys/class/thermal/thermal_zone0/trip_point_0_temp", "86000\n");
    tree.write("sys/class/thermal/thermal_zone0/trip_point_1_type", "hot\n");
    tree.write("sys/class/thermal/thermal_zone0/trip_point_1_temp", "95000\n");
    tree.write("sys/class/thermal/thermal_zone0/trip_point_2_type", "critical\n");
    tree.write("sys/class/thermal/thermal_zone0/trip_point_2_temp", "105000\n");
    // A disabled zone counts for nothing, however hot.
    tree.write("sys/class/thermal/thermal_zone1/mode", "disabled\n");
    // At twice its critical point of 100000, this zone would turn the expected state of the first
    // case from nominal to critical if it were counted.
    tree.write("sys/class/thermal/thermal_zone1/temp", "200000\n");
    tree.write("sys/class/thermal/thermal_zone1/trip_point_0_type", "critical\n");
    tree.write("sys/class/thermal/thermal_zone1/trip_point_0_temp", "100000\n");
    EXPECT_EQ(tree.facts().thermalState(), c.state) << c.temp;
  }
}

TEST(MachineFacts, ComputerNameFallsBackToTheHostName) {
  Tree tree;
  // The facts are asked for again after each write, so one growing tree shows the order of the
  // sources: first nothing, then the host name, then machine-info.
  EXPECT_EQ(tree.facts().computerName(), "Unknown computer");
  tree.write("proc/sys/kernel/hostname", "box\n");
  EXPECT_EQ(tree.facts().computerName(), "box");
  tree.write("etc/machine-info", "PRETTY_HOSTNAME=\nHARDWARE_MODEL='Lab Rig 2'\n");  // empty: not a name
  EXPECT_EQ(tree.facts().computerName(), "box");
  // The same file that gave no computer name still gives the model name, without its single
  // quotes.
  EXPECT_EQ(tree.facts().marketingName(), "Lab Rig 2");
}

TEST(MachineFacts, MacsNameTheirModelIdentifierInDmi) {
  Tree tree;
  tree.write("sys/class/dmi/id/sys_vendor", "Apple Inc.\n");
  tree.write("sys/class/dmi/id/product_name", "MacBookPro11,1\n");
  // Chassis type 10 is a notebook in the SMBIOS list, which gives the description checked below.
  tree.write("sys/class/dmi/id/chassis_type", "10\n");
  auto facts = tree.facts();
  EXPECT_EQ(facts.model(), "MacBookPro11,1");
  // This text is nowhere in the tree: it is looked up by the model identifier.
  EXPECT_EQ(facts.marketingName(), "MacBook Pro (Retina, 13-inch, Late 2013)");
  EXPECT_EQ(facts.hardwareDetails()->description, "Notebook");
  EXPECT_EQ(facts.serialNumber(), "-");  // root-only on a real machine; not in this tree
}

TEST(OperatingSystemFacts, VersionTextsFromOsRelease) {
  MachineFacts pc(kernel_fixtures::workstation());
  // The build in these texts is the kernel's release, while the version comes from os-release. The
  // texts below differ in what stands before the number: nothing, the system's name, or the name
  // with its codename.
  EXPECT_EQ(pc.systemVersionString(), "Version 12 (Build 6.1.0-18-amd64)");
  EXPECT_EQ(pc.versionText(), "12 (Build 6.1.0-18-amd64)");
  EXPECT_EQ(pc.macOSVersionText(), "Debian GNU/Linux 12 (Build 6.1.0-18-amd64)");
  EXPECT_EQ(pc.majorVersion(), 12);
  EXPECT_EQ(pc.currentReleaseName(), "Debian GNU/Linux Bookworm");
  EXPECT_EQ(pc.versionDescription(), "Debian GNU/Linux Bookworm 12 (Build 6.1.0-18-amd64)");
  EXPECT_EQ(pc.productVersion(), "12");

  // Boot time from /proc/stat against the wall clock; a clock behind it shows "-".
  platform::ScopedClock later(std::make_shared<platform::ManualClock>(1700000000.0 + 90061, 0));
  // 90061 seconds are 86400 + 3600 + 60 + 1, one of each field: days, hours, minutes and seconds.
  // The result places the fixture's boot at 1700000000.
  EXPECT_EQ(pc.timeSinceBoot(), "01:01:01:01");
  // Takes the place of the later clock while that one is still in scope. It stands 1000 seconds
  // before the boot, which would give a negative duration.
  platform::ScopedClock earlier(std::make_shared<platform::ManualClock>(1699999000.0, 0));
  EXPECT_EQ(pc.timeSinceBoot(), "-");

  Tree rolling;  // no VERSION_ID, only /usr/lib/os-release, no name
  rolling.write("usr/lib/os-release", "ID=arch\nBUILD_ID=rolling\n");
  rolling.write("proc/sys/kernel/osrelease", "6.8.1-arch1-1\n");
  auto facts = rolling.facts();
  // With no version the build is still shown, and no second space is left where the number would
  // be.
  EXPECT_EQ(facts.systemVersionString(), "Version (Build 6.8.1-arch1-1)");
  EXPECT_FALSE(facts.majorVersion());
  EXPECT_EQ(facts.currentReleaseName(), "Linux");  // os-release's own default
  EXPECT_EQ(facts.productVersion(), "-");

  // No os-release is not the same as one without a name: here the name is unknown, where the tree
  // above gives "Linux".
  Tree none;
  EXPECT_EQ(none.facts().currentReleaseName(), "Unknown system version");
  EXPECT_EQ(none.facts().systemVersionString(), "Version");
  EXPECT_FALSE(none.facts().majorVersion());
}

TEST(OperatingSystemFacts, MajorVersionsAndDurations) {
  // The number is read from the start of the text, after spaces and a sign, up to the first
  // character that is no digit. A text that does not start that way has no major version, even if
  // digits follow later, as in "x.1".
  const std::pair<const char*, std::optional<int>> versions[] = {
      {"13.6.3 (Build 22G436)", 13},
      {"10.15.7 (Build 19H2)", 10},
      {"22.04", 22},
      {"  40 (Build x)", 40},
      {"", std::nullopt},
      {"(Build 6.8)", std::nullopt},
      {"+7.1", 7},
      {"-3", -3},
      {"x.1", std::nullopt},
  };
  for (const auto& [text, major] : versions) EXPECT_EQ(MacSystem::majorVersion(text), major) << text;

  EXPECT_EQ(MacSystem::durationOrPlaceholder(90061), "01:01:01:01");
  // Zero is a real duration and not a missing one, so it is written out in full.
  EXPECT_EQ(MacSystem::durationOrPlaceholder(0), "00:00:00:00");
  EXPECT_EQ(MacSystem::durationOrPlaceholder(-1), "-");  // never negative fields
  EXPECT_EQ(MacSystem::durationOrPlaceholder(std::nullopt), "-");
  // The length of 7 carries the text past its inner zero. Without it the literal would already end
  // at "abc" and the cut would not be tested.
  EXPECT_EQ(MacSystem::cString(std::string("abc\0def", 7)), "abc");
  EXPECT_EQ(MacSystem::cString("no zero"), "no zero");
  // A byte that is not valid UTF-8 becomes the replacement character U+FFFD, whose three bytes are
  // EF BF BD.
  EXPECT_EQ(MacSystem::cString("\xff"), "\xef\xbf\xbd");
}

TEST(IOKitHelper, NumbersAndTextsByWhereTheEntryCameFrom) {
  using Entry = platform::kernel::RegistryEntry;
  // An entry made by hand belongs to neither a device tree nor sysfs. Its numbers are read from
  // raw bytes, lowest byte first.
  Entry memory;
  memory.properties = {{"n42", std::string("\x2a\0\0\0", 4)},
                       {"short", "\x01\x02"},
                       {"empty", ""},
                       {"text", std::string("abcdefg\0", 8)},
                       {"bad", "\xff\xfe"}};
  EXPECT_EQ(IOKitHelper::number(memory, "n42")->unsignedIntValue(), 42u);
  // Fewer than four bytes are enough: 1 + 2 * 256 = 513.
  EXPECT_EQ(IOKitHelper::number(memory, "short")->unsignedIntValue(), 513u);
  // An empty property is present and counts as 0, whereas a missing one below gives no number at
  // all.
  EXPECT_EQ(IOKitHelper::number(memory, "empty")->unsignedIntValue(), 0u);
  EXPECT_EQ(IOKitHelper::string(memory, "text"), std::string("abcdefg\0", 8));  // the zero byte stays
  // These bytes are not valid UTF-8, so there is no text, though the property exists.
  EXPECT_FALSE(IOKitHelper::string(memory, "bad"));
  EXPECT_FALSE(IOKitHelper::number(memory, "missing"));
  EXPECT_FALSE(IOKitHelper::string(memory, "missing"));

  platform::kernel::Registry arm(kernel_fixtures::deviceTree());
  auto cpus = arm.deviceTreeNode("/cpus");
  ASSERT_TRUE(cpus);
  // The same bytes read lowest first, as for the entry above, would give 3567105.
  EXPECT_EQ(IOKitHelper::number(*cpus, "timebase-frequency")->unsignedIntValue(), 24000000u);  // a big-endian cell
  auto root = arm.deviceTreeNode();
  // The three names with their closing zeros are 11 + 12 + 19 = 42 bytes, and the whole list is
  // kept, not just its first name.
  EXPECT_EQ(IOKitHelper::string(*root, "compatible"), std::string("apple,j293\0apple,t8103\0apple,arm-platform\0", 42));

  platform::kernel::Registry pc(kernel_fixtures::workstation());
  auto dmi = pc.entry("sys/class/dmi/id");
  ASSERT_TRUE(dmi);
  EXPECT_EQ(IOKitHelper::string(*dmi, "board_name"), "1037");  // without the newline
  // Here the file's digits are read as text. Taken as raw bytes, the character 7 alone would be
  // 55.
  EXPECT_EQ(IOKitHelper::number(*dmi, "chassis_type")->unsignedIntValue(), 7u);
  EXPECT_FALSE(IOKitHelper::number(*dmi, "sys_vendor"));  // "LENOVO" is no number

  Tree tree;
  tree.write("sys/devices/x/hex", "0x8086\n");
  // This is 2 to the power of 33. Its low 32 bits are zero, so a narrower number on the way would
  // turn it into 0.
  tree.write("sys/devices/x/big", "8589934592\n");
  // A registry takes the folder it treats as the root, and the entry's path is relative to that.
  auto x = platform::kernel::Registry(tree.folder.path().string()).entry("sys/devices/x");
  ASSERT_TRUE(x);
  EXPECT_EQ(IOKitHelper::number(*x, "hex")->unsignedIntValue(), 0x8086u);
  EXPECT_EQ(IOKitHelper::number(*x, "big")->unsignedLongLongValue(), 8589934592ull);
}

// The values depend on the machine, so the checks are for presence and form. A text that cannot be
// found has to be a placeholder, not empty.
TEST(MacSystem, LiveFactsNeverFail) {
  // Whatever this machine offers, every fact has a value and nothing stops.
  EXPECT_FALSE(MacSystem::serialNumber().empty());
  EXPECT_FALSE(MacSystem::marketingName().empty());
  EXPECT_FALSE(MacSystem::computerName().empty());
  EXPECT_FALSE(MacSystem::model().empty());
  EXPECT_FALSE(MacSystem::processorName().empty());
  EXPECT_FALSE(MacSystem::hostName().empty());
  EXPECT_FALSE(MacSystem::architecture().empty());
  EXPECT_FALSE(MacSystem::processorKind().empty());
  EXPECT_GE(MacSystem::logicalCores(), 1u);
  EXPECT_GE(MacSystem::physicalCores(), 1u);
  EXPECT_GE(MacSystem::activeProcessorCount(), 1u);
  EXPECT_GT(MacSystem::physicalMemory(), 0u);
  EXPECT_NE(MacSystem::memoryText(), "0 B");
  (void)MacSystem::thermalState();
  (void)MacSystem::hardwareDetails();
  (void)MacSystem::efficiencyCores();
  EXPECT_GT(MacSystem::hostBasicInfo().availCpus, 0u);
  EXPECT_FALSE(MacSystem::currentReleaseName().empty());
  EXPECT_TRUE(std::regex_match(MacSystem::uptime(), std::regex(R"(\d\d:\d\d:\d\d:\d\d)"))) << MacSystem::uptime();
  // The dash is allowed here and not for the uptime, because this fact depends on the wall clock,
  // which can stand before the boot time.
  EXPECT_TRUE(std::regex_match(MacSystem::timeSinceBoot(), std::regex(R"(\d\d:\d\d:\d\d:\d\d|-)")));
  EXPECT_FALSE(MacSystem::sysctlText("kernel.ostype").empty());

  // Assigning a kept fact replaces it.
  std::string before = MacSystem::processorName();
  MacSystem::setProcessorName("Replaced");
  EXPECT_EQ(MacSystem::processorName(), "Replaced");
  MacSystem::setProcessorName(before);
}
