/*
 * Maintains a sliding window of samples plus the extremes seen so far. SampleHistory does the work
 * without locking, and SampledIdentifierBase wraps each call in its mutex, which subclasses share
 * for their own state.
 */
#include "Baselith/DataProvider/SampleHistory.h"

#include <algorithm>

namespace Baselith {

void SampleHistory::setSize(std::int64_t size) {
  size_ = std::max<std::int64_t>(size, 0);
  // These zeros only fill the window: they bypass record, so minimum and maximum are unaffected.
  samples_.assign(static_cast<size_t>(size_), platform::Number::fromInt(0));
}

void SampleHistory::append(std::optional<double> sample) {
  // Dropping before adding keeps the length constant. With size 0 the first sample is still
  // stored, and each later one replaces it.
  if (!samples_.empty()) samples_.erase(samples_.begin());
  if (sample) samples_.push_back(platform::Number::fromDouble(*sample));
}

void SampleHistory::record(double sample) {
  append(sample);
  updateMin(sample);
  updateMax(sample);
}

void SampleHistory::updateMin(double sample) {
  if (!min_ || min_->doubleValue() > sample) min_ = platform::Number::fromDouble(sample);
}

void SampleHistory::updateMax(double sample) {
  if (!max_ || max_->doubleValue() < sample) max_ = platform::Number::fromDouble(sample);
}

std::int64_t SampledIdentifierBase::historySize() const {
  std::lock_guard lock(mutex_);
  // This is the configured size; the number of samples held can differ after an absent sample or
  // setHistory.
  return samples_.size();
}

void SampledIdentifierBase::setHistorySize(std::int64_t size) {
  std::lock_guard lock(mutex_);
  samples_.setSize(size);
}

std::vector<platform::Number> SampledIdentifierBase::history() const {
  std::lock_guard lock(mutex_);
  // The copy is made before the lock is released, so callers never hold a reference into samples_.
  return samples_.samples();
}

void SampledIdentifierBase::setHistory(std::vector<platform::Number> history) {
  std::lock_guard lock(mutex_);
  samples_.setSamples(std::move(history));
}

std::optional<platform::Number> SampledIdentifierBase::min() const {
  std::lock_guard lock(mutex_);
  return samples_.min();
}

std::optional<platform::Number> SampledIdentifierBase::max() const {
  std::lock_guard lock(mutex_);
  return samples_.max();
}

void SampledIdentifierBase::updateMin(double sample) {
  std::lock_guard lock(mutex_);
  samples_.updateMin(sample);
}

void SampledIdentifierBase::updateMax(double sample) {
  std::lock_guard lock(mutex_);
  samples_.updateMax(sample);
}

}  // namespace Baselith
