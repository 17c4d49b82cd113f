/*
 * Checks how describeInterface classifies network interfaces from sysfs entries. SysTree writes a
 * small tree under the temporary folder and hands out a FileReader rooted there, so the classifier
 * sees only what the test put in. The table test fills the tree first and then asks for one kind
 * per name and index; the last test reads the real system.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "platform/kernel/net/InterfaceKind.h"

using namespace platform::kernel;
namespace fs = std::filesystem;

namespace {

// A /sys/class/net tree with one folder per interface.
class SysTree {
 public:
  // The process id keeps test processes running at the same time out of each other's trees.
  // Removing the folder first clears what an aborted run with the same id left behind.
  SysTree() : root_(fs::temp_directory_path() / ("ostravo-sys-" + std::to_string(::getpid()))) {
    fs::remove_all(root_);
  }
  ~SysTree() { fs::remove_all(root_); }

  // An interface folder with its type, its uevent lines and extra entries
  // ("wireless/", "device/", "phy80211/").
  void add(const std::string& name, int index, int type, const std::string& devtype = "",
           std::initializer_list<const char*> entries = {}) {
    auto folder = root_ / "sys/class/net" / name;
    fs::create_directories(folder);
    std::ofstream(folder / "type") << type << "\n";
    std::ofstream uevent(folder / "uevent");
    // An empty devtype writes no line at all, so the kind has to follow from the type number and
    // the folder entries.
    if (!devtype.empty()) uevent << "DEVTYPE=" << devtype << "\n";
    uevent << "INTERFACE=" << name << "\nIFINDEX=" << index << "\n";
    for (const char* entry : entries) fs::create_directories(folder / entry);
  }
  FileReader reader() const { return FileReader(root_.string()); }

 private:
  fs::path root_;
};

}  // namespace

TEST(InterfaceKind, TellsKindsFromSysfs) {
  SysTree tree;
  tree.add("lo", 1, 772);
  tree.add("enp3s0", 2, 1, "", {"device"});
  tree.add("wlp2s0", 3, 1, "wlan", {"device", "phy80211"});
  tree.add("wlan1", 4, 1, "", {"wireless"});  // an older driver without DEVTYPE
  tree.add("br0", 5, 1, "bridge", {"bridge"});
  tree.add("bond0", 6, 1, "bond");
  tree.add("enp3s0.7", 7, 1, "vlan");
  // enp3s0 has the same type 1 and no DEVTYPE either; its device entry is what makes it Ethernet
  // and not Virtual.
  tree.add("veth1", 8, 1);  // virtual: no device behind it
  tree.add("tun0", 9, 65534);
  // A device entry and type 1 would give Ethernet, as for enp3s0; the gadget DEVTYPE makes it
  // Other.
  tree.add("usb0", 10, 1, "gadget", {"device"});
  tree.add("wg0", 13, 65534, "wireguard");
  tree.add("tap0", 14, 1, "", {"tun_flags"});
  tree.add("ppp0", 15, 512);
  tree.add("wwan0", 16, 519, "wwan", {"device"});
  tree.add("wwp0s20f0u2i12", 17, 519);  // raw IP without DEVTYPE
  tree.add("gre1", 18, 778);
  tree.add("dummy0", 19, 1);
  auto sys = tree.reader();

  struct Case {
    const char* name;
    // Has to agree with IFINDEX in uevent: enp3s0 is Ethernet with index 2 but Other with index
    // 12.
    int index;
    InterfaceKind kind;
  } cases[] = {
      {"lo", 1, InterfaceKind::Loopback},
      {"enp3s0", 2, InterfaceKind::Ethernet},
      {"wlp2s0", 3, InterfaceKind::Wireless},
      {"wlan1", 4, InterfaceKind::Wireless},
      {"br0", 5, InterfaceKind::Bridge},
      {"bond0", 6, InterfaceKind::Bond},
      {"enp3s0.7", 7, InterfaceKind::Vlan},
      {"veth1", 8, InterfaceKind::Virtual},
      {"tun0", 9, InterfaceKind::Tunnel},
      {"usb0", 10, InterfaceKind::Other},
      {"wg0", 13, InterfaceKind::Tunnel},
      {"tap0", 14, InterfaceKind::Tunnel},
      {"ppp0", 15, InterfaceKind::PointToPoint},
      {"wwan0", 16, InterfaceKind::MobileBroadband},
      {"wwp0s20f0u2i12", 17, InterfaceKind::MobileBroadband},
      {"gre1", 18, InterfaceKind::Tunnel},
      {"dummy0", 19, InterfaceKind::Virtual},
      // Not there, or the folder belongs to another interface of that name.
      {"eth9", 11, InterfaceKind::Other},
      {"enp3s0", 12, InterfaceKind::Other},
      // Names that would leave the folder.
      {"..", 1, InterfaceKind::Other},
      {"../net/lo", 1, InterfaceKind::Other},
  };
  for (const auto& c : cases) EXPECT_EQ(describeInterface(sys, c.name, c.index), c.kind) << c.name;
}

TEST(InterfaceKind, TheLoopbackOfThisMachine) {
  // Linux gives the loopback index 1 in each network namespace.
  EXPECT_EQ(describeInterface(FileReader(), "lo", 1), InterfaceKind::Loopback);
}
