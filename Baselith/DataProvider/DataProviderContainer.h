#pragma once
// Keeps data providers in refresh order and refreshes them on one repeating
// timer on the main run loop (platform::mainRunLoop(); it keeps firing while
// a menu is open). Each refresh hands every provider the seconds elapsed
// since the end of the previous refresh (measured on the monotonic clock),
// merges the provider's store into the container's merged store, and then
// tells the delegate. Every operation runs on the main thread; destroy the
// container there too (it stops its timer).

#include <memory>
#include <optional>
#include <vector>

#include "Baselith/DataProvider/DataProvider.h"
#include "platform/core/RunLoop.h"

namespace Baselith {

class IDataProviderContainer : public InfoProvider {
 public:
  // The merged store.
  virtual IDataStore& store() const = 0;
  // Handed to every provider when written; the merged store keeps its own.
  virtual std::int64_t historySize() const = 0;
  virtual void setHistorySize(std::int64_t size) = 0;
  // Seconds between refreshes; absent means no timer. Writing restarts the
  // timer, even with the same value.
  virtual std::optional<double> interval() const = 0;
  virtual void setInterval(std::optional<double> interval) = 0;
  // Held weakly; nullptr when it has gone away or was never set.
  virtual std::shared_ptr<DataProviderContainerDelegate> delegate() const = 0;
  virtual void setDelegate(const std::shared_ptr<DataProviderContainerDelegate>& delegate) = 0;

  virtual void refresh() = 0;
  // Appends the provider (a provider added twice is refreshed twice).
  virtual void add(std::shared_ptr<IDataProvider> provider) = 0;
  // Removes every entry that is this very provider; what it merged stays.
  virtual void remove(const std::shared_ptr<IDataProvider>& provider) = 0;
  // Stops the timer, empties every provider's store and the provider list;
  // the merged store keeps its entries.
  virtual void clear() = 0;
  // Starts the timer when there is none.
  virtual void start() = 0;
};

class DataProviderContainer final : public IDataProviderContainer {
 public:
  // Starts the timer at once when the interval is present.
  explicit DataProviderContainer(std::optional<double> interval);
  ~DataProviderContainer() override;
  DataProviderContainer(const DataProviderContainer&) = delete;
  DataProviderContainer& operator=(const DataProviderContainer&) = delete;

  IDataStore& store() const override { return store_; }
  std::int64_t historySize() const override { return historySize_; }
  void setHistorySize(std::int64_t size) override;
  std::optional<double> interval() const override { return interval_; }
  void setInterval(std::optional<double> interval) override;
  std::shared_ptr<DataProviderContainerDelegate> delegate() const override { return delegate_.lock(); }
  void setDelegate(const std::shared_ptr<DataProviderContainerDelegate>& delegate) override { delegate_ = delegate; }

  void refresh() override;
  void add(std::shared_ptr<IDataProvider> provider) override;
  void remove(const std::shared_ptr<IDataProvider>& provider) override;
  void clear() override;
  void start() override;

  // Stops the timer and, with an interval, starts a new one.
  void restartTimer();

  const std::vector<std::shared_ptr<IDataProvider>>& providers() const { return providers_; }
  // The running timer, or nullptr when the container is idle.
  const std::shared_ptr<platform::Timer>& timer() const { return timer_; }
  // Wall-clock time (seconds since 1970) at the end of the last refresh or
  // the last timer start.
  double lastRefresh() const { return lastRefresh_; }

  // The merged store's raw number for the key through T's view; 0 without one.
  template <NumberValue T>
  T valueOrZero(const std::string& key) const {
    return store_.valueAs<T>(key);
  }

  std::optional<platform::Number> rawValue(const std::string& key) const override { return store_.rawValue(key); }
  std::string stringValue(const std::string& key) const override { return store_.stringValue(key); }

 private:
  void markRefreshed();
  void stopTimer();

  std::vector<std::shared_ptr<IDataProvider>> providers_;
  std::shared_ptr<platform::Timer> timer_;
  double lastRefresh_ = 0;           // wall clock
  double lastRefreshMonotonic_ = 0;  // what elapsed times are measured from
  std::optional<double> interval_;
  std::int64_t historySize_ = 60;
  mutable DataStore store_;
  std::weak_ptr<DataProviderContainerDelegate> delegate_;
};

}  // namespace Baselith
