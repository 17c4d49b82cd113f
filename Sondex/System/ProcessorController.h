#pragma once
// The data provider of processor load. Every refresh it measures the
// host-wide user, system and idle shares since the previous refresh, the
// numbers of tasks and threads, the load of every processor and, while
// process sampling is on, the running processes with their processor shares
// and resident memory. It publishes "CPU_T", "CPU_S", "CPU_U", "TASKS" and
// "THREADS" in its own store.
//
// Linux sources (below an injectable root): tick counters from /proc/stat,
// threads from /proc/loadavg, tasks from the listing of /proc (the process
// walk's own while sampling is on, else a listing of its own only while a
// task request is held), processes from /proc/<pid>/stat,
// processors from /sys/devices/system/cpu (platform/kernel), discovered on
// the first update and again only when the processors listed in /proc/stat
// change (hotplug), as is the number of online processors. Host ticks map
// onto the four kinds as: user = user (guest included), nice = nice,
// system = system + irq + softirq, idle = idle + iowait; steal time is in
// none of them.
//
// What is dear to measure is measured only on request. Processes are walked
// while at least one process request is held and collection is enabled;
// tasks are counted while a task request is held or the walk runs. Without
// either, a tick reads /proc/stat and /proc/loadavg and does not list /proc.
//
// Runs on the main thread: construction, update, the setters and the
// requests. The process list is replaced inside a block run synchronously on
// the serial queue "processes"; reading it on the main thread needs no lock.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Baselith/DataProvider/DataProvider.h"
#include "Sondex/System/OwnStoreProvider.h"
#include "Sondex/System/Process.h"
#include "Sondex/System/SystemFacts.h"
#include "platform/core/SerialQueue.h"
#include "platform/kernel/cpu/ProcessorRegistry.h"
#include "platform/kernel/proc/ProcessTable.h"
#include "platform/kernel/proc/SystemStat.h"

namespace Sondex {

// The controller's data keys.
struct Processor {
  static constexpr const char* totalUsage = "CPU_T";
  static constexpr const char* systemUsage = "CPU_S";
  static constexpr const char* userUsage = "CPU_U";
  static constexpr const char* tasks = "TASKS";
  static constexpr const char* threads = "THREADS";
};

// One sample of the host-wide tick counters.
struct HostInfo {
  std::uint64_t user = 0;
  std::uint64_t system = 0;
  std::uint64_t idle = 0;
  std::uint64_t nice = 0;
};

// Keeps something measured while held (the process list, the task count);
// move-only; releasing it (destructor or reset()) stops measuring once no
// request of its kind is left. A request outliving the controller that gave
// it is harmless: it holds a weak link, and releasing it then does nothing.
// Main thread only.
class SamplingRequest {
 public:
  SamplingRequest() = default;
  SamplingRequest(SamplingRequest&& other) noexcept;
  SamplingRequest& operator=(SamplingRequest&& other) noexcept;
  SamplingRequest(const SamplingRequest&) = delete;
  SamplingRequest& operator=(const SamplingRequest&) = delete;
  ~SamplingRequest();
  // Releases the request now (nothing when none is held).
  void reset();
  // True while it holds a request of a controller that still exists.
  explicit operator bool() const;

 private:
  friend class SamplingRequests;
  struct Count;
  explicit SamplingRequest(std::weak_ptr<Count> count) : count_(std::move(count)) {}
  std::weak_ptr<Count> count_;
};

// The requests of one kind a controller hands out: counts those held and calls back
// when the first is taken and when the last is released. Requests still held
// when it is destroyed become inert (declare it after what its callbacks use,
// so that it goes first). Main thread only.
class SamplingRequests {
 public:
  SamplingRequests(std::function<void()> onFirst, std::function<void()> onLast);
  SamplingRequests(const SamplingRequests&) = delete;
  SamplingRequests& operator=(const SamplingRequests&) = delete;
  ~SamplingRequests();
  // A new request; calls onFirst when it is the only one held.
  SamplingRequest make();
  std::size_t held() const;

 private:
  std::shared_ptr<SamplingRequest::Count> count_;
};

class IProcessorController : public Baselith::IDataProvider {
 public:
  // Whether process collection is enabled (the user's setting); processes are
  // sampled only while it is and a request is held.
  virtual bool collectProcessInformation() const = 0;
  // Enables or disables collection; every write (also of the same value)
  // drops the previous tree and empties the process list at once. Enabling it
  // while a request is held samples at once, as a first request does.
  virtual void setCollectProcessInformation(bool collect) = 0;
  // Asks for the process list, for as long as the returned request is held.
  // processes() is filled (and processor shares computed) only while at least
  // one request is held AND collection is enabled. The first request samples
  // at once, so a window that takes it has rows, and the first sample of a
  // two-sample share, before its first reload; the shares come with the next
  // update. When the last request goes the list is emptied, the previous tree
  // dropped, and no update walks /proc/<pid> any more.
  virtual SamplingRequest requestProcesses() = 0;
  // Asks for the number of tasks ("TASKS"), for as long as the returned
  // request is held. Counting them lists /proc, the dearest step of an
  // update, so an update counts and publishes them only while at least one
  // task request is held or processes are walked (the walk's listing gives
  // the count); otherwise "TASKS" keeps its last value and its history does
  // not move. The first request counts and publishes at once, so what shows
  // the count never shows an old one.
  virtual SamplingRequest requestTasks() = 0;
  // The processes of the last sample; empty while not sampling.
  virtual const std::vector<SDProcessRef>& processes() const = 0;
  // The processors of the last update (new records every update).
  virtual const std::vector<ProcessorCoreRef>& cores() const = 0;
  // Divide process shares by the number of online processors.
  virtual bool normalize() const = 0;
  virtual void setNormalize(bool normalize) = 0;
};

class ProcessorController : public OwnStoreProvider<IProcessorController> {
 public:
  // The live system ("/"), or the /proc and /sys trees below root.
  explicit ProcessorController(std::string root = "/");
  ~ProcessorController() override;

  // IDataProvider
  void setup() override;
  void update(double elapsed) override;

  // IProcessorController
  bool collectProcessInformation() const override { return collectProcessInformation_; }
  void setCollectProcessInformation(bool collect) override;
  SamplingRequest requestProcesses() override { return requests_.make(); }
  SamplingRequest requestTasks() override { return taskRequests_.make(); }
  const std::vector<SDProcessRef>& processes() const override { return processes_; }
  // Whether an update walks the processes: collection enabled and a request held.
  bool samplingProcesses() const { return collectProcessInformation_ && requests_.held() > 0; }
  // Whether an update counts the tasks: a task request held, or the walk runs.
  bool countingTasks() const { return samplingProcesses() || taskRequests_.held() > 0; }
  const std::vector<ProcessorCoreRef>& cores() const override { return cores_; }
  bool normalize() const override { return normalize_; }
  void setNormalize(bool normalize) override { normalize_ = normalize; }

  // The measured figures of the last update.
  double totalCpuUsage() const { return totalCpuUsage_; }
  double cpuUser() const { return cpuUser_; }
  double cpuSystem() const { return cpuSystem_; }
  double cpuNice() const { return cpuNice_; }
  double cpuIdle() const { return cpuIdle_; }
  std::uint64_t totalCpuTicks() const { return totalCpuTicks_; }
  std::int32_t tasks() const { return tasks_; }
  std::int32_t threads() const { return threads_; }
  const SystemInfo& systemInfo() const { return systemInfo_; }
  std::int64_t numberOfCpus() const { return numberOfCpus_; }

  // The steps of update, in their order.
  void updateProcessUsage();
  void updateCpuLoad();
  void updateTaskCounts();
  void publishValues();
  void rebuildCores();
  void updateCoreUsage();

  // One walk of the process table: rebuilds the process list; absent when
  // /proc cannot be listed (the list is then empty).
  std::optional<ProcessTree> buildProcessTree();
  // Fills the host facts of systemInfo.
  void readSystemInfo();

  // Tick counters of /proc/stat as the four kinds.
  static HostInfo hostInfo(const platform::kernel::CpuTicks& ticks);

 private:
  int onlineProcessors() const;
  // Empties the list and drops the previous tree.
  void dropProcesses();
  // A walk now, outside an update, measured on the present monotonic time.
  void sampleProcessesNow();
  // Counts and publishes the tasks now, outside an update, unless the walk
  // publishes them at every update already.
  void countTasksNow();
  // The count of a listing of /proc as "TASKS" takes it.
  void takeTaskCount(std::optional<std::size_t> count);

  std::string root_;
  platform::SerialQueue queue_{"processes"};
  platform::kernel::SystemStatReader statReader_;
  platform::kernel::ProcessTableReader processReader_;
  platform::kernel::ProcessorRegistry registry_;
  SystemInfo systemInfo_;
  // Monotonic time of this update: process shares are measured on it, so a
  // change of the system time cannot distort a share.
  double sampleTime_ = 0;
  std::optional<ProcessTree> oldProcessTree_;
  double oldProcessTreeTime_ = 0;  // monotonic time of the sample that built it
  HostInfo loadPrevious_;
  // This update's reading of /proc/stat, shared by the host and the processor steps.
  std::optional<platform::kernel::SystemStat> stat_;
  // The per-processor counters of the previous reading, by kernel processor number.
  std::optional<std::map<int, HostInfo>> previousCoreTicks_;
  std::vector<int> coreNumbers_;  // kernel number of each entry of cores_
  // The processors as discovered in sysfs (absent before the first update),
  // and the processor numbers of /proc/stat when they were.
  std::optional<std::vector<ProcessorCoreRef>> discovered_;
  std::vector<int> onlineNumbers_;
  // The number of processes the walk of this update listed, if it ran.
  std::optional<std::size_t> listedThisUpdate_;
  std::int64_t numberOfCpus_ = 0;
  std::vector<ProcessorCoreRef> cores_;
  std::vector<SDProcessRef> processes_;
  double totalCpuUsage_ = 0;
  double cpuUser_ = 0;
  double cpuSystem_ = 0;
  double cpuNice_ = 0;
  double cpuIdle_ = 0;
  std::uint64_t totalCpuTicks_ = 0;
  std::int32_t tasks_ = 0;
  std::int32_t threads_ = 0;
  bool collectProcessInformation_ = false;
  bool normalize_ = false;
  // Last: destroyed first, so that no release reaches a half-destroyed controller.
  SamplingRequests requests_{[this] { sampleProcessesNow(); }, [this] { dropProcesses(); }};
  SamplingRequests taskRequests_{[this] { countTasksNow(); }, {}};
};

}  // namespace Sondex
