#include "Ostravo_Pro/Core/SingleInstance.h"

#include <cstring>

#include "Ostravo_Pro/Database/Folders.h"
#include "platform/core/Log.h"

namespace Ostravo {
namespace {

constexpr const char* kCategory = "Ostravo/instance";

}  // namespace

std::optional<std::filesystem::path> SingleInstance::defaultLockFile() {
  auto folder = runtimeFolder();
  if (!folder) return std::nullopt;
  return *folder / "Ostravo.lock";
}

SingleInstance SingleInstance::acquire() {
  auto file = defaultLockFile();
  if (!file) {
    platform::logWarning(kCategory, "No folder for the instance lock was found; not checking for another instance");
    return SingleInstance(Result::unavailable, std::nullopt);
  }
  return acquire(*file);
}

SingleInstance SingleInstance::acquire(const std::filesystem::path& lockFile) {
  std::error_code ec;
  // Without a runtime folder the lock lives in the data folder, which also
  // holds the traffic history: a folder made here is the user's alone.
  if (!std::filesystem::is_directory(lockFile.parent_path(), ec)) {
    std::filesystem::create_directories(lockFile.parent_path(), ec);
    if (!ec) {
      std::filesystem::permissions(lockFile.parent_path(), std::filesystem::perms::owner_all,
                                   std::filesystem::perm_options::replace, ec);
    }
  }
  auto lock = platform::kernel::InstanceLock::acquire(lockFile);
  switch (lock.result()) {
    case platform::kernel::InstanceLock::Result::acquired:
      if (!lock.wroteProcessId()) {
        platform::logWarning(kCategory, "The process id could not be written into {}", lockFile.string());
      }
      return SingleInstance(Result::acquired, std::move(lock));
    case platform::kernel::InstanceLock::Result::held:
      if (auto holder = lock.holder()) {
        platform::logError(kCategory, "Ostravo is already running (process {}); this instance does not start", *holder);
      } else {
        platform::logError(kCategory, "Ostravo is already running; this instance does not start");
      }
      return SingleInstance(Result::alreadyRunning, lock.holder());
    case platform::kernel::InstanceLock::Result::openFailed:
      platform::logWarning(kCategory, "The instance lock {} cannot be opened ({}); not checking for another instance",
                           lockFile.string(), std::strerror(lock.error()));
      break;
    case platform::kernel::InstanceLock::Result::lockFailed:
      platform::logWarning(kCategory, "The instance lock {} cannot be taken ({}); not checking for another instance",
                           lockFile.string(), std::strerror(lock.error()));
      break;
  }
  return SingleInstance(Result::unavailable, std::nullopt);
}

}  // namespace Ostravo
