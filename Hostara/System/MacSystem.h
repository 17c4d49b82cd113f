#pragma once
// Facts about the computer and its operating system.
//
// MachineFacts reads them afresh on every call from the machine below a root
// folder ("/" for the live system; tests use fixture trees):
// - identity: the serial number (DMI product_serial, readable by root only,
//   else the device tree's serial-number), the model (DMI product_name, else
//   the device tree's first "compatible" name), the marketing name
//   (machine-info's HARDWARE_MODEL, else the hardware details' marketing
//   model), the computer name (machine-info's PRETTY_HOSTNAME, else the host
//   name, else the localized "UNKNOWN_COMPUTER_NAME"), the host name;
// - processors: the name from /proc/cpuinfo (else the device tree's
//   processor "compatible"), the maker from the processor's vendor and the
//   architecture, threads, logical and physical cores (unique package/core
//   pairs), performance and efficiency cores from the processors' own data,
//   the registry's processor entries by "compatible" name;
// - memory (MemTotal), the thermal state (thermal zones against their trip
//   points), the kernel's machine field;
// - the operating system from os-release: the version texts, the major
//   version, the release name (NAME, or PRETTY_NAME without one, and the
//   release's VERSION_CODENAME: "Debian GNU/Linux Bookworm"); the uptime
//   (monotonic clock) and the time since boot (/proc/stat's btime against
//   the wall clock);
// - the release picture: the distribution's default desktop background
//   (Debian's desktop-base alternative, the backgrounds folder's default,
//   Ubuntu's and GNOME's), the first of them that is a readable image.
// A fact the machine does not give is "-" (texts) or 0 (counts); counts are
// never cut to a byte.
//
// MacSystem is the process's set of these facts for "/". The kept facts are
// computed once, on first read, even when several threads read them at once,
// and can be replaced (an assignment first lets the one-time query run);
// reads and assignments are synchronised. The other facts are read on every
// use.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/core/Image.h"

namespace Hostara {

struct AppleHardwareDetails {
  std::string processor;       // the processor's name
  std::string description;     // the kind of machine (DMI chassis: "Notebook", "Tower", ...)
  std::string marketingModel;  // the name the maker sells it under
  std::string model;           // the model identifier

  friend bool operator==(const AppleHardwareDetails&, const AppleHardwareDetails&) = default;
  // JSON with the keys "processor", "description", "marketingModel" and
  // "model", written in that order; decoding needs all four as texts.
  std::string encode() const;
  static std::optional<AppleHardwareDetails> decode(std::string_view json);
};

// How hot the machine runs, from its thermal zones: a zone at or above a
// critical trip point is critical, at or above a hot one serious, at or
// above a passive one (where the kernel starts to slow the processor) fair.
enum class ThermalState { nominal = 0, fair = 1, serious = 2, critical = 3 };

// What the kernel says about the host's processors and memory.
struct HostBasicInfo {
  std::uint32_t maxCpus = 0;         // processors present
  std::uint32_t availCpus = 0;       // processors online
  std::uint64_t memorySize = 0;      // MemTotal, bytes
  std::uint32_t physicalCpu = 0;     // physical cores online
  std::uint32_t physicalCpuMax = 0;  // physical cores
  std::uint32_t logicalCpu = 0;      // logical processors online
  std::uint32_t logicalCpuMax = 0;   // logical processors present
  std::uint64_t maxMem = 0;          // MemTotal, bytes
  friend bool operator==(const HostBasicInfo&, const HostBasicInfo&) = default;
};

class MachineFacts {
 public:
  explicit MachineFacts(std::string root = "/");

  std::string serialNumber() const;
  std::string marketingName() const;
  std::string computerName() const;
  std::string model() const;
  std::string processorName() const;
  std::string hostName() const;
  std::uint32_t threadCount() const;
  std::uint32_t physicalCores() const;
  std::uint32_t logicalCores() const;
  std::string architecture() const;
  std::string processorKind() const;
  std::optional<AppleHardwareDetails> hardwareDetails() const;

  bool isAppleSilicon() const;
  std::optional<std::uint32_t> efficiencyCores() const;
  std::optional<std::uint32_t> performanceCores() const;
  std::uint32_t activeProcessorCount() const;
  std::uint64_t physicalMemory() const;
  std::string memoryText() const;
  ThermalState thermalState() const;
  HostBasicInfo hostBasicInfo() const;

  std::string systemVersionString() const;
  std::string versionText() const;
  std::string macOSVersionText() const;
  std::optional<int> majorVersion() const;
  // The release name of this distribution's major version: for the major
  // version os-release gives, the name with the capitalised codename (the
  // name alone without a codename); for any other number, and without
  // os-release, the localized "UNKNOWN_MACOS_VERSION".
  std::string releaseName(int majorVersion) const;
  // releaseName of majorVersion; the name alone when the version has no
  // major number.
  std::string currentReleaseName() const;
  std::string versionDescription() const;
  // The default desktop background below the root, decoded (at most
  // maxPictureWidth pixels wide); null when no candidate is a readable image
  // of at most maxPictureBytes.
  static constexpr int maxPictureWidth = 1920;
  static constexpr std::uintmax_t maxPictureBytes = 64u << 20;
  platform::ImageRef releasePicture() const;
  std::string productVersion() const;
  std::string uptime() const;
  std::string timeSinceBoot() const;

  // The text of a kernel variable of /proc/sys, named with dots
  // ("kernel.hostname"), without its line end; empty when it does not exist
  // or the name is not one.
  std::string sysctlText(std::string_view name) const;
  // A kernel variable's whole text as a number; 0 when it is not one.
  std::uint64_t sysctlNumber(std::string_view name) const;
  // The registry's processor entries whose "compatible" names, as lower-case
  // UTF-8, contain the core name ("icestorm"); 0 when none do.
  std::uint32_t registryCoreCount(std::string_view coreName) const;

  const std::string& root() const { return root_; }

 private:
  std::string root_;
};

class MacSystem {
 public:
  // Kept facts: computed on first read, then kept; see the file comment.
  static std::string serialNumber();
  static std::string marketingName();
  static std::string computerName();
  static std::string model();
  static std::string processorName();
  static std::string hostName();
  static std::uint32_t threadCount();
  static std::uint32_t physicalCores();
  static std::uint32_t logicalCores();
  static std::string architecture();
  static std::string processorKind();
  static std::optional<AppleHardwareDetails> hardwareDetails();

  static void setSerialNumber(std::string value);
  static void setMarketingName(std::string value);
  static void setComputerName(std::string value);
  static void setModel(std::string value);
  static void setProcessorName(std::string value);
  static void setHostName(std::string value);
  static void setThreadCount(std::uint32_t value);
  static void setPhysicalCores(std::uint32_t value);
  static void setLogicalCores(std::uint32_t value);
  static void setArchitecture(std::string value);
  static void setProcessorKind(std::string value);
  static void setHardwareDetails(std::optional<AppleHardwareDetails> value);

  // Facts read on every use.
  static bool isAppleSilicon();
  static std::optional<std::uint32_t> efficiencyCores();
  static std::optional<std::uint32_t> performanceCores();
  static std::uint32_t activeProcessorCount();
  static std::uint64_t physicalMemory();
  static std::string memoryText();
  static ThermalState thermalState();
  static HostBasicInfo hostBasicInfo();

  static std::string systemVersionString();
  static std::string versionText();
  static std::string macOSVersionText();
  static std::optional<int> majorVersion();
  static std::string currentReleaseName();
  static std::string releaseName(int majorVersion);
  static std::string versionDescription();
  // Kept: decoded once, on first use, then kept (null when there is none).
  static platform::ImageRef releasePicture();
  static std::string productVersion();
  static std::string uptime();
  static std::string timeSinceBoot();

  static std::string sysctlText(std::string_view name);
  static std::uint64_t sysctlNumber(std::string_view name);
  static std::uint32_t registryCoreCount(std::string_view coreName);
  // The bytes before the first zero byte (all of them without one) as UTF-8,
  // invalid sequences replaced by U+FFFD.
  static std::string cString(std::string_view bytes);

  // The pieces of the texts above, for any input.
  // The major version of a version text: "12 (Build 6.1.0)" -> 12.
  static std::optional<int> majorVersion(std::string_view versionText);
  // A count of seconds as the duration text; "-" when absent, 0 or negative.
  static std::string durationOrPlaceholder(std::optional<std::int64_t> seconds);
};

}  // namespace Hostara
