#pragma once
// The history, minimum and maximum that number and string identifiers keep.

#include <cstdint>
#include <mutex>
#include <optional>
#include <vector>

#include "Baselith/DataProvider/Identifier.h"
#include "platform/core/Number.h"

namespace Baselith {

// Not synchronised: see SampledIdentifierBase.
class SampleHistory {
 public:
  static constexpr std::int64_t defaultSize = 60;

  SampleHistory() { setSize(defaultSize); }

  std::int64_t size() const { return size_; }
  // Stores the size (a negative one as 0) and refills with that many integer zeros.
  void setSize(std::int64_t size);

  const std::vector<platform::Number>& samples() const { return samples_; }
  void setSamples(std::vector<platform::Number> samples) { samples_ = std::move(samples); }

  // Drops the oldest sample when there is one, then appends the sample as a
  // 64-bit float number when it is present. An absent sample therefore makes
  // the history one shorter for good.
  void append(std::optional<double> sample);
  // append, then the minimum and maximum follow the sample.
  void record(double sample);

  const std::optional<platform::Number>& min() const { return min_; }
  const std::optional<platform::Number>& max() const { return max_; }
  void updateMin(double sample);
  void updateMax(double sample);

 private:
  std::int64_t size_ = 0;
  std::vector<platform::Number> samples_;
  std::optional<platform::Number> min_;
  std::optional<platform::Number> max_;
};

// The history side of number and string identifiers, behind one lock that
// also guards the rest of the identifier's mutable state.
class SampledIdentifierBase : public BasicIdentifier,
                              public HistoryProvider,
                              public MinValueProvider,
                              public MaxValueProvider {
 public:
  std::int64_t historySize() const override;
  void setHistorySize(std::int64_t size) override;
  std::vector<platform::Number> history() const override;
  // Replaces the samples as they are (the size stays).
  void setHistory(std::vector<platform::Number> history);
  std::optional<platform::Number> min() const override;
  std::optional<platform::Number> max() const override;
  // Lowers the minimum / raises the maximum when the sample goes beyond it.
  void updateMin(double sample);
  void updateMax(double sample);

 protected:
  using BasicIdentifier::BasicIdentifier;
  // Held while touching samples_ or the subclass's own state.
  std::mutex& mutex() const { return mutex_; }
  SampleHistory samples_;

 private:
  mutable std::mutex mutex_;
};

}  // namespace Baselith
