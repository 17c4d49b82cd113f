#pragma once
// Data providers and the small call-back interfaces around the refresh.

#include <any>
#include <cstdint>

#include "Baselith/DataProvider/DataStore.h"

namespace Baselith {

// A source of measurements with a store of its own. It creates and registers
// its identifiers when it is built (setup; the container never calls it) and
// samples its source on every refresh (update). The store is thread-safe, so
// a const provider may hand it out.
class IDataProvider : public InfoProvider {
 public:
  virtual IDataStore& store() const = 0;

  // Passed on to the store by default.
  virtual std::int64_t historySize() const { return store().historySize(); }
  virtual void setHistorySize(std::int64_t size) { store().setHistorySize(size); }

  virtual void setup() = 0;
  // elapsed: seconds since the previous refresh.
  virtual void update(double elapsed) = 0;

  // Answered by the provider's store.
  std::optional<platform::Number> rawValue(const std::string& key) const override { return store().rawValue(key); }
  std::string stringValue(const std::string& key) const override { return store().stringValue(key); }
};

// Told after every refresh of a container, with the elapsed seconds.
class DataProviderContainerDelegate {
 public:
  virtual ~DataProviderContainerDelegate() = default;
  virtual void containerDidRefresh(double elapsed) = 0;
};

// Called once after every refresh.
class Observer {
 public:
  virtual ~Observer() = default;
  virtual void update() = 0;
};

// One call with the object the event came from; the receiver looks at the
// sender's type (std::any_cast) to decide what to do.
class EventDelegate {
 public:
  virtual ~EventDelegate() = default;
  virtual void onEvent(const std::any& sender) = 0;
};

}  // namespace Baselith
