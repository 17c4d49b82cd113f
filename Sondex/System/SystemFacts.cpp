/*
 * Turns the registry's processor entries into ProcessorCore records. The discovery walks the
 * entries once and decodes each frequency property through IOKitHelper, which also serves raw byte
 * strings. Whether the machine is Apple silicon is passed in, so one answer is stamped on every
 * record of a walk.
 */
#include "Sondex/System/SystemFacts.h"

#include <algorithm>
#include <cctype>

#include "Baselith/Foundation/String.h"
#include "platform/core/Utf8.h"

namespace Sondex {

ProcessorCore::ProcessorCore() : id(Baselith::newUUID()) {}

std::optional<platform::Number> IOKitHelper::number(const std::optional<std::string>& bytes) {
  if (!bytes) return std::nullopt;
  // The casts to unsigned char matter: a sign-extended byte above 0x7F would overwrite the higher
  // bits.
  if (bytes->size() >= 8) {
    std::uint64_t value = 0;
    for (int i = 7; i >= 0; --i) value = (value << 8) | static_cast<unsigned char>((*bytes)[i]);
    return platform::Number::fromUInt64(value);
  }
  std::uint32_t value = 0;
  // Byte 0 ends up lowest: 00 36 6E 01 gives 0x016E3600, 24000000. Strings of five to seven bytes
  // use their first four; a present but empty one gives 0, not absent.
  for (size_t i = std::min<size_t>(bytes->size(), 4); i-- > 0;) {
    value = (value << 8) | static_cast<unsigned char>((*bytes)[i]);
  }
  return platform::Number::fromUInt32(value);
}

std::optional<platform::Number> IOKitHelper::number(const platform::kernel::ProcessorEntry& entry,
                                                    std::string_view name) {
  return number(entry.property(name));
}

bool System::isAppleSilicon(std::string_view machine, const std::optional<std::string>& machineCompatible) {
  if (machine != "arm64" && machine != "aarch64") return false;
  return machineCompatible && platform::kernel::ProcessorRegistry::namesAppleBoard(*machineCompatible);
}

bool System::isAppleSilicon(const std::string& root) {
  return isAppleSilicon(platform::kernel::ProcessorRegistry::machine(),
                        platform::kernel::ProcessorRegistry(root).machineCompatible());
}

// cpuId counts positions while kernelNumbers keeps the kernel's numbers, index for index: entries
// cpu0 and cpu2 give cpuId 0, 1 and numbers 0, 2.
std::vector<ProcessorCoreRef> discoverProcessors(const platform::kernel::ProcessorRegistry& registry, bool appleSilicon,
                                                 std::vector<int>* kernelNumbers) {
  std::vector<ProcessorCoreRef> cores;
  if (kernelNumbers) kernelNumbers->clear();
  std::int64_t index = 0;
  for (const auto& entry : registry.processors()) {
    auto core = std::make_shared<ProcessorCore>();
    core->cpuId = index++;
    core->isAppleSilicon = appleSilicon;
    if (auto compatible = entry.property("compatible")) {
      bool valid = false;
      std::string text = platform::toValidUtf8(*compatible, &valid);
      if (valid) {
        std::transform(text.begin(), text.end(), text.begin(),
                       [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
        // At most one flag is set; the other stays absent rather than false, as both do without a
        // match.
        if (text.find("firestorm") != std::string::npos) {
          core->isFirestorm = true;
        } else if (text.find("icestorm") != std::string::npos) {
          core->isIcestorm = true;
        }
      }
    }
    core->clockFrequency = IOKitHelper::number(entry, Constants::clockFrequency);
    core->timebaseFrequency = IOKitHelper::number(entry, "timebase-frequency");
    core->busFrequency = IOKitHelper::number(entry, Constants::busFrequency);
    cores.push_back(std::move(core));
    if (kernelNumbers) kernelNumbers->push_back(entry.number);
  }
  return cores;
}

}  // namespace Sondex
