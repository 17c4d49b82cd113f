#include "Ostravo_Pro/Core/SingleInstance.h"

#include <string>

#include "Ostravo_Pro/Database/Folders.h"
#include "platform/core/Log.h"
#include "platform/core/PrivateFiles.h"

namespace Ostravo {
namespace {

constexpr const char* kCategory = "Ostravo/instance";

}  // namespace

std::optional<std::filesystem::path> SingleInstance::defaultLockFile() {
  auto folder = dataFolder();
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
  // The lock lives in the data folder, which also holds the traffic history:
  // the folder is the user's alone.
  std::string error;
  platform::makePrivateFolder(lockFile.parent_path(), error);  // a failure shows when the file is opened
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
    case platform::kernel::InstanceLock::Result::refused:
      // Something was put where the lock belongs: following it, or running
      // without the lock, would let a second instance write the history too.
      platform::logError(kCategory,
                         "The instance lock {} cannot be used ({}); Ostravo does not start until it is removed",
                         lockFile.string(), lock.reason());
      return SingleInstance(Result::refused, std::nullopt);
    case platform::kernel::InstanceLock::Result::openFailed:
      platform::logWarning(kCategory, "The instance lock {} cannot be opened ({}); not checking for another instance",
                           lockFile.string(), lock.reason());
      break;
    case platform::kernel::InstanceLock::Result::lockFailed:
      platform::logWarning(kCategory, "The instance lock {} cannot be taken ({}); not checking for another instance",
                           lockFile.string(), lock.reason());
      break;
  }
  return SingleInstance(Result::unavailable, std::nullopt);
}

}  // namespace Ostravo
