#pragma once
// Only one instance of the application runs per user: the first one holds an
// exclusive lock on a lock file for as long as it lives
// (platform::kernel::InstanceLock); a second one finds the lock taken, says
// so and does not start. The kernel drops the lock when the holder ends,
// however it ends, so a crashed instance never blocks the next start.
//
// The application's main calls acquire() before anything else:
//   auto instance = Ostravo::SingleInstance::acquire();
//   if (instance.alreadyRunning()) return 1;

#include <cstdint>
#include <filesystem>
#include <optional>

#include "platform/kernel/fs/InstanceLock.h"

namespace Ostravo {

class SingleInstance {
 public:
  enum class Result {
    acquired,        // this process is the one instance
    alreadyRunning,  // another process holds the lock
    unavailable,     // no lock file could be made: the instance runs unguarded
  };

  // runtimeFolder()/Ostravo.lock ($XDG_RUNTIME_DIR, else the data folder).
  static std::optional<std::filesystem::path> defaultLockFile();

  // Takes the lock at the default place, or at `lockFile`. Logs a line when
  // another instance runs (with its process id) or when no lock file could
  // be made.
  static SingleInstance acquire();
  static SingleInstance acquire(const std::filesystem::path& lockFile);

  // Moving keeps the lock; destroying releases it.
  SingleInstance(SingleInstance&& other) noexcept = default;
  SingleInstance& operator=(SingleInstance&& other) noexcept = default;

  Result result() const { return result_; }
  bool alreadyRunning() const { return result_ == Result::alreadyRunning; }
  // The process that holds the lock when another one does (as it wrote it).
  std::optional<std::int32_t> holder() const { return holder_; }

 private:
  SingleInstance(Result result, platform::kernel::InstanceLock lock)
      : result_(result), lock_(std::move(lock)), holder_(std::nullopt) {}
  SingleInstance(Result result, std::optional<std::int32_t> holder) : result_(result), holder_(holder) {}

  Result result_;
  std::optional<platform::kernel::InstanceLock> lock_;
  std::optional<std::int32_t> holder_;
};

}  // namespace Ostravo
