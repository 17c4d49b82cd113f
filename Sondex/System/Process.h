#pragma once
// Process records of the process list: SDProcess with its processor and
// memory sub-records, and the pid-keyed ProcessTree that lets the next sample
// find a process's previous record. Records are shared (std::shared_ptr): the
// tree, the controller's list and the application hold the same objects.

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>

#include "platform/core/Number.h"

namespace Sondex {

class CpuInfo {
 public:
  // Processor time used so far, seconds (user + system).
  double time = 0;
  // Share of processor time since the previous sample, percent of one
  // processor (of all processors when the controller normalizes).
  float usage = 0;
};

class MemoryInfo {
 public:
  std::uint64_t totalBytes = 0;  // resident memory
};

class SDProcess {
 public:
  SDProcess(std::int32_t pid, std::int32_t ppid);

  std::string id;  // a new random UUID: the identity of the record
  std::int32_t pid;
  std::int32_t ppid;
  std::shared_ptr<CpuInfo> cpu = std::make_shared<CpuInfo>();
  std::shared_ptr<MemoryInfo> memory = std::make_shared<MemoryInfo>();
  std::uint64_t sent = 0;      // set by the application
  std::uint64_t received = 0;  // set by the application
  std::uint64_t traffic = 0;   // set by the application
  std::string name;

  platform::Number cpuUsage() const { return platform::Number::fromFloat(cpu->usage); }
  platform::Number memoryBytes() const { return platform::Number::fromUInt64(memory->totalBytes); }

  // Equal only to itself: two samples of one process are two records.
  friend bool operator==(const SDProcess& a, const SDProcess& b) { return a.id == b.id; }
};

using SDProcessRef = std::shared_ptr<SDProcess>;

class ProcessTree {
 public:
  std::unordered_map<std::int32_t, SDProcessRef> processes;
};

}  // namespace Sondex
