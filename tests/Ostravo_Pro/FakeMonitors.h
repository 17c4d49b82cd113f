#pragma once
// Processor and connection monitors that read nothing, for controller tests
// that count traffic on scripted interfaces.

#include <vector>

#include "Sondex/Connections/ConnectionsController.h"
#include "Sondex/System/ProcessorController.h"

namespace testing_support {

class FakeProcessorController final : public Sondex::OwnStoreProvider<Sondex::IProcessorController> {
 public:
  void setup() override {}
  void update(double) override {
    ++updates;
    collectingAtUpdate.push_back(collect_);
  }
  bool collectProcessInformation() const override { return collect_; }
  void setCollectProcessInformation(bool collect) override { collect_ = collect; }
  Sondex::SamplingRequest requestProcesses() override { return requests.make(); }
  Sondex::SamplingRequest requestTasks() override { return taskRequests.make(); }
  const std::vector<Sondex::SDProcessRef>& processes() const override { return processes_; }
  const std::vector<Sondex::ProcessorCoreRef>& cores() const override { return cores_; }
  bool normalize() const override { return false; }
  void setNormalize(bool) override {}

  int updates = 0;
  // Whether process sampling was on at each update.
  std::vector<bool> collectingAtUpdate;

 private:
  bool collect_ = false;
  std::vector<Sondex::SDProcessRef> processes_;
  std::vector<Sondex::ProcessorCoreRef> cores_;

 public:
  // The requests handed out; held() tells how many are held now.
  Sondex::SamplingRequests requests{{}, {}};
  Sondex::SamplingRequests taskRequests{[this] { updatesAtFirstTaskRequest.push_back(updates); }, {}};
  // The number of updates made when a first task request was taken.
  std::vector<int> updatesAtFirstTaskRequest;
};

// Lists the rows a test gives it; counts the calls that asked for names.
class FakeConnectionsController final : public Sondex::IConnectionsController {
 public:
  std::uint32_t count() const override {
    ++calls;
    return static_cast<std::uint32_t>(rows.size());
  }
  std::vector<Sondex::NetworkConnection> connections(bool hosts, bool services) const override {
    if (hosts || services) ++resolvingCalls;
    ++calls;
    return rows;
  }
  std::vector<Sondex::NetworkConnection> rows;
  mutable int resolvingCalls = 0;
  mutable int calls = 0;  // every reading of the tables (rows or count)
};

}  // namespace testing_support
