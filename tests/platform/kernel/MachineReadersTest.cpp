// The machine's own description: the registry entries of sysfs and the
// device tree, DMI, cpuinfo and the processor topology, thermal zones,
// os-release and machine-info, and the kernel's identity, on fixture trees
// and once on the live system.

#include <gtest/gtest.h>

#include <filesystem>

#include "platform/kernel/machine/Dmi.h"
#include "platform/kernel/machine/HostIdentity.h"
#include "platform/kernel/machine/KeyValueFile.h"
#include "platform/kernel/machine/Processors.h"
#include "platform/kernel/machine/ThermalZones.h"
#include "platform/kernel/registry/RegistryEntry.h"
#include "tests/platform/kernel/Fixtures.h"
#include "tests/support/TempFolder.h"

using namespace platform::kernel;
namespace fs = std::filesystem;

// An entry is a folder, and its kind depends on where the folder really lies once links are
// followed.
TEST(Registry, SysfsFoldersAndDeviceTreeNodesAreEntries) {
  Registry workstation(kernel_fixtures::workstation());
  // sys/class/dmi/id is a link into sys/devices: still a sysfs entry.
  auto dmi = workstation.entry("sys/class/dmi/id");
  ASSERT_TRUE(dmi);
  EXPECT_EQ(dmi->kind, RegistryEntry::Kind::sysfs);
  EXPECT_EQ(dmi->property("sys_vendor"), "LENOVO");  // one trailing newline dropped
  // The blanks stay, as the registry gives the file's text. DmiReader is the one that trims them.
  EXPECT_EQ(dmi->property("product_serial"), "  PC0X1Y2Z ");
  // A property name must be one plain file name. "../id/sys_vendor" would lead back to a file that
  // exists, and is still refused.
  for (const char* name : {"", ".", "..", "../id/sys_vendor", "missing"}) {
    EXPECT_FALSE(dmi->property(name)) << name;
  }
  EXPECT_FALSE(workstation.entry("etc"));                          // not a device folder
  EXPECT_FALSE(workstation.entry("sys/nothing"));                  // does not exist
  EXPECT_FALSE(workstation.entry("sys/class/dmi/id/sys_vendor"));  // a file, not a folder
  EXPECT_FALSE(workstation.deviceTreeNode());                      // a PC has no device tree

  Registry arm(kernel_fixtures::deviceTree());
  auto root = arm.deviceTreeNode("/");
  ASSERT_TRUE(root);
  EXPECT_EQ(root->kind, RegistryEntry::Kind::deviceTree);
  // Device-tree strings keep their zero bytes.
  EXPECT_EQ(root->property("model"), std::string("Apple MacBook Pro (13-inch, M1, 2020)\0", 38));
  // A processor's of_node link leads into the device tree.
  auto node = arm.entry("sys/devices/system/cpu/cpu0/of_node");
  ASSERT_TRUE(node);
  EXPECT_EQ(node->kind, RegistryEntry::Kind::deviceTree);
  // The count of 4 keeps the two zero bytes. As a big-endian number the cell is 0x7a120000, or
  // 2048000000; turning it into a number is left to the caller.
  EXPECT_EQ(node->property("clock-frequency"), std::string("\x7a\x12\x00\x00", 4));  // raw big-endian cell

  RegistryEntry memory;
  memory.properties["x"] = "set";
  // "compatible" is not in the map, so property() has to fall back to the folder.
  memory.folder = root->folder;
  EXPECT_EQ(memory.property("x"), "set");  // properties in memory come first
  EXPECT_TRUE(memory.property("compatible"));
}

// A line that would need a shell to make sense is dropped as a whole, and the lines after it are
// still read.
TEST(KeyValueFile, ParsesAssignmentsWithoutRunningThem) {
  auto file = KeyValueFile::parse(
      "# comment\n"
      "  NAME=\"Debian GNU/Linux\"\n"
      "ID=debian\n"
      "SINGLE='a \"b\" $c'\n"
      "DOUBLE=\"a \\\"b\\\" \\$c \\\\ \\n\"\n"
      "BARE=x\\ y\n"
      "EMPTY=\n"
      "MIXED=ab\"cd\"'ef'\n"
      "TRAILING=\"v\"   # note\n"
      "\n"
      "1BAD=x\n"
      "BAD-NAME=x\n"
      "OPEN=\"unterminated\n"
      "WORDS=a b\n"
      "EXPAND=$HOME\n"
      "RUN=`id`\n"
      "CHAIN=a;b\n"
      "no equals sign\n"
      "ID=last wins? no: this line has two words\n");
  // In double quotes a backslash escapes only the quote, the dollar sign and itself, so \n in
  // DOUBLE stays two characters. ID stays "debian" because its second line has several words and
  // is dropped before it could replace the first.
  const std::pair<const char*, std::optional<std::string>> cases[] = {
      {"NAME", "Debian GNU/Linux"},
      {"ID", "debian"},
      {"SINGLE", "a \"b\" $c"},
      {"DOUBLE", "a \"b\" $c \\ \\n"},
      {"BARE", "x y"},
      {"EMPTY", ""},
      {"MIXED", "abcdef"},
      {"TRAILING", "v"},
      {"1BAD", std::nullopt},
      {"BAD-NAME", std::nullopt},
      {"OPEN", std::nullopt},
      {"WORDS", std::nullopt},
      {"EXPAND", std::nullopt},
      {"RUN", std::nullopt},
      {"CHAIN", std::nullopt},
  };
  for (const auto& [key, expected] : cases) EXPECT_EQ(file.value(key), expected) << key;
  // value() gives the empty text for EMPTY, while nonEmpty() treats it like a missing key.
  EXPECT_FALSE(file.nonEmpty("EMPTY"));
  EXPECT_EQ(file.nonEmpty("ID"), "debian");
}

TEST(KeyValueFile, OsReleaseFromEtcThenUsrLib) {
  SystemConfigReader workstation(kernel_fixtures::workstation());
  EXPECT_EQ(workstation.osRelease()->value("VERSION_ID"), "12");  // /etc wins over /usr/lib
  EXPECT_EQ(workstation.machineInfo()->value("PRETTY_HOSTNAME"), "Lab workstation \"P720\"");

  // A tree with no etc folder, so the name can only come from usr/lib.
  testing_support::TempFolder tree;
  fs::create_directories(tree.path() / "usr/lib");
  tree.write("usr/lib/os-release", "NAME=Fedora\nVERSION_ID=40\n");
  SystemConfigReader fallback(tree.path().string());
  EXPECT_EQ(fallback.osRelease()->value("NAME"), "Fedora");
  EXPECT_FALSE(fallback.machineInfo());
  // With neither file there is no result at all, not an empty one.
  EXPECT_FALSE(SystemConfigReader(kernel_fixtures::deviceTree()).osRelease());
}

TEST(Dmi, ReadsTheFirmwaresDescriptionWithoutFillIns) {
  auto dmi = DmiReader(kernel_fixtures::workstation()).read();
  ASSERT_TRUE(dmi);
  EXPECT_EQ(dmi->systemVendor, "LENOVO");
  EXPECT_EQ(dmi->productName, "30BFS07500");
  EXPECT_EQ(dmi->productVersion, "ThinkStation P720");
  // Trimmed here, although the file has blanks around the serial number.
  EXPECT_EQ(dmi->productSerial, "PC0X1Y2Z");
  EXPECT_FALSE(dmi->productFamily);  // "INVALID"
  EXPECT_EQ(dmi->chassisType, 7);
  EXPECT_EQ(dmi->chassis, "Tower");
  EXPECT_FALSE(DmiReader(kernel_fixtures::deviceTree()).read());

  // Fill-in texts are recognised after trimming, and real values come back trimmed too. The lone
  // byte e9 in the last row turns into the three bytes of U+FFFD.
  const std::pair<const char*, std::optional<std::string>> values[] = {
      {"  To Be Filled By O.E.M.\t", std::nullopt},
      {"Default string", std::nullopt},
      {"System Serial Number", std::nullopt},
      {"", std::nullopt},
      {"   ", std::nullopt},
      {"0", std::nullopt},
      {"XPS 13 9310", "XPS 13 9310"},
      {" Precision 5570 ", "Precision 5570"},
      {"Caf\xe9", "Caf\xef\xbf\xbd"},  // bytes that are not UTF-8 are replaced
  };
  for (const auto& [text, expected] : values) EXPECT_EQ(DmiReader::meaningful(text), expected) << text;
  EXPECT_EQ(DmiReader::chassisName(10), "Notebook");
  // 0x80 | 9 is 0x89; without the top bit it is 9, a laptop.
  EXPECT_EQ(DmiReader::chassisName(0x80 | 9), "Laptop");  // the lock bit is not part of the type
  // Type 2 stands for "unknown" in SMBIOS, so it gets no name, just like 99, which is out of
  // range.
  EXPECT_FALSE(DmiReader::chassisName(2));
  EXPECT_FALSE(DmiReader::chassisName(99));
}

TEST(Processors, CpuinfoAndTopologyOfTwoPackagesWithSmt) {
  ProcessorReader reader(kernel_fixtures::workstation());
  auto info = reader.cpuInfo();
  ASSERT_TRUE(info);
  // Two packages of two cores with two threads each make 8 logical processors.
  EXPECT_EQ(info->processorCount(), 8u);
  EXPECT_EQ(info->processorName(), "Intel(R) Xeon(R) Gold 6130 CPU @ 2.10GHz");
  EXPECT_EQ(info->first("vendor_id"), "GenuineIntel");

  auto topology = reader.topology();
  ASSERT_TRUE(topology);
  EXPECT_EQ(topology->online.size(), 8u);
  EXPECT_EQ(topology->configured, 8u);
  // Core ids repeat in the second package; counted alone they would give 2 instead of 4.
  EXPECT_EQ(topology->physicalCores(), 4u);  // (package, core) pairs, not core ids alone
  EXPECT_FALSE(topology->coreKinds());       // neither hybrid lists nor capacities

  // The ARM machine: capacities tell the frugal core from the fast ones.
  auto arm = ProcessorReader(kernel_fixtures::deviceTree()).topology();
  ASSERT_TRUE(arm);
  auto kinds = arm->coreKinds();
  ASSERT_TRUE(kinds);
  // Cores are told apart by comparing their capacities, so the kinds are known without the hybrid
  // lists.
  EXPECT_EQ(kinds->performance, 2u);
  EXPECT_EQ(kinds->efficiency, 1u);
}

// Reads one tree twice, before and after the hybrid lists are added. The same reader sees them, so
// topology() must read the files anew at each call.
TEST(Processors, HybridListsAndEqualCapacities) {
  testing_support::TempFolder tree;
  auto cpu = tree.path() / "sys/devices/system/cpu";
  fs::create_directories(cpu);
  tree.write("sys/devices/system/cpu/online", "0-5\n");
  for (int n = 0; n < 6; ++n) {
    fs::create_directories(cpu / ("cpu" + std::to_string(n)) / "topology");
    // Four threads on two performance cores, then two single-thread efficiency cores.
    int core = n < 4 ? n / 2 : n;
    // Processors 0 to 3 get core ids 0, 0, 1, 1 and processors 4 and 5 keep their own numbers,
    // which makes four distinct cores.
    tree.write("sys/devices/system/cpu/cpu" + std::to_string(n) + "/topology/core_id", std::to_string(core) + "\n");
    tree.write("sys/devices/system/cpu/cpu" + std::to_string(n) + "/topology/physical_package_id", "0\n");
    tree.write("sys/devices/system/cpu/cpu" + std::to_string(n) + "/cpu_capacity", "1024\n");
  }
  ProcessorReader reader(tree.path().string());
  auto same = reader.topology()->coreKinds();
  ASSERT_TRUE(same);
  EXPECT_EQ(same->performance, 4u);  // equal capacities: every core is a performance core
  EXPECT_EQ(same->efficiency, 0u);

  // The capacities are still all 1024, so a split can now come only from these two lists.
  fs::create_directories(tree.path() / "sys/devices/cpu_core");
  fs::create_directories(tree.path() / "sys/devices/cpu_atom");
  tree.write("sys/devices/cpu_core/cpus", "0-3\n");
  tree.write("sys/devices/cpu_atom/cpus", "4-5\n");
  auto hybrid = reader.topology()->coreKinds();
  ASSERT_TRUE(hybrid);
  // The list 0-3 names four threads, but cores are counted: 2 here and 2 for 4-5.
  EXPECT_EQ(hybrid->performance, 2u);
  EXPECT_EQ(hybrid->efficiency, 2u);
}

TEST(Processors, CpuListsAreParsedWhole) {
  using List = std::optional<std::vector<int>>;
  // One bad part spoils the whole list; nothing is returned for the good ones. An empty text is a
  // valid list of none, while an empty part between commas is an error. 4294967296 is 2^32, which
  // would wrap to 0 in 32 bits.
  const std::pair<const char*, List> cases[] = {
      {"0-3,5,7-8\n", std::vector<int>{0, 1, 2, 3, 5, 7, 8}},
      {"0", std::vector<int>{0}},
      {"", std::vector<int>{}},
      {"3-1", std::nullopt},
      {"a", std::nullopt},
      {"0,,1", std::nullopt},
      {"0-4294967296", std::nullopt},
      {"0-65536", std::nullopt},  // more processors than any kernel runs
  };
  for (const auto& [text, expected] : cases) EXPECT_EQ(ProcessorReader::parseCpuList(text), expected) << text;
  // Both ends count, so 0-299 gives 300. It also shows that the upper limit leaves room for large
  // machines.
  EXPECT_EQ(ProcessorReader::parseCpuList("0-299")->size(), 300u);
}

TEST(ThermalZones, TemperaturesAndTripPoints) {
  auto zones = ThermalZoneReader(kernel_fixtures::workstation()).zones();
  ASSERT_EQ(zones.size(), 3u);
  EXPECT_EQ(zones[1].type, "x86_pkg_temp");
  // In thousandths of a degree, as the kernel writes them: 87000 is 87 degrees Celsius.
  EXPECT_EQ(zones[1].milliCelsius, 87000);
  ASSERT_EQ(zones[1].trips.size(), 3u);
  EXPECT_EQ(zones[1].trips[2].type, "critical");
  EXPECT_EQ(zones[1].trips[2].milliCelsius, 100000);
  // The zone stays in the list with an empty temperature, so callers must test for a value before
  // using it.
  EXPECT_FALSE(zones[2].milliCelsius);  // a sensor without a reading
  EXPECT_TRUE(ThermalZoneReader(kernel_fixtures::deviceTree()).zones().empty());
}

TEST(HostIdentity, FromFixtureFilesAndFromTheKernel) {
  // With a root given, the identity comes from the files of that tree and not from the running
  // kernel, which would report other names.
  HostReader fixture(kernel_fixtures::workstation());
  auto id = fixture.identity();
  ASSERT_TRUE(id);
  EXPECT_EQ(id->system, "Linux");
  EXPECT_EQ(id->nodeName, "p720");
  EXPECT_EQ(id->release, "6.1.0-18-amd64");
  EXPECT_EQ(id->machine, "x86_64");
  EXPECT_EQ(fixture.onlineProcessors(), 8u);

  // Without a root the reader describes the machine the test runs on, so only facts true of every
  // Linux system are checked.
  HostReader live;
  auto kernel = live.identity();
  ASSERT_TRUE(kernel);
  EXPECT_EQ(kernel->system, "Linux");
  EXPECT_FALSE(kernel->machine.empty());
  EXPECT_GE(live.onlineProcessors().value_or(0), 1u);
  EXPECT_GT(HostReader::monotonicSeconds().value_or(0), 0);
  // The live readers never fail on a real machine, whatever it offers.
  EXPECT_NO_THROW(DmiReader().read());
  EXPECT_NO_THROW(ThermalZoneReader().zones());
  // DMI and thermal zones may be absent, for instance in a virtual machine, so those calls must
  // only not throw. The topology must be there.
  EXPECT_TRUE(ProcessorReader().topology());
}
