/*
 * Drives a list of data providers from a repeating timer that calls refresh(). Starting a timer
 * goes through restartTimer(), which stops the old one first, so at most one is running.
 * markRefreshed() sets the point from which the next elapsed time is measured.
 */
#include "Baselith/DataProvider/DataProviderContainer.h"

#include <algorithm>
#include <cmath>

#include "platform/core/Clock.h"
#include "platform/core/Log.h"

namespace Baselith {

// Marks the time even without an interval, so that a first manual refresh() measures from
// construction and not from zero.
DataProviderContainer::DataProviderContainer(std::optional<double> interval) : interval_(interval) {
  markRefreshed();
  restartTimer();
}

// The timer's callback holds a bare this pointer and must not outlive the container.
DataProviderContainer::~DataProviderContainer() { stopTimer(); }

void DataProviderContainer::markRefreshed() {
  lastRefresh_ = platform::clock().now();
  lastRefreshMonotonic_ = platform::clock().monotonic();
}

void DataProviderContainer::setHistorySize(std::int64_t size) {
  historySize_ = size;
  for (const auto& provider : providers_) provider->setHistorySize(size);
}

void DataProviderContainer::setInterval(std::optional<double> interval) {
  interval_ = interval;
  restartTimer();
}

void DataProviderContainer::refresh() {
  // Monotonic, so a change of the system clock cannot make it jump.
  const double elapsed = platform::clock().monotonic() - lastRefreshMonotonic_;
  // Providers added or removed during the refresh count from the next one.
  const auto providers = providers_;
  for (const auto& provider : providers) {
    provider->update(elapsed);
    store_.merge(provider->store());
  }
  if (auto delegate = delegate_.lock()) delegate->containerDidRefresh(elapsed);
  // Comes last: if a refresh ends at 10.2 and the next begins at 11.0, the providers are told 0.8.
  markRefreshed();
}

void DataProviderContainer::add(std::shared_ptr<IDataProvider> provider) {
  // Null is dropped because the loops over the list dereference entries unchecked.
  if (provider) providers_.push_back(std::move(provider));
}

void DataProviderContainer::remove(const std::shared_ptr<IDataProvider>& provider) { std::erase(providers_, provider); }

void DataProviderContainer::clear() {
  stopTimer();
  for (const auto& provider : providers_) provider->store().removeAll();
  providers_.clear();
}

void DataProviderContainer::start() {
  if (!timer_) restartTimer();
}

void DataProviderContainer::stopTimer() {
  if (timer_) timer_->invalidate();
  timer_.reset();
}

void DataProviderContainer::restartTimer() {
  stopTimer();
  if (!interval_) return;
  // Written as a negated comparison so that NaN is caught too.
  if (!(*interval_ > 0) || !std::isfinite(*interval_)) {
    // A timer at such an interval would fire without pause or never.
    platform::logWarning("Baselith/data", "refresh interval {} is not a positive number; no timer", *interval_);
    return;
  }
  // Keeps idle time before the start out of the first elapsed value.
  markRefreshed();
  timer_ = platform::mainRunLoop().scheduleRepeating(*interval_, [this] { refresh(); });
}

}  // namespace Baselith
