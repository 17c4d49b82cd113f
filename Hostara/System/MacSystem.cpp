/*
 * Reads hardware, processor, memory, thermal and operating system facts from below a root folder
 * and turns them into display texts and numbers. Queries build their readers anew from root_, try
 * their sources in a fixed order and fall back to a placeholder, zero or no value. Some feed
 * others: hardwareDetails supplies marketingName, and systemVersionString supplies the text that
 * majorVersion is parsed from. The static MacSystem functions answer for "/", either through Kept
 * values, which run their query once and can then be replaced, or through one shared MachineFacts
 * that reads again on each call.
 */
#include "Hostara/System/MacSystem.h"

#include <nlohmann/json.hpp>

#include <QBuffer>
#include <QImageReader>

#include <algorithm>
#include <cctype>
#include <charconv>
#include <functional>
#include <mutex>
#include <set>

#include "Baselith/Foundation/DateUtilities.h"
#include "Baselith/Foundation/DiskUtilities.h"
#include "Baselith/Foundation/String.h"
#include "Hostara/Resources.h"
#include "Hostara/System/MacDevices.h"
#include "platform/core/Clock.h"
#include "platform/core/Log.h"
#include "platform/core/SmallFile.h"
#include "platform/core/Utf8.h"
#include "platform/kernel/FileReader.h"
#include "platform/kernel/cpu/ProcessorRegistry.h"
#include "platform/kernel/machine/Dmi.h"
#include "platform/kernel/machine/HostIdentity.h"
#include "platform/kernel/machine/KeyValueFile.h"
#include "platform/kernel/machine/Processors.h"
#include "platform/kernel/machine/ThermalZones.h"
#include "platform/kernel/proc/MemoryInfo.h"
#include "platform/kernel/proc/SystemStat.h"
#include "platform/kernel/registry/RegistryEntry.h"
#include "platform/ui/ImageRendering.h"

namespace Hostara {

namespace kernel = platform::kernel;

namespace {

const std::string kPlaceholder = "-";

// Narrows the view from both ends and copies only what is left. The casts matter: isspace is
// undefined for negative values, which bytes above 0x7F would be where char is signed.
std::string trimmed(std::string_view text) {
  while (!text.empty() && std::isspace(static_cast<unsigned char>(text.front()))) text.remove_prefix(1);
  while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back()))) text.remove_suffix(1);
  return std::string(text);
}

// Absent, empty and blank texts all end as the placeholder, so " \n" gives "-" just as a missing
// value does.
std::string orPlaceholder(const std::optional<std::string>& text) {
  if (!text) return kPlaceholder;
  std::string value = trimmed(*text);
  return value.empty() ? kPlaceholder : value;
}

// The first of the zero-separated names of a device-tree string list.
std::optional<std::string> firstName(const std::optional<std::string>& list) {
  if (!list) return std::nullopt;
  // cString stops at the first zero byte, so "board,a\0soc,b\0" gives "board,a". A list that
  // starts with a zero byte has no first name.
  std::string name = MacSystem::cString(*list);
  if (name.empty()) return std::nullopt;
  return name;
}

void removeAll(std::string& text, std::string_view what, std::string_view with = {}) {
  // The search goes on behind the inserted text, so a replacement that itself contains the
  // searched word is not replaced again. The searched word must not be empty, or the loop would
  // never end.
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + with.size())) {
    text.replace(at, what.size(), with);
  }
}

std::string unknownVersionText() { return bundle().localizedString("UNKNOWN_MACOS_VERSION"); }

// The maker of an x86 processor by its vendor identification.
std::optional<std::string> x86Maker(std::string_view vendor) {
  static const std::pair<std::string_view, std::string_view> kVendors[] = {
      {"GenuineIntel", "Intel"},   {"AuthenticAMD", "AMD"}, {"HygonGenuine", "Hygon"},
      {"CentaurHauls", "Centaur"}, {"Shanghai", "Zhaoxin"}, {"VIA VIA VIA", "VIA"},
  };
  // The table's keys have no outer blanks, so a padded id such as "  Shanghai  " matches only once
  // it is trimmed.
  std::string id = trimmed(vendor);
  for (auto [key, name] : kVendors)
    if (id == key) return std::string(name);
  return std::nullopt;
}

// The maker of an ARM processor by its implementer code (MIDR bits 31-24).
std::optional<std::string> armMaker(std::string_view implementer) {
  static const std::pair<unsigned, std::string_view> kImplementers[] = {
      {0x41, "ARM"},    {0x42, "Broadcom"},      {0x43, "Cavium"},   {0x46, "Fujitsu"}, {0x48, "HiSilicon"},
      {0x4e, "NVIDIA"}, {0x50, "Applied Micro"}, {0x51, "Qualcomm"}, {0x53, "Samsung"}, {0x61, "Apple"},
      {0x69, "Intel"},  {0x6d, "Microsoft"},     {0xc0, "Ampere"},
  };
  std::string text = trimmed(implementer);
  unsigned code = 0;
  std::string_view digits = text;
  // from_chars does not accept a "0x" prefix even in base 16, so it is taken off first.
  if (digits.substr(0, 2) == "0x" || digits.substr(0, 2) == "0X") digits.remove_prefix(2);
  auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), code, 16);
  // The end must be reached: "0x41" gives 65 and so "ARM", while "0x41z" is refused instead of
  // being read as 0x41.
  if (digits.empty() || error != std::errc() || end != digits.data() + digits.size()) return std::nullopt;
  for (auto [key, name] : kImplementers)
    if (code == key) return std::string(name);
  return std::nullopt;
}

bool isArm64(std::string_view machine) { return machine == "aarch64" || machine == "arm64"; }
bool isX86(std::string_view machine) {
  return machine == "x86_64" || machine == "i386" || machine == "i486" || machine == "i586" || machine == "i686";
}

}  // namespace

// ---- AppleHardwareDetails ----

std::string AppleHardwareDetails::encode() const {
  // The ordered type keeps the keys as inserted; the plain json type would sort them by name.
  nlohmann::ordered_json json;
  json["processor"] = processor;
  json["description"] = description;
  json["marketingModel"] = marketingModel;
  json["model"] = model;
  return json.dump();
}

std::optional<AppleHardwareDetails> AppleHardwareDetails::decode(std::string_view text) {
  auto json = nlohmann::json::parse(text, nullptr, false);
  if (json.is_discarded() || !json.is_object()) return std::nullopt;
  AppleHardwareDetails details;
  // Pairs each key with the member it fills; the first pair fixes the element type for the braces
  // after it. One missing or non-text key rejects the whole record, and the half-filled details
  // are discarded.
  for (auto [key, field] : {std::pair{"processor", &details.processor},
                            {"description", &details.description},
                            {"marketingModel", &details.marketingModel},
                            {"model", &details.model}}) {
    auto it = json.find(key);
    if (it == json.end() || !it->is_string()) return std::nullopt;
    *field = it->get<std::string>();
  }
  return details;
}

// ---- MachineFacts ----

MachineFacts::MachineFacts(std::string root) : root_(std::move(root)) {}

std::string MachineFacts::serialNumber() const {
  // Readable DMI data without a serial number does not end the search; the device tree is tried
  // next.
  if (auto dmi = kernel::DmiReader(root_).read(); dmi && dmi->productSerial) return *dmi->productSerial;
  if (auto node = kernel::Registry(root_).deviceTreeNode()) {
    if (auto serial = node->property("serial-number")) {
      // The property may carry its closing zero byte, which cString cuts off. A blank serial falls
      // through to cpuinfo instead of giving the placeholder here.
      std::string text = trimmed(MacSystem::cString(*serial));
      if (!text.empty()) return text;
    }
  }
  // Some ARM boards name their serial number only in cpuinfo.
  if (auto info = kernel::ProcessorReader(root_).cpuInfo()) return orPlaceholder(info->first("Serial"));
  return kPlaceholder;
}

std::optional<AppleHardwareDetails> MachineFacts::hardwareDetails() const {
  auto dmi = kernel::DmiReader(root_).read();
  std::optional<kernel::RegistryEntry> tree;
  // The device tree is looked up only when DMI gives no product name. Past the next check, either
  // the product name or the tree is therefore present, and the else branch below relies on that
  // when it dereferences tree.
  if (!dmi || !dmi->productName) tree = kernel::Registry(root_).deviceTreeNode();
  if ((!dmi || !dmi->productName) && !tree) return std::nullopt;

  AppleHardwareDetails details;
  details.processor = processorName();
  if (dmi && dmi->productName) {
    details.model = *dmi->productName;
    details.description = orPlaceholder(dmi->chassis);
    // A missing vendor becomes an empty text, which matches neither maker below and so ends with
    // the plain product name.
    std::string vendor = dmi->systemVendor.value_or("");
    if (vendor == "Apple Inc." || vendor == "Apple Computer, Inc.") {
      // Macs name their model identifier here ("MacBookPro11,1").
      auto device = MacDevices::device(*dmi->productName);
      // A model the catalogue lacks is shown by its identifier.
      details.marketingModel = device ? device->description : *dmi->productName;
    } else if (vendor == "LENOVO" && dmi->productVersion) {
      // Lenovo keeps a machine-type number as product name and the name it sells under as version.
      details.marketingModel = *dmi->productVersion;
    } else {
      details.marketingModel = *dmi->productName;
    }
  } else {
    // The model is only the first, zero-terminated name of the list, not the whole property.
    details.model = orPlaceholder(firstName(tree->property("compatible")));
    details.description = kPlaceholder;
    auto name = tree->property("model");
    details.marketingModel = name ? orPlaceholder(MacSystem::cString(*name)) : kPlaceholder;
  }
  return details;
}

std::string MachineFacts::marketingName() const {
  if (auto info = kernel::SystemConfigReader(root_).machineInfo()) {
    if (auto name = info->nonEmpty("HARDWARE_MODEL")) return *name;
  }
  auto details = hardwareDetails();
  // hardwareDetails has already put the placeholder in for a missing name, so only a missing
  // record needs it here.
  return details ? details->marketingModel : kPlaceholder;
}

std::string MachineFacts::computerName() const {
  if (auto info = kernel::SystemConfigReader(root_).machineInfo()) {
    if (auto name = info->nonEmpty("PRETTY_HOSTNAME")) return platform::toDisplayableText(*name);
  }
  // Linux reports "(none)" as the node name while no host name is set, so it counts as no name
  // here. hostName passes that text on unchanged.
  if (auto id = kernel::HostReader(root_).identity(); id && !id->nodeName.empty() && id->nodeName != "(none)") {
    return platform::toDisplayableText(id->nodeName);
  }
  return bundle().localizedString("UNKNOWN_COMPUTER_NAME");
}

std::string MachineFacts::model() const {
  if (auto dmi = kernel::DmiReader(root_).read(); dmi && dmi->productName) return *dmi->productName;
  if (auto node = kernel::Registry(root_).deviceTreeNode())
    return orPlaceholder(firstName(node->property("compatible")));
  return kPlaceholder;
}

std::string MachineFacts::processorName() const {
  if (auto info = kernel::ProcessorReader(root_).cpuInfo()) {
    // A name found in cpuinfo settles the matter: if it is blank the result is the placeholder,
    // and the registry is not asked.
    if (auto name = info->processorName()) return orPlaceholder(name);
  }
  auto processors = kernel::ProcessorRegistry(root_).processors();
  // Only the first processor entry is used, so on a machine with mixed cores the kind listed first
  // stands for the whole.
  if (!processors.empty()) return orPlaceholder(firstName(processors.front().property("compatible")));
  return kPlaceholder;
}

std::string MachineFacts::hostName() const {
  auto id = kernel::HostReader(root_).identity();
  return id && !id->nodeName.empty() ? id->nodeName : kPlaceholder;
}

std::uint32_t MachineFacts::threadCount() const {
  auto info = kernel::ProcessorReader(root_).cpuInfo();
  std::uint32_t listed = info ? static_cast<std::uint32_t>(info->processorCount()) : 0;
  // A cpuinfo without processor entries counts 0, which is taken as unknown and replaced by the
  // topology's online count.
  return listed > 0 ? listed : logicalCores();
}

std::uint32_t MachineFacts::physicalCores() const {
  auto topology = kernel::ProcessorReader(root_).topology();
  return topology ? topology->physicalCores() : 0;
}

std::uint32_t MachineFacts::logicalCores() const {
  auto topology = kernel::ProcessorReader(root_).topology();
  return topology ? static_cast<std::uint32_t>(topology->online.size()) : 0;
}

std::string MachineFacts::architecture() const {
  auto id = kernel::HostReader(root_).identity();
  // Gives an empty text rather than the placeholder, because processorKind and isAppleSilicon
  // compare the raw machine name.
  return id ? id->machine : std::string();
}

// Needs a 64-bit ARM machine, then accepts either of two signs: the device tree's board names or
// the processor's implementer code. The second still works where there is no device tree.
bool MachineFacts::isAppleSilicon() const {
  if (!isArm64(architecture())) return false;
  if (auto node = kernel::Registry(root_).deviceTreeNode()) {
    auto names = node->property("compatible");
    // The whole property is handed over, not just its first name.
    if (names && kernel::ProcessorRegistry::namesAppleBoard(*names)) return true;
  }
  auto info = kernel::ProcessorReader(root_).cpuInfo();
  auto implementer = info ? info->first("CPU implementer") : std::nullopt;
  // An unknown implementer gives an empty optional, which never equals "Apple", so no separate
  // check is needed.
  return implementer && armMaker(*implementer) == "Apple";
}

// The machine name picks the family first, since x86 and ARM identify their makers by different
// cpuinfo fields. Within a family the maker's name is preferred, then a general name such as "x86"
// or "ARM".
std::string MachineFacts::processorKind() const {
  std::string machine = architecture();
  auto info = kernel::ProcessorReader(root_).cpuInfo();
  if (isX86(machine)) {
    auto vendor = info ? info->first("vendor_id") : std::nullopt;
    // A vendor id outside the table is shown as the processor gives it, without outer blanks.
    if (vendor) return x86Maker(*vendor).value_or(trimmed(*vendor));
    return "x86";
  }
  // The prefix also takes in 32-bit names such as "armv7l".
  if (isArm64(machine) || machine.substr(0, 3) == "arm") {
    // Asked before the implementer table, whose entry 0x61 would give "Apple" instead.
    if (isAppleSilicon()) return "Apple Silicon";
    auto implementer = info ? info->first("CPU implementer") : std::nullopt;
    if (implementer) {
      if (auto maker = armMaker(*implementer)) return *maker;
    }
    return "ARM";
  }
  if (machine.substr(0, 5) == "riscv") return "RISC-V";
  // Other architectures are named by the kernel's own machine text.
  return machine.empty() ? kPlaceholder : machine;
}

std::optional<std::uint32_t> MachineFacts::efficiencyCores() const {
  auto topology = kernel::ProcessorReader(root_).topology();
  auto kinds = topology ? topology->coreKinds() : std::nullopt;
  // No value means the core kinds are unknown, which a caller can tell apart from a count of zero.
  if (!kinds) return std::nullopt;
  return kinds->efficiency;
}

std::optional<std::uint32_t> MachineFacts::performanceCores() const {
  auto topology = kernel::ProcessorReader(root_).topology();
  auto kinds = topology ? topology->coreKinds() : std::nullopt;
  if (!kinds) return std::nullopt;
  return kinds->performance;
}

std::uint32_t MachineFacts::activeProcessorCount() const {
  return kernel::HostReader(root_).onlineProcessors().value_or(0);
}

std::uint64_t MachineFacts::physicalMemory() const {
  auto info = kernel::MemoryInfoReader(root_).read();
  return info ? info->fieldOrZero("MemTotal") : 0;
}

std::string MachineFacts::memoryText() const { return Baselith::DiskUtilities::sizeString(physicalMemory()); }

// Takes the worst state over the zones and their trip points. A zone at 96000 with a passive trip
// at 95000 and a critical one at 105000 gives fair; a second zone past its hot trip would raise
// the result to serious.
ThermalState MachineFacts::thermalState() const {
  ThermalState state = ThermalState::nominal;
  for (const auto& zone : kernel::ThermalZoneReader(root_).zones()) {
    // A zone that is switched off or gives no temperature has no say in the result.
    if (!zone.enabled || !zone.milliCelsius) continue;
    for (const auto& trip : zone.trips) {
      // Reaching the trip temperature exactly already counts.
      if (*zone.milliCelsius < trip.milliCelsius) continue;
      ThermalState reached = trip.type == "critical"  ? ThermalState::critical
                             : trip.type == "hot"     ? ThermalState::serious
                             : trip.type == "passive" ? ThermalState::fair
                                                      : ThermalState::nominal;
      // Comparing works because the enumerators rise with severity; ThermalState must keep that
      // order. Trip types not named above count as nominal and so change nothing.
      state = std::max(state, reached);
    }
  }
  return state;
}

HostBasicInfo MachineFacts::hostBasicInfo() const {
  HostBasicInfo info;
  // Without a topology the processor counts keep their zero defaults, while the memory fields are
  // still filled.
  if (auto topology = kernel::ProcessorReader(root_).topology()) {
    info.availCpus = info.logicalCpu = static_cast<std::uint32_t>(topology->online.size());
    info.maxCpus = info.logicalCpuMax = topology->configured;
    info.physicalCpu = info.physicalCpuMax = topology->physicalCores();
  }
  info.memorySize = info.maxMem = physicalMemory();
  return info;
}

// Leaves out the parts it cannot read: VERSION_ID 12 and kernel release 6.1.0 give "Version 12
// (Build 6.1.0)", without VERSION_ID it is "Version (Build 6.1.0)", and with neither just
// "Version". The texts and the major version below are cut from this form, so changing its wording
// changes them too.
std::string MachineFacts::systemVersionString() const {
  auto release = kernel::SystemConfigReader(root_).osRelease();
  auto id = kernel::HostReader(root_).identity();
  std::string text = "Version";
  if (auto version = release ? release->nonEmpty("VERSION_ID") : std::nullopt) text += " " + *version;
  if (id && !id->release.empty()) text += " (Build " + id->release + ")";
  return text;
}

std::string MachineFacts::versionText() const {
  std::string text = systemVersionString();
  removeAll(text, "Version");
  // Taking the word out leaves a blank in front: " 12 (Build 6.1.0)" becomes "12 (Build 6.1.0)".
  return trimmed(text);
}

std::string MachineFacts::macOSVersionText() const {
  std::string text = systemVersionString();
  auto release = kernel::SystemConfigReader(root_).osRelease();
  // Puts the distribution's name where the word "Version" stood, as in "Debian GNU/Linux 12 (Build
  // 6.1.0)".
  removeAll(text, "Version", release ? release->nonEmpty("NAME").value_or("Linux") : "Linux");
  return trimmed(text);
}

// Without VERSION_ID the text starts with "(Build", which is no number, so a kernel release is
// never taken for the major version.
std::optional<int> MachineFacts::majorVersion() const { return MacSystem::majorVersion(versionText()); }

namespace {

// The distribution's name: NAME, else PRETTY_NAME, else os-release's own
// default for a file without a name.
std::string distributionName(const kernel::KeyValueFile& release) {
  auto name = release.nonEmpty("NAME");
  if (!name) name = release.nonEmpty("PRETTY_NAME");
  return platform::toValidUtf8(name.value_or("Linux"));
}

// Any image Qt reads (PNG, JPEG, SVG, ...), scaled down to the width; null
// when the bytes are none.
platform::ImageRef decodedImage(const std::string& bytes, const std::string& name, int maxWidth) {
  // fromRawData does not copy, so the caller's bytes must outlive the buffer and the reader. They
  // do, as the picture is fully decoded before the return.
  QByteArray data = QByteArray::fromRawData(bytes.data(), qsizetype(bytes.size()));
  QBuffer buffer(&data);
  buffer.open(QIODevice::ReadOnly);
  QImageReader reader(&buffer);
  const QSize size = reader.size();
  if (size.isValid() && size.width() > maxWidth) {
    // Has to be set before read, which then delivers the picture at the smaller size. With a limit
    // of 1920, a picture of 3840 by 2160 gets the height 2160 * 1920 / 3840 = 1080.
    reader.setScaledSize(size.scaled(maxWidth, size.height() * maxWidth / size.width(), Qt::KeepAspectRatio));
  }
  QImage picture = reader.read();
  if (picture.isNull()) return nullptr;
  return platform::imageFromQImage(picture, name);
}

std::string withCodename(const kernel::KeyValueFile& release) {
  std::string name = distributionName(release);
  auto codename = release.nonEmpty("VERSION_CODENAME");
  if (!codename) return name;
  std::string word = platform::toValidUtf8(*codename);
  // Only a plain ASCII letter is raised, whatever the locale: "bookworm" becomes "Bookworm", and a
  // word starting with another byte stays as it is.
  if (!word.empty() && word[0] >= 'a' && word[0] <= 'z') word[0] = char(word[0] - 'a' + 'A');
  return name + " " + word;
}

}  // namespace

std::string MachineFacts::releaseName(int majorVersion) const {
  auto release = kernel::SystemConfigReader(root_).osRelease();
  // The parameter hides the member function of the same name, hence this->. An absent major
  // version equals no number, so it leads to the unknown text as well.
  if (!release || this->majorVersion() != majorVersion) return unknownVersionText();
  return withCodename(*release);
}

std::string MachineFacts::currentReleaseName() const {
  auto release = kernel::SystemConfigReader(root_).osRelease();
  if (!release) return unknownVersionText();
  // A version without a major number gets the bare name, even if os-release has a codename.
  return majorVersion() ? withCodename(*release) : distributionName(*release);
}

platform::ImageRef MachineFacts::releasePicture() const {
  // The order is the order of preference, as the first candidate that decodes is returned. The
  // paths have no leading slash because they are joined to the root.
  static constexpr const char* kCandidates[] = {
      "usr/share/images/desktop-base/desktop-background",  // Debian's alternative
      "usr/share/backgrounds/default.png",
      "usr/share/backgrounds/default.jpg",
      "usr/share/backgrounds/default.svg",
      "usr/share/backgrounds/warty-final-ubuntu.png",
      "usr/share/backgrounds/gnome/adwaita-l.jpg",
      "usr/share/backgrounds/gnome/adwaita-l.webp",
  };
  const kernel::FileReader files(root_);
  for (const char* candidate : kCandidates) {
    const std::string path = files.path(candidate);
    auto bytes = platform::readSmallFile(path, maxPictureBytes);
    // A candidate that cannot be read is passed over silently; only one that was read but did not
    // decode is logged.
    if (!bytes) continue;
    if (auto picture = decodedImage(*bytes, path, maxPictureWidth)) return picture;
    platform::logInfo("Hostara/system", "{} is no image this program can read", platform::loggable(path));
  }
  return nullptr;
}

// Joins the two texts, for example "Debian GNU/Linux Bookworm" and "12 (Build 6.1.0)".
std::string MachineFacts::versionDescription() const { return currentReleaseName() + " " + versionText(); }

std::string MachineFacts::productVersion() const {
  auto release = kernel::SystemConfigReader(root_).osRelease();
  return orPlaceholder(release ? release->nonEmpty("VERSION_ID") : std::nullopt);
}

std::string MachineFacts::uptime() const {
  // This reading takes no root, so unlike the other facts it does not follow a fixture tree.
  auto seconds = kernel::HostReader::monotonicSeconds();
  // A reading of 0 is treated as absent, so it shows the placeholder and not a duration of zero.
  if (seconds && *seconds == 0) seconds.reset();
  return MacSystem::durationOrPlaceholder(seconds);
}

std::string MachineFacts::timeSinceBoot() const {
  auto stat = kernel::SystemStatReader(root_).readStat();
  // A boot time of 0 counts as unknown; otherwise the result would be the whole time since 1970.
  if (!stat || !stat->bootTime || *stat->bootTime == 0) return kPlaceholder;
  auto now = static_cast<std::int64_t>(platform::clock().now());
  return MacSystem::durationOrPlaceholder(now - *stat->bootTime);
}

// Builds the path one character at a time from letters, digits, "_", "-" and the dots between
// words. A "/" or an empty word is refused, so a name cannot add a ".." step and lead out of
// proc/sys.
std::string MachineFacts::sysctlText(std::string_view name) const {
  // Names of dot-separated words; "kernel.hostname" is proc/sys/kernel/hostname.
  if (name.empty() || name.front() == '.' || name.back() == '.' || name.find("..") != std::string_view::npos) return {};
  std::string path = "proc/sys/";
  for (char c : name) {
    if (c == '.') {
      path += '/';
    } else if (std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '-') {
      path += c;
    } else {
      // One character outside the set refuses the whole name; skipping it would read a different
      // variable.
      return {};
    }
  }
  auto line = kernel::FileReader(root_).readLine(path);
  return line ? MacSystem::cString(*line) : std::string();
}

// Accepts only a single unsigned decimal number. "4096" gives 4096, while "1 2 3", "-1" and a
// number beyond 64 bits give 0, so a 0 may also mean that the variable is missing or is no number.
std::uint64_t MachineFacts::sysctlNumber(std::string_view name) const {
  std::string text = trimmed(sysctlText(name));
  std::uint64_t value = 0;
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (text.empty() || error != std::errc() || end != text.data() + text.size()) return 0;
  return value;
}

// Only the property is lowered, so the core name must be passed in lower case. The search runs
// over the whole list of names at once, and an entry counts once however many of its names match.
std::uint32_t MachineFacts::registryCoreCount(std::string_view coreName) const {
  std::uint32_t count = 0;
  for (const auto& entry : kernel::ProcessorRegistry(root_).processors()) {
    auto names = entry.property("compatible");
    if (!names || !platform::isValidUtf8(*names)) continue;
    std::string lower = *names;
    // Taking unsigned char keeps bytes above 0x7F from reaching tolower as negative values, which
    // would be undefined.
    std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
    if (lower.find(coreName) != std::string::npos) ++count;
  }
  return count;
}

// ---- MacSystem ----

namespace {

// A fact computed by its query on first use (exactly once, even when several
// threads ask at once) and kept; assignments replace it.
template <typename T>
class Kept {
 public:
  explicit Kept(std::function<T(const MachineFacts&)> query) : query_(std::move(query)) {}
  // If the query throws, call_once leaves the flag unset and the next caller tries again. The
  // value is copied out under the lock because a set on another thread may be replacing it.
  T get() {
    std::call_once(once_, [this] { store(query_(MachineFacts("/"))); });
    std::lock_guard lock(mutex_);
    return *value_;
  }
  void set(T value) {
    // The query has to run before the assignment. If it were skipped, the first get afterwards
    // would run it and overwrite the assigned value.
    std::call_once(once_, [this] { store(query_(MachineFacts("/"))); });
    store(std::move(value));
  }

 private:
  // Takes the lock itself, so it must not be called with mutex_ held, which is not recursive.
  void store(T value) {
    std::lock_guard lock(mutex_);
    value_ = std::move(value);
  }
  std::function<T(const MachineFacts&)> query_;
  std::once_flag once_;
  std::mutex mutex_;
  // Empty only until the query has run. For hardwareDetails T is itself optional, and a stored
  // empty T means that the machine gave no details.
  std::optional<T> value_;
};

// Makes one function per fact, holding the value in a local static that is built on first use. The
// name must be a MachineFacts method without arguments, as it serves both as the function's suffix
// and as the query.
#define HOSTARA_KEPT(name, type)                                                    \
  Kept<type>& kept_##name() {                                                       \
    static Kept<type> fact([](const MachineFacts& facts) { return facts.name(); }); \
    return fact;                                                                    \
  }

// Nothing is read from the machine here; the query waits for the first get or set.
HOSTARA_KEPT(serialNumber, std::string)
HOSTARA_KEPT(marketingName, std::string)
HOSTARA_KEPT(computerName, std::string)
HOSTARA_KEPT(model, std::string)
HOSTARA_KEPT(processorName, std::string)
HOSTARA_KEPT(hostName, std::string)
HOSTARA_KEPT(threadCount, std::uint32_t)
HOSTARA_KEPT(physicalCores, std::uint32_t)
HOSTARA_KEPT(logicalCores, std::uint32_t)
HOSTARA_KEPT(architecture, std::string)
HOSTARA_KEPT(processorKind, std::string)
HOSTARA_KEPT(hardwareDetails, std::optional<AppleHardwareDetails>)
#undef HOSTARA_KEPT

const MachineFacts& live() {
  // Shared by all threads without a lock, since the object holds nothing but its root, which does
  // not change.
  static const MachineFacts facts("/");
  return facts;
}

}  // namespace

// Defines the getter and the setter of a kept fact on top of its kept_ function.
#define HOSTARA_KEPT_ACCESSORS(name, setter, type)       \
  type MacSystem::name() { return kept_##name().get(); } \
  void MacSystem::setter(type value) { kept_##name().set(std::move(value)); }

// This list has to match the one above in names and types, as each entry calls the kept_ function
// made there.
HOSTARA_KEPT_ACCESSORS(serialNumber, setSerialNumber, std::string)
HOSTARA_KEPT_ACCESSORS(marketingName, setMarketingName, std::string)
HOSTARA_KEPT_ACCESSORS(computerName, setComputerName, std::string)
HOSTARA_KEPT_ACCESSORS(model, setModel, std::string)
HOSTARA_KEPT_ACCESSORS(processorName, setProcessorName, std::string)
HOSTARA_KEPT_ACCESSORS(hostName, setHostName, std::string)
HOSTARA_KEPT_ACCESSORS(threadCount, setThreadCount, std::uint32_t)
HOSTARA_KEPT_ACCESSORS(physicalCores, setPhysicalCores, std::uint32_t)
HOSTARA_KEPT_ACCESSORS(logicalCores, setLogicalCores, std::uint32_t)
HOSTARA_KEPT_ACCESSORS(architecture, setArchitecture, std::string)
HOSTARA_KEPT_ACCESSORS(processorKind, setProcessorKind, std::string)
HOSTARA_KEPT_ACCESSORS(hardwareDetails, setHardwareDetails, std::optional<AppleHardwareDetails>)
#undef HOSTARA_KEPT_ACCESSORS

bool MacSystem::isAppleSilicon() { return live().isAppleSilicon(); }
// The functions from here on ask MachineFacts directly, so values assigned through the setters do
// not reach them. After setArchitecture, for example, isAppleSilicon still judges by the machine's
// own architecture.
std::optional<std::uint32_t> MacSystem::efficiencyCores() { return live().efficiencyCores(); }
std::optional<std::uint32_t> MacSystem::performanceCores() { return live().performanceCores(); }
std::uint32_t MacSystem::activeProcessorCount() { return live().activeProcessorCount(); }
std::uint64_t MacSystem::physicalMemory() { return live().physicalMemory(); }
std::string MacSystem::memoryText() { return live().memoryText(); }
ThermalState MacSystem::thermalState() { return live().thermalState(); }
HostBasicInfo MacSystem::hostBasicInfo() { return live().hostBasicInfo(); }
std::string MacSystem::systemVersionString() { return live().systemVersionString(); }
std::string MacSystem::versionText() { return live().versionText(); }
std::string MacSystem::macOSVersionText() { return live().macOSVersionText(); }
std::optional<int> MacSystem::majorVersion() { return live().majorVersion(); }
std::string MacSystem::currentReleaseName() { return live().currentReleaseName(); }
std::string MacSystem::releaseName(int majorVersion) { return live().releaseName(majorVersion); }
platform::ImageRef MacSystem::releasePicture() {
  // The first result stays for the life of the process, a null one included, so a background
  // installed later is not picked up.
  static const platform::ImageRef picture = live().releasePicture();
  return picture;
}
std::string MacSystem::versionDescription() { return live().versionDescription(); }
std::string MacSystem::productVersion() { return live().productVersion(); }
std::string MacSystem::uptime() { return live().uptime(); }
std::string MacSystem::timeSinceBoot() { return live().timeSinceBoot(); }
std::string MacSystem::sysctlText(std::string_view name) { return live().sysctlText(name); }
std::uint64_t MacSystem::sysctlNumber(std::string_view name) { return live().sysctlNumber(name); }
std::uint32_t MacSystem::registryCoreCount(std::string_view coreName) { return live().registryCoreCount(coreName); }

std::string MacSystem::cString(std::string_view bytes) {
  // Without a zero byte find gives npos, and substr then takes the whole view.
  return platform::toValidUtf8(bytes.substr(0, bytes.find('\0')));
}

// Takes the first word and cuts it at its first dot: "12.5 (Build 6.1.0)" gives "12.5", then "12",
// then 12.
std::optional<int> MacSystem::majorVersion(std::string_view versionText) {
  std::string_view text = versionText;
  while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
  std::string_view piece = text.substr(0, text.find(' '));
  piece = piece.substr(0, piece.find('.'));
  if (piece.empty()) return std::nullopt;
  // from_chars does not accept a plus sign. A lone "+" becomes empty here and is refused by the
  // check below.
  if (piece.front() == '+') piece.remove_prefix(1);
  int value = 0;
  auto [end, error] = std::from_chars(piece.data(), piece.data() + piece.size(), value);
  // The whole piece must be a number that fits an int, so "12a" and "99999999999" give nothing.
  if (piece.empty() || error != std::errc() || end != piece.data() + piece.size()) return std::nullopt;
  return value;
}

std::string MacSystem::durationOrPlaceholder(std::optional<std::int64_t> seconds) {
  // A negative span arises in timeSinceBoot when the wall clock stands before the recorded boot
  // time.
  if (!seconds || *seconds < 0) return kPlaceholder;
  return Baselith::DateUtilities::durationString(*seconds);
}

}  // namespace Hostara
