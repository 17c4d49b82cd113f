#pragma once
// The firmware's description of the machine (DMI/SMBIOS, /sys/class/dmi/id).
// Values are trimmed; the well-known fill-ins of firmware vendors ("To be
// filled by O.E.M.", "Default string", "System Serial Number", ...) count as
// missing. The serial numbers are readable by root only, so an ordinary user
// gets them absent.

#include <optional>
#include <string>
#include <string_view>

namespace platform::kernel {

struct DmiInfo {
  std::optional<std::string> systemVendor;    // sys_vendor
  std::optional<std::string> productName;     // product_name
  std::optional<std::string> productVersion;  // product_version
  std::optional<std::string> productFamily;   // product_family
  std::optional<std::string> productSerial;   // product_serial
  std::optional<std::string> boardVendor;     // board_vendor
  std::optional<std::string> boardName;       // board_name
  std::optional<int> chassisType;             // chassis_type, the SMBIOS number
  std::optional<std::string> chassis;         // its name ("Notebook", "Desktop", ...)
};

class DmiReader {
 public:
  explicit DmiReader(std::string root = "/");
  // Absent on machines without DMI (most ARM boards, some virtual machines).
  std::optional<DmiInfo> read() const;

  // A value as firmware wrote it, trimmed; absent when empty or a fill-in.
  static std::optional<std::string> meaningful(std::string_view value);
  // The SMBIOS name of a chassis type; absent for numbers it does not define
  // and for "Other" and "Unknown".
  static std::optional<std::string> chassisName(int type);

 private:
  std::string root_;
};

}  // namespace platform::kernel
