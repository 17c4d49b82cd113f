/*
 * Answers questions about a path with statx and access. The three statx functions share examine(),
 * and each checks the returned mask before using a field, because a successful call does not mean
 * that the file system supplied everything requested. All of them work on the path anew, so two
 * answers may describe different objects if the path is replaced in between.
 */
#include "platform/kernel/fs/FileFacts.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

namespace platform::kernel {

namespace {

std::optional<struct statx> examine(const std::filesystem::path& path, unsigned mask) {
  struct statx info {};
  if (::statx(AT_FDCWD, path.c_str(), AT_STATX_SYNC_AS_STAT, mask, &info) != 0) return std::nullopt;
  return info;
}

// A double near present-day times moves in steps of roughly a quarter of a microsecond, so single
// nanoseconds are lost; fileIdentity() therefore computes in integers.
double seconds(const struct statx_timestamp& t) { return static_cast<double>(t.tv_sec) + t.tv_nsec / 1e9; }

}  // namespace

std::optional<FileIdentity> fileIdentity(const std::filesystem::path& path) {
  auto info = examine(path, STATX_INO | STATX_BTIME);
  if (!info || !(info->stx_mask & STATX_INO)) return std::nullopt;
  std::uint64_t birth = 0;
  // Times at or before 1970 count as unrecorded, as a negative value would wrap when made
  // unsigned. 2 s and 5 ns give 2000000005.
  if ((info->stx_mask & STATX_BTIME) && info->stx_btime.tv_sec > 0) {
    birth = static_cast<std::uint64_t>(info->stx_btime.tv_sec) * 1'000'000'000u + info->stx_btime.tv_nsec;
  }
  return FileIdentity{::makedev(info->stx_dev_major, info->stx_dev_minor), info->stx_ino, birth};
}

std::optional<double> birthTime(const std::filesystem::path& path) {
  auto info = examine(path, STATX_BTIME);
  if (!info || !(info->stx_mask & STATX_BTIME)) return std::nullopt;
  if (info->stx_btime.tv_sec == 0 && info->stx_btime.tv_nsec == 0) return std::nullopt;
  return seconds(info->stx_btime);
}

std::optional<double> modificationTime(const std::filesystem::path& path) {
  auto info = examine(path, STATX_MTIME);
  if (!info || !(info->stx_mask & STATX_MTIME)) return std::nullopt;
  return seconds(info->stx_mtime);
}

bool isAccessible(const std::filesystem::path& path, unsigned modes) {
  // F_OK is zero, so with no mode bits set the call tests existence alone.
  int mode = F_OK;
  if (modes & readAccess) mode |= R_OK;
  if (modes & writeAccess) mode |= W_OK;
  if (modes & executeAccess) mode |= X_OK;
  return !path.empty() && ::access(path.c_str(), mode) == 0;
}

}  // namespace platform::kernel
