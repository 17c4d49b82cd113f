#pragma once
// Only one instance of the application runs per user: the first one holds an
// exclusive lock on a lock file for as long as it lives
// (platform::kernel::InstanceLock); a second one finds the lock taken, says
// so and does not start. The kernel drops the lock when the holder ends,
// however it ends, so a crashed instance never blocks the next start. The
// lock file lies beside the traffic history it guards (in the data folder),
// so every instance that would write that history sees the same lock,
// whatever its runtime folder.
//
// The application's main calls acquire() before anything else:
//   auto instance = Ostravo::SingleInstance::acquire();
//   if (!instance.mayStart()) return 1;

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
    refused,         // a link or anything but a file is at the lock's place: no start
    unavailable,     // no lock file could be made: the instance runs unguarded
  };

  // dataFolder()/Ostravo.lock, beside the traffic history.
  static std::optional<std::filesystem::path> defaultLockFile();

  // Takes the lock at the default place, or at `lockFile` (its folder is
  // made, the user's alone, when missing). A link at the lock's place is not
  // followed: the result is `refused`. Logs a line when another instance
  // runs (with its process id), when the lock is refused and when no lock
  // file could be made.
  static SingleInstance acquire();
  static SingleInstance acquire(const std::filesystem::path& lockFile);

  // Moving keeps the lock; destroying releases it.
  SingleInstance(SingleInstance&& other) noexcept = default;
  SingleInstance& operator=(SingleInstance&& other) noexcept = default;

  Result result() const { return result_; }
  bool alreadyRunning() const { return result_ == Result::alreadyRunning; }
  // Whether this instance may go on (the lock is held, or cannot be had).
  bool mayStart() const { return result_ == Result::acquired || result_ == Result::unavailable; }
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
