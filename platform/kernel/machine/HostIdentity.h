#pragma once
// Who the running kernel says it is (uname), how many processors it runs,
// and for how long it has been running.
//
// Below the real root ("/") the answers come from the kernel's calls
// (uname, sysconf, clock_gettime); below any other root from the files that
// hold the same facts (proc/sys/kernel/{ostype,hostname,osrelease,version,arch},
// sys/devices/system/cpu/online), so tests run on fixture trees.

#include <cstdint>
#include <optional>
#include <string>

namespace platform::kernel {

struct KernelIdentity {
  std::string system;    // "Linux"
  std::string nodeName;  // the host name
  std::string release;   // "6.1.0-18-amd64"
  std::string version;   // "#1 SMP PREEMPT_DYNAMIC Debian 6.1.76-1 (2024-02-01)"
  std::string machine;   // "x86_64", "aarch64", ...
};

class HostReader {
 public:
  explicit HostReader(std::string root = "/");

  // Absent when the kernel (or the fixture) gives no answer.
  std::optional<KernelIdentity> identity() const;
  // Processors online now; absent when unknown.
  std::optional<std::uint32_t> onlineProcessors() const;

  // Whole seconds on the monotonic clock (time since boot, without the
  // time the machine was suspended); absent when the clock cannot be read.
  static std::optional<std::int64_t> monotonicSeconds();

 private:
  std::string root_;
};

}  // namespace platform::kernel
