#pragma once
// Paths of the fixture trees beside these tests: fixtures/ was copied from a
// running machine by fixtures/capture.py; devicetree/ describes an ARM machine
// with a device tree (made by hand, the capturing machine has none);
// workstation/ is a hand-made PC with DMI, two processor packages of two
// cores with two threads each, thermal zones, os-release and machine-info.

#include <fstream>
#include <map>
#include <string>

namespace kernel_fixtures {

inline std::string machine() { return std::string(KERNEL_FIXTURES) + "/fixtures"; }
inline std::string deviceTree() { return std::string(KERNEL_FIXTURES) + "/devicetree"; }
inline std::string workstation() { return std::string(KERNEL_FIXTURES) + "/workstation"; }

// The process identifiers the capture noted ("self", "named", "zombie").
inline std::map<std::string, int> pids() {
  std::map<std::string, int> out;
  std::ifstream in(machine() + "/pids");
  std::string key;
  int pid;
  while (in >> key >> pid) out[key] = pid;
  return out;
}

}  // namespace kernel_fixtures
