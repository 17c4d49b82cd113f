#include "platform/kernel/proc/ProcessTable.h"

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>

#include "platform/kernel/FileReader.h"
#include "platform/kernel/TextFields.h"

namespace platform::kernel {

namespace {

bool isPidName(const char* name, std::int32_t& pid) {
  if (name[0] < '1' || name[0] > '9') return false;
  return parseUnsigned(std::string_view(name), pid);
}

// Reads a small file relative to a directory descriptor into buffer; the
// number of bytes, or -1.
ssize_t readAt(int directory, const char* relative, char* buffer, size_t size) {
  int fd = ::openat(directory, relative, O_RDONLY | O_CLOEXEC);
  if (fd < 0) return -1;
  ssize_t total = 0;
  while (static_cast<size_t>(total) < size) {
    ssize_t n = ::read(fd, buffer + total, size - total);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      total = -1;
      break;
    }
    if (n == 0) break;
    total += n;
  }
  ::close(fd);
  return total;
}

class ProcDirectory {
 public:
  explicit ProcDirectory(const std::string& path) : dir_(::opendir(path.c_str())) {}
  ~ProcDirectory() {
    if (dir_) ::closedir(dir_);
  }
  ProcDirectory(const ProcDirectory&) = delete;
  ProcDirectory& operator=(const ProcDirectory&) = delete;
  explicit operator bool() const { return dir_ != nullptr; }
  int fd() const { return ::dirfd(dir_); }
  // The next process identifier, or 0 at the end.
  std::int32_t next() {
    while (dirent* entry = ::readdir(dir_)) {
      std::int32_t pid;
      if (isPidName(entry->d_name, pid)) return pid;
    }
    return 0;
  }

 private:
  DIR* dir_;
};

}  // namespace

ProcessTableReader::ProcessTableReader(std::string root) : root_(std::move(root)) {}

std::optional<ProcessStat> ProcessTableReader::parseStat(std::string_view line) {
  // pid (comm) state ppid pgrp session tty tpgid flags minflt cminflt majflt
  // cmajflt utime stime cutime cstime priority nice num_threads itrealvalue
  // starttime vsize rss ...
  // The name may hold anything, ")" included: it ends at the last ")".
  auto open = line.find(" (");
  auto close = line.rfind(')');
  if (open == std::string_view::npos || close == std::string_view::npos || close < open + 2) return std::nullopt;
  ProcessStat stat;
  if (!parseUnsigned(line.substr(0, open), stat.pid)) return std::nullopt;
  stat.name = std::string(line.substr(open + 2, close - open - 2));
  std::string_view rest = line.substr(close + 1);
  std::string_view fields[22];  // fields 3 to 24
  for (auto& field : fields) {
    field = nextField(rest);
    if (field.empty()) return std::nullopt;
  }
  if (fields[0].size() != 1) return std::nullopt;
  stat.state = fields[0][0];
  bool ok = parseUnsigned(fields[1], stat.ppid) && parseUnsigned(fields[11], stat.userTicks) &&
            parseUnsigned(fields[12], stat.systemTicks) && parseUnsigned(fields[17], stat.threads) &&
            parseUnsigned(fields[19], stat.startTicks);
  if (!ok) return std::nullopt;
  // rss is a signed number in the kernel's format; anything but a count means none.
  parseUnsigned(fields[21], stat.residentPages);
  return stat;
}

namespace {
// The pids of a listing, ascending (/proc lists in that order already;
// other trees need not).
std::vector<std::int32_t> sortedPids(ProcDirectory& dir) {
  std::vector<std::int32_t> pids;
  while (std::int32_t pid = dir.next()) pids.push_back(pid);
  if (!std::is_sorted(pids.begin(), pids.end())) std::sort(pids.begin(), pids.end());
  return pids;
}
}  // namespace

std::optional<std::vector<std::int32_t>> ProcessTableReader::pids() const {
  ProcDirectory dir(FileReader(root_).path("proc"));
  if (!dir) return std::nullopt;
  return sortedPids(dir);
}

bool ProcessTableReader::forEach(const std::function<void(const ProcessStat&)>& fn) const {
  ProcDirectory dir(FileReader(root_).path("proc"));
  if (!dir) return false;
  std::vector<std::int32_t> pids = sortedPids(dir);
  char path[32];
  char buffer[4096];
  for (std::int32_t pid : pids) {
    std::snprintf(path, sizeof path, "%d/stat", pid);
    ssize_t n = readAt(dir.fd(), path, buffer, sizeof buffer);
    if (n <= 0) continue;  // the process has ended
    std::string_view line(buffer, static_cast<size_t>(n));
    if (auto end = line.find('\n'); end != std::string_view::npos) line = line.substr(0, end);
    if (auto stat = parseStat(line)) fn(*stat);
  }
  return true;
}

std::optional<std::vector<ProcessStat>> ProcessTableReader::readAll() const {
  std::vector<ProcessStat> out;
  if (!forEach([&](const ProcessStat& stat) { out.push_back(stat); })) return std::nullopt;
  return out;
}

std::optional<ProcessStat> ProcessTableReader::read(std::int32_t pid) const {
  auto line = FileReader(root_).readLine("proc/" + std::to_string(pid) + "/stat");
  if (!line) return std::nullopt;
  return parseStat(*line);
}

std::optional<std::size_t> ProcessTableReader::count() const {
  ProcDirectory dir(FileReader(root_).path("proc"));
  if (!dir) return std::nullopt;
  std::size_t n = 0;
  while (dir.next()) ++n;
  return n;
}

long ProcessTableReader::ticksPerSecond() {
  static const long ticks = [] {
    long value = ::sysconf(_SC_CLK_TCK);
    return value > 0 ? value : 100L;
  }();
  return ticks;
}

long ProcessTableReader::pageSize() {
  static const long size = [] {
    long value = ::sysconf(_SC_PAGESIZE);
    return value > 0 ? value : 4096L;
  }();
  return size;
}

}  // namespace platform::kernel
