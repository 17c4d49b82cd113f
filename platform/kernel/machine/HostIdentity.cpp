/*
 * Answers questions about the running kernel from one of two sources, chosen by comparing the root
 * with "/": system calls there, files elsewhere. The identity texts pass through toValidUtf8
 * either way. monotonicSeconds() is static and asks the clock whatever the root is.
 */
#include "platform/kernel/machine/HostIdentity.h"

#include <sys/utsname.h>
#include <time.h>
#include <unistd.h>

#include "platform/kernel/FileReader.h"
#include "platform/kernel/Utf8.h"
#include "platform/kernel/machine/Processors.h"

namespace platform::kernel {

HostReader::HostReader(std::string root) : root_(std::move(root)) {
  // An empty root means the real one; without this the comparisons with "/" would miss it and take
  // the file route.
  if (root_.empty()) root_.push_back('/');
}

std::optional<KernelIdentity> HostReader::identity() const {
  KernelIdentity id;
  if (root_ == "/") {
    utsname names{};
    if (::uname(&names) != 0) return std::nullopt;
    id = {toValidUtf8(names.sysname), toValidUtf8(names.nodename), toValidUtf8(names.release),
          toValidUtf8(names.version), toValidUtf8(names.machine)};
    return id;
  }
  FileReader files(root_);
  auto line = [&](const char* name) { return toValidUtf8(files.readLine(std::string("proc/sys/kernel/") + name).value_or("")); };
  id = {line("ostype"), line("hostname"), line("osrelease"), line("version"), line("arch")};
  // A file that cannot be read counts as an empty text here, and a version alone does not make an
  // identity.
  if (id.system.empty() && id.nodeName.empty() && id.release.empty() && id.machine.empty()) return std::nullopt;
  return id;
}

std::optional<std::uint32_t> HostReader::onlineProcessors() const {
  if (root_ == "/") {
    long count = ::sysconf(_SC_NPROCESSORS_ONLN);
    if (count > 0) return static_cast<std::uint32_t>(count);
  }
  // Also reached for "/" when sysconf gives no positive count. A line "0-3,5" counts as 5
  // processors.
  auto line = FileReader(root_).readLine("sys/devices/system/cpu/online");
  auto list = line ? ProcessorReader::parseCpuList(*line) : std::nullopt;
  if (!list || list->empty()) return std::nullopt;
  return static_cast<std::uint32_t>(list->size());
}

std::optional<std::int64_t> HostReader::monotonicSeconds() {
  timespec now{};
  if (::clock_gettime(CLOCK_MONOTONIC, &now) != 0) return std::nullopt;
  return static_cast<std::int64_t>(now.tv_sec);
}

}  // namespace platform::kernel
