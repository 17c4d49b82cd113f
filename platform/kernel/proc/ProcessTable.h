#pragma once
// The processes of /proc: one line of /proc/<pid>/stat each. The stat line
// holds everything a process list needs (name, state, parent, processor
// times, resident pages), so one read per process suffices.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform::kernel {

struct ProcessStat {
  std::int32_t pid = 0;
  std::int32_t ppid = 0;
  char state = '?';             // R, S, D, Z (zombie), X (dead), ...
  std::string name;             // the command name, as the kernel keeps it (may hold blanks and ")")
  std::uint64_t userTicks = 0;  // utime, clock ticks
  std::uint64_t systemTicks = 0;
  std::uint64_t startTicks = 0;     // start time after boot, clock ticks
  std::uint64_t residentPages = 0;  // rss
  std::uint32_t threads = 0;

  bool isZombie() const { return state == 'Z' || state == 'X' || state == 'x'; }
};

// A reader keeps one handle on the /proc directory and its buffers from one
// call to the next (a walk every second costs a listing and one read per
// process, nothing more), so one reader serves one thread at a time.
class ProcessTableReader {
 public:
  explicit ProcessTableReader(std::string root = "/");
  ~ProcessTableReader();
  ProcessTableReader(ProcessTableReader&&) noexcept;
  ProcessTableReader& operator=(ProcessTableReader&&) noexcept;

  // Calls fn for every process whose stat line could be read, by ascending
  // identifier (the order of /proc). A process that ends while the table is
  // walked is skipped. The number of processes listed (those skipped
  // included, as count() gives it); absent when /proc cannot be listed.
  std::optional<std::size_t> forEach(const std::function<void(const ProcessStat&)>& fn) const;
  std::optional<std::vector<ProcessStat>> readAll() const;
  std::optional<ProcessStat> read(std::int32_t pid) const;
  // This program's own line (/proc/self/stat).
  std::optional<ProcessStat> readSelf() const;
  // The identifiers of the processes, ascending, without reading any file
  // of them.
  std::optional<std::vector<std::int32_t>> pids() const;
  // The number of processes (entries of /proc named by a number), from one
  // listing of /proc and no file of any process.
  std::optional<std::size_t> count() const;

  // Parses one stat line; absent when it is malformed.
  static std::optional<ProcessStat> parseStat(std::string_view line);

  // Clock ticks per second of the tick fields, and the page size in bytes.
  static long ticksPerSecond();
  static long pageSize();

 private:
  class Listing;
  Listing& listing() const;
  std::string root_;
  mutable std::unique_ptr<Listing> listing_;  // the /proc handle, opened on first use
};

}  // namespace platform::kernel
