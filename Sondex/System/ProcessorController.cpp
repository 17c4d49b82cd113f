/*
 * Turns successive readings of kernel counters into total load, per-core load, per-process usage
 * and task and thread counts. An update reads the processor counters once, subtracts the values
 * kept from earlier samples, publishes the totals in the store and keeps the new readings as the
 * next baseline. The process walk comes first because its count can serve as the task count, and
 * the core records are rebuilt before their usage is filled in. The request handles share one
 * count and run a callback when the first is taken and when the last is released.
 */
#include "Sondex/System/ProcessorController.h"

#include <cmath>

#include "Baselith/DataProvider/DataStore.h"
#include "Baselith/DataProvider/NumberIdentifier.h"
#include "Baselith/Foundation/Images.h"
#include "Baselith/Foundation/String.h"
#include "Sondex/Resources.h"
#include "platform/core/Clock.h"
#include "platform/core/Utf8.h"
#include "platform/kernel/proc/MemoryInfo.h"

namespace Sondex {

using platform::kernel::CpuTicks;

namespace {

// The new counter minus the previous one when it grew; 0 when it stood
// still, went back or wrapped.
std::uint64_t growth(std::uint64_t now, std::uint64_t before) { return now > before ? now - before : 0; }

// Percentage of total: 30 of 120 gives 25. An interval without ticks divides 0 by 0, and the
// resulting NaN becomes 0.
double share(double part, double total) {
  double value = part / total * 100;
  return std::isnan(value) ? 0 : value;
}

}  // namespace

// ---- Requests ----

struct SamplingRequest::Count {
  // Number of requests not yet released; onFirst runs when it rises from 0 to 1, onLast when it
  // falls back to 0.
  std::size_t held = 0;
  std::function<void()> onFirst;
  std::function<void()> onLast;
};

// The request changes holder, so held stays the same; the emptied source releases nothing when it
// is destroyed.
SamplingRequest::SamplingRequest(SamplingRequest&& other) noexcept : count_(std::move(other.count_)) {
  other.count_.reset();
}

SamplingRequest& SamplingRequest::operator=(SamplingRequest&& other) noexcept {
  // Without this test, assigning a handle to itself would release its request.
  if (this != &other) {
    reset();
    count_ = std::move(other.count_);
    other.count_.reset();
  }
  return *this;
}

SamplingRequest::~SamplingRequest() { reset(); }

void SamplingRequest::reset() {
  // The locked pointer keeps the count alive while onLast runs. count_ is emptied before that, so
  // a second reset does nothing, and a handle that outlives the count ends without a callback.
  auto count = count_.lock();
  count_.reset();
  if (!count || count->held == 0) return;
  if (--count->held == 0 && count->onLast) count->onLast();
}

SamplingRequest::operator bool() const { return !count_.expired(); }

SamplingRequests::SamplingRequests(std::function<void()> onFirst, std::function<void()> onLast)
    : count_(std::make_shared<SamplingRequest::Count>()) {
  count_->onFirst = std::move(onFirst);
  count_->onLast = std::move(onLast);
}

SamplingRequests::~SamplingRequests() = default;

SamplingRequest SamplingRequests::make() {
  // The handle exists before the count rises, so if onFirst throws, its destructor takes the
  // request back. onFirst itself already sees held as 1.
  SamplingRequest request(count_);
  if (++count_->held == 1 && count_->onFirst) count_->onFirst();
  return request;
}

std::size_t SamplingRequests::held() const { return count_->held; }

// ---- Controller ----

HostInfo ProcessorController::hostInfo(const CpuTicks& ticks) {
  // Interrupt time counts as system time and waiting for I/O as idle time, for the total and for
  // single processors alike.
  return {ticks.user, ticks.system + ticks.irq + ticks.softirq, ticks.idle + ticks.iowait, ticks.nice};
}

ProcessorController::ProcessorController(std::string root)
    : root_(std::move(root)), statReader_(root_), processReader_(root_), registry_(root_) {
  numberOfCpus_ = onlineProcessors();
  readSystemInfo();
  setup();
}

ProcessorController::~ProcessorController() = default;

int ProcessorController::onlineProcessors() const {
  if (auto count = registry_.onlineCount()) return *count;
  return platform::kernel::ProcessorRegistry::onlineCountOfSystem();
}

void ProcessorController::readSystemInfo() {
  systemInfo_.cpuCount = onlineProcessors();
  auto memory = platform::kernel::MemoryInfoReader(root_).read();
  // An unreadable meminfo gives size 0, while a missing boot time below leaves booted as it was.
  systemInfo_.memSize = memory ? memory->fieldOrZero("MemTotal") : 0;
  systemInfo_.pageSize = platform::kernel::ProcessTableReader::pageSize();
  if (auto stat = statReader_.readStat(); stat && stat->bootTime) systemInfo_.booted = {*stat->bootTime, 0};
}

void ProcessorController::setup() {
  using Baselith::IdentifierCategory;
  auto cpu = Baselith::Images::symbol("cpu");
  auto tasks = Baselith::Images::symbol("square.grid.2x2.fill");
  auto threads = Baselith::Images::symbol("square.grid.3x1.fill.below.line.grid.1x2");
  auto name = [](const char* key) { return bundle().localizedString(key, "System"); };
  Baselith::NumberIdentifier::Options share{IdentifierCategory::percentage, false, 2, cpu};
  for (const char* key : {Processor::totalUsage, Processor::systemUsage, Processor::userUsage}) {
    store_->add(Baselith::NumberIdentifier::make(key, name(key), share));
  }
  store_->add(Baselith::NumberIdentifier::make(Processor::tasks, name(Processor::tasks),
                                               {IdentifierCategory::raw, true, std::nullopt, tasks}));
  store_->add(Baselith::NumberIdentifier::make(Processor::threads, name(Processor::threads),
                                               {IdentifierCategory::raw, true, std::nullopt, threads}));
}

void ProcessorController::setCollectProcessInformation(bool collect) {
  collectProcessInformation_ = collect;
  // The old tree goes too, so the sample taken next has no baseline and its records keep usage 0
  // until a later one can be compared with it.
  dropProcesses();
  sampleProcessesNow();
}

void ProcessorController::dropProcesses() {
  oldProcessTree_.reset();
  // processes_ is changed inside queue_, here as in buildProcessTree.
  queue_.sync([this] { processes_.clear(); });
}

void ProcessorController::sampleProcessesNow() {
  if (!samplingProcesses()) return;
  // Set before the walk, because updateProcessUsage stores it as the time of the new tree.
  sampleTime_ = platform::clock().monotonic();
  updateProcessUsage();
  // The count of this walk belongs to no update.
  listedThisUpdate_.reset();
}

void ProcessorController::countTasksNow() {
  // While processes are sampled, the walk of an update supplies the count, so /proc need not be
  // listed again.
  if (samplingProcesses()) return;
  takeTaskCount(processReader_.count());
  store_->setValue(Processor::tasks, tasks_);
}

void ProcessorController::takeTaskCount(std::optional<std::size_t> count) {
  // A failed count keeps the previous number; a larger one than the type holds is capped.
  if (count) tasks_ = static_cast<std::int32_t>(std::min<std::size_t>(*count, INT32_MAX));
}

void ProcessorController::update(double) {
  systemInfo_.timePrevious = systemInfo_.time;
  systemInfo_.time = platform::clock().now();
  sampleTime_ = platform::clock().monotonic();
  // Read once, so that total load, the set of cores and core usage all describe the same moment;
  // dropped again at the end of the update.
  stat_ = statReader_.readStat();
  // Cleared before the walk, so that a count left from an earlier update cannot pass for this one
  // if the walk fails or is not made.
  listedThisUpdate_.reset();
  updateProcessUsage();
  updateCpuLoad();
  updateTaskCounts();
  publishValues();
  rebuildCores();
  updateCoreUsage();
  stat_.reset();
}

void ProcessorController::updateCpuLoad() {
  HostInfo now = stat_ ? hostInfo(stat_->total) : HostInfo{};
  double user = static_cast<double>(growth(now.user, loadPrevious_.user));
  double system = static_cast<double>(growth(now.system, loadPrevious_.system));
  double idle = static_cast<double>(growth(now.idle, loadPrevious_.idle));
  double nice = static_cast<double>(growth(now.nice, loadPrevious_.nice));
  // With growths of 10 system, 30 user, 0 nice and 60 idle, the total is 100 and the total usage
  // 40 percent. Nice time enlarges the total but is not part of the total usage.
  double total = system + user + nice + idle;
  totalCpuTicks_ = static_cast<std::uint64_t>(total);
  cpuSystem_ = share(system, total);
  cpuUser_ = share(user, total);
  cpuIdle_ = share(idle, total);
  cpuNice_ = share(nice, total);
  totalCpuUsage_ = cpuSystem_ + cpuUser_;
  loadPrevious_ = now;
}

void ProcessorController::updateTaskCounts() {
  // A walk of this update has listed the processes already; without a walk
  // /proc is listed only for a task request.
  if (listedThisUpdate_) {
    takeTaskCount(listedThisUpdate_);
  } else if (countingTasks()) {
    takeTaskCount(processReader_.count());
  }
  if (auto load = statReader_.readLoadAverage()) {
    threads_ = static_cast<std::int32_t>(std::min<std::uint32_t>(load->threads, INT32_MAX));
  }
}

void ProcessorController::publishValues() {
  store_->setValue(Processor::totalUsage, totalCpuUsage_);
  store_->setValue(Processor::systemUsage, cpuSystem_);
  store_->setValue(Processor::userUsage, cpuUser_);
  // A walk may refresh tasks_ without a task request; the number is then kept but not published.
  if (countingTasks()) store_->setValue(Processor::tasks, tasks_);
  store_->setValue(Processor::threads, threads_);
}

void ProcessorController::rebuildCores() {
  // The processors are discovered in sysfs once, and again when the kernel's
  // counters list another set of processors (one was taken offline or
  // brought online); an unreadable /proc/stat changes nothing.
  if (stat_ || !discovered_) {
    std::vector<int> online;
    if (stat_) {
      online.reserve(stat_->processors.size());
      for (const auto& processor : stat_->processors) online.push_back(processor.number);
    }
    // Going from processors 0, 1, 2, 3 to 0, 1, 3 triggers a new discovery. If the first one ran
    // without counters, onlineNumbers_ is empty, so the first readable list triggers another.
    if (!discovered_ || (stat_ && online != onlineNumbers_)) {
      // coreNumbers_ must come from the same discovery as the facts: updateCoreUsage uses entry i
      // as the kernel's number of core i.
      discovered_ = discoverProcessors(registry_, System::isAppleSilicon(root_), &coreNumbers_);
      onlineNumbers_ = std::move(online);
      numberOfCpus_ = onlineProcessors();
      systemInfo_.cpuCount = static_cast<int>(numberOfCpus_);
    }
  }
  // New records every update, with the discovered facts.
  cores_.clear();
  cores_.reserve(discovered_->size());
  for (const auto& facts : *discovered_) {
    // A copy, so that writing usage later does not touch the discovered facts or the records
    // handed out before.
    auto core = std::make_shared<ProcessorCore>(*facts);
    core->id = Baselith::newUUID();
    cores_.push_back(std::move(core));
  }
}

void ProcessorController::updateCoreUsage() {
  if (!stat_) return;  // the previous counters stay for the next update
  std::map<int, HostInfo> current;
  for (const auto& processor : stat_->processors) current[processor.number] = hostInfo(processor.ticks);
  // A negative processor count is raised to 0 before the cast, which would otherwise turn it into
  // a huge unsigned number.
  std::size_t measured =
      std::min<std::size_t>(cores_.size(), static_cast<std::size_t>(std::max<std::int64_t>(numberOfCpus_, 0)));
  for (std::size_t i = 0; i < measured; ++i) {
    auto it = current.find(coreNumbers_[i]);
    if (it == current.end()) continue;  // offline: no counters
    const HostInfo& now = it->second;
    HostInfo before;
    if (previousCoreTicks_) {
      auto previous = previousCoreTicks_->find(it->first);
      if (previous != previousCoreTicks_->end()) before = previous->second;
    }
    double inUse = static_cast<double>(growth(now.user, before.user) + growth(now.system, before.system) +
                                       growth(now.nice, before.nice));
    // A fraction, not a percentage: 25 busy ticks and 75 idle ones give 0.25. Nice time counts as
    // busy here.
    double total = inUse + static_cast<double>(growth(now.idle, before.idle));
    // No tick at all (a processor that slept through the interval) is no load.
    float load = total > 0 ? static_cast<float>(inUse / total) : 0.0f;
    cores_[i]->usage = platform::Number::fromFloat(load);
  }
  // The whole map is replaced, so a processor missing from this reading has no baseline when it
  // returns.
  previousCoreTicks_ = std::move(current);
}

std::optional<ProcessTree> ProcessorController::buildProcessTree() {
  ProcessTree tree;
  std::vector<SDProcessRef> list;
  const double ticks = static_cast<double>(platform::kernel::ProcessTableReader::ticksPerSecond());
  const std::uint64_t pageSize = static_cast<std::uint64_t>(platform::kernel::ProcessTableReader::pageSize());
  std::optional<std::size_t> listed = processReader_.forEach([&](const platform::kernel::ProcessStat& stat) {
    if (stat.isZombie()) return;
    if (stat.name.empty()) return;
    // Shown as it is: no control characters, nothing that reorders it. A
    // name of nothing else still lists its process.
    std::string name = platform::toDisplayableText(stat.name);
    if (name.empty()) name = "\xEF\xBF\xBD";
    auto process = std::make_shared<SDProcess>(stat.pid, stat.ppid);
    // Ticks become seconds: 250 ticks at 100 per second are 2.5.
    process->cpu->time = static_cast<double>(stat.userTicks + stat.systemTicks) / ticks;
    process->memory->totalBytes = stat.residentPages * pageSize;
    process->name = std::move(name);
    // The tree takes its copy of the pointer before the list takes the original by move.
    tree.processes[stat.pid] = process;
    list.push_back(std::move(process));
  });
  if (!listed) list.clear();
  // The list is published before usage is known; updateProcessUsage fills it into the same shared
  // records. A failed walk publishes an empty list.
  queue_.sync([&] { processes_ = std::move(list); });
  if (!listed) return std::nullopt;
  listedThisUpdate_ = listed;
  return tree;
}

void ProcessorController::updateProcessUsage() {
  if (!samplingProcesses()) return;
  auto newTree = buildProcessTree();
  // After a failed walk the old tree and its time stay, as the baseline for the next successful
  // one.
  if (!newTree) return;
  float divisor = normalize_ ? static_cast<float>(numberOfCpus_) : 1.0f;
  // Guards the division below against a processor count of 0.
  if (divisor <= 0) divisor = 1.0f;
  if (oldProcessTree_) {
    // Measured from the sample of the previous tree, which is older than the
    // previous update when a walk failed in between.
    double elapsed = sampleTime_ - oldProcessTreeTime_;
    for (auto& [pid, process] : newTree->processes) {
      auto old = oldProcessTree_->processes.find(pid);
      // A process not in the previous tree keeps usage 0 for this sample.
      if (old == oldProcessTree_->processes.end()) continue;
      if (systemInfo_.cpuCount <= 0 || !(elapsed > 0)) continue;
      double before = old->second->cpu->time;
      if (!(before >= 0)) continue;
      // A process that took over the identifier of an ended one may have
      // used less time than it: no share for this sample.
      if (before > process->cpu->time) continue;
      // 1.5 seconds of processor time within 2 seconds are 75 percent, or 18.75 when normalized
      // over 4 processors. Several busy threads can exceed 100 without normalizing.
      float percent = static_cast<float>((process->cpu->time - before) / elapsed * 100);
      process->cpu->usage = percent / divisor;
    }
  }
  oldProcessTree_ = std::move(newTree);
  // Tree and time must change together, or the next elapsed time would not match the processor
  // times it divides.
  oldProcessTreeTime_ = sampleTime_;
}

}  // namespace Sondex
