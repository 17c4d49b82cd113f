#pragma once
// A processor controller that lists the processes a test gives it, for the
// processes page and its benchmark.

#include <memory>
#include <string>
#include <vector>

#include "Sondex/System/ProcessorController.h"

namespace testing_support {

class ListedProcesses final : public Sondex::OwnStoreProvider<Sondex::IProcessorController> {
 public:
  // Processes named "process-<i>" with pids first, first + 1, ...
  static std::shared_ptr<ListedProcesses> numbered(std::size_t count, std::int32_t first = 1000) {
    auto listed = std::make_shared<ListedProcesses>();
    for (std::size_t i = 0; i < count; ++i)
      listed->add(first + static_cast<std::int32_t>(i), "process-" + std::to_string(i));
    return listed;
  }
  void add(std::int32_t pid, std::string name) {
    auto p = std::make_shared<Sondex::SDProcess>(pid, 1);
    p->name = std::move(name);
    list.push_back(std::move(p));
  }

  void setup() override {}
  void update(double) override {}
  bool collectProcessInformation() const override { return true; }
  void setCollectProcessInformation(bool) override {}
  Sondex::SamplingRequest requestProcesses() override { return requests.make(); }
  Sondex::SamplingRequest requestTasks() override { return taskRequests.make(); }
  const std::vector<Sondex::SDProcessRef>& processes() const override { return list; }
  const std::vector<Sondex::ProcessorCoreRef>& cores() const override { return cores_; }
  bool normalize() const override { return false; }
  void setNormalize(bool) override {}

  std::vector<Sondex::SDProcessRef> list;
  // The requests handed out; held() tells how many are held now.
  Sondex::SamplingRequests requests{{}, {}};
  Sondex::SamplingRequests taskRequests{{}, {}};

 private:
  std::vector<Sondex::ProcessorCoreRef> cores_;
};

}  // namespace testing_support
