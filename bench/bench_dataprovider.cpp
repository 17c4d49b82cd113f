// One refresh of a provider container with 3 providers publishing 100
// identifiers in all, and single data-store lookups.

#include <benchmark/benchmark.h>

#include "Baselith/DataProvider/DataProviderContainer.h"
#include "Baselith/DataProvider/NumberIdentifier.h"
#include "Baselith/DataProvider/StringIdentifier.h"
#include "Baselith/Foundation/DiskUtilities.h"

namespace {

using namespace Baselith;

// Publishes `count` identifiers and sets every one of them on each update,
// as the monitoring providers do: numbers, and rates as text with the number.
class SyntheticProvider : public IDataProvider {
 public:
  // Fills keys_ before calling setup(), which walks them: prefix "M_" with count 33 gives M_0 to
  // M_32.
  SyntheticProvider(std::string prefix, int count) : prefix_(std::move(prefix)) {
    for (int i = 0; i < count; ++i) keys_.push_back(prefix_ + std::to_string(i));
    setup();
  }
  IDataStore& store() const override { return store_; }
  void setup() override {
    for (size_t i = 0; i < keys_.size(); ++i) {
      // Odd indexes become text, even ones numbers. update() splits by the same test, so each
      // value goes to an identifier of the matching kind; change both together.
      if (i % 2) {
        store_.add(std::make_shared<StringIdentifier>(keys_[i], keys_[i], std::string()));
      } else {
        store_.add(NumberIdentifier::make(keys_[i], {.category = IdentifierCategory::size}));
      }
    }
  }
  void update(double elapsed) override {
    tick_ += 1;
    for (size_t i = 0; i < keys_.size(); ++i) {
      // tick_ grows with each update, so no key gets the same value twice running: key 1 gets
      // 1001, then 2001.
      const std::uint64_t bytes = tick_ * 1000 + i;
      if (i % 2) {
        // The fraction is cut off: 1001 bytes over an elapsed 2.0 give 500. The store gets this
        // rate both as text and as a raw number.
        const auto rate = static_cast<std::uint64_t>(static_cast<double>(bytes) / elapsed);
        store_.setStringWithRawValue(keys_[i], DiskUtilities::speedString(rate, false),
                                     platform::Number::fromUInt64(rate));
      } else {
        store_.setValue(keys_[i], bytes);
      }
    }
  }

 private:
  std::string prefix_;
  std::vector<std::string> keys_;
  std::uint64_t tick_ = 0;
  // Mutable because store() is const yet hands out a reference that can be changed.
  mutable DataStore store_;
};

void BM_ContainerRefresh3Providers100Identifiers(benchmark::State& state) {
  DataProviderContainer container(std::nullopt);  // refreshed by hand: no timer
  container.add(std::make_shared<SyntheticProvider>("N_", 34));
  container.add(std::make_shared<SyntheticProvider>("CPU_", 33));
  container.add(std::make_shared<SyntheticProvider>("M_", 33));
  // One refresh before the loop keeps first-time work out of the measurement.
  container.refresh();
  for (auto _ : state) {
    container.refresh();
    // M_32 is the last key of the provider added last.
    benchmark::DoNotOptimize(container.store().rawValue("M_32"));  // waits for the merges
  }
}
BENCHMARK(BM_ContainerRefresh3Providers100Identifiers);

void BM_DataStoreLookup(benchmark::State& state) {
  DataStore store;
  for (int i = 0; i < 100; ++i) store.add(NumberIdentifier::make("KEY_" + std::to_string(i)));
  // Built once outside the loop, so that making the string is not timed with the lookup.
  const std::string key = "KEY_42";
  for (auto _ : state) benchmark::DoNotOptimize(store.identifier(key));
}
BENCHMARK(BM_DataStoreLookup);

void BM_DataStoreStringValue(benchmark::State& state) {
  DataStore store;
  for (int i = 0; i < 100; ++i) store.add(NumberIdentifier::make("KEY_" + std::to_string(i)));
  // Gives the key a number, so the timed call has a value to return as text.
  store.setValue("KEY_42", std::uint64_t{123456});
  const std::string key = "KEY_42";
  for (auto _ : state) benchmark::DoNotOptimize(store.stringValue(key));
}
BENCHMARK(BM_DataStoreStringValue);

}  // namespace

BENCHMARK_MAIN();
