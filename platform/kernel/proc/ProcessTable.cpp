#include "platform/kernel/proc/ProcessTable.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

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

}  // namespace

// The /proc directory, open from one listing to the next: a listing is a
// seek to its start and getdents64 into a buffer kept here, without opening
// the directory again or allocating per entry.
class ProcessTableReader::Listing {
 public:
  explicit Listing(std::string path) : path_(std::move(path)) {}
  ~Listing() { closeDirectory(); }
  Listing(const Listing&) = delete;
  Listing& operator=(const Listing&) = delete;

  // The process identifiers, ascending; absent when the directory cannot be
  // listed. The vector is reused by the next listing.
  const std::vector<std::int32_t>* list() {
    if (listOnce()) return &pids_;
    // A directory removed while it was open lists nothing at all (not even
    // "." and ".."): open it again by its path.
    closeDirectory();
    if (listOnce()) return &pids_;
    closeDirectory();
    return nullptr;
  }
  // The open directory, for reads relative to it after list().
  int fd() const { return fd_; }

 private:
  bool listOnce() {
    pids_.clear();
    if (fd_ < 0) {
      fd_ = ::open(path_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
      if (fd_ < 0) return false;
    } else if (::lseek(fd_, 0, SEEK_SET) != 0) {
      return false;
    }
    bool anyEntry = false;
    for (;;) {
      long n = ::syscall(SYS_getdents64, fd_, buffer_.data(), buffer_.size());
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) return false;
      if (n == 0) break;
      for (long offset = 0; offset < n;) {
        // struct linux_dirent64: inode (8), offset (8), record length (2), type (1), name.
        unsigned short length;
        std::memcpy(&length, buffer_.data() + offset + 16, sizeof length);
        const char* name = buffer_.data() + offset + 19;
        anyEntry = true;
        std::int32_t pid;
        if (isPidName(name, pid)) pids_.push_back(pid);
        if (length == 0) break;
        offset += length;
      }
    }
    if (!anyEntry) return false;
    // /proc lists in ascending order already; other trees need not.
    if (!std::is_sorted(pids_.begin(), pids_.end())) std::sort(pids_.begin(), pids_.end());
    return true;
  }

  void closeDirectory() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
  }

  std::string path_;
  int fd_ = -1;
  std::vector<char> buffer_ = std::vector<char>(32 * 1024);
  std::vector<std::int32_t> pids_;
};

ProcessTableReader::ProcessTableReader(std::string root) : root_(std::move(root)) {}
ProcessTableReader::~ProcessTableReader() = default;
ProcessTableReader::ProcessTableReader(ProcessTableReader&&) noexcept = default;
ProcessTableReader& ProcessTableReader::operator=(ProcessTableReader&&) noexcept = default;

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

ProcessTableReader::Listing& ProcessTableReader::listing() const {
  if (!listing_) listing_ = std::make_unique<Listing>(FileReader(root_).path("proc"));
  return *listing_;
}

std::optional<std::vector<std::int32_t>> ProcessTableReader::pids() const {
  const std::vector<std::int32_t>* pids = listing().list();
  if (!pids) return std::nullopt;
  return *pids;
}

std::optional<std::size_t> ProcessTableReader::forEach(const std::function<void(const ProcessStat&)>& fn) const {
  Listing& dir = listing();
  const std::vector<std::int32_t>* pids = dir.list();
  if (!pids) return std::nullopt;
  char path[32];
  char buffer[4096];
  for (std::int32_t pid : *pids) {
    std::snprintf(path, sizeof path, "%d/stat", pid);
    ssize_t n = readAt(dir.fd(), path, buffer, sizeof buffer);
    if (n <= 0) continue;  // the process has ended
    std::string_view line(buffer, static_cast<size_t>(n));
    if (auto end = line.find('\n'); end != std::string_view::npos) line = line.substr(0, end);
    if (auto stat = parseStat(line)) fn(*stat);
  }
  return pids->size();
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

std::optional<ProcessStat> ProcessTableReader::readSelf() const {
  auto line = FileReader(root_).readLine("proc/self/stat");
  if (!line) return std::nullopt;
  return parseStat(*line);
}

std::optional<std::size_t> ProcessTableReader::count() const {
  const std::vector<std::int32_t>* pids = listing().list();
  if (!pids) return std::nullopt;
  return pids->size();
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
