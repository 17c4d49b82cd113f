#pragma once
// The part every monitoring provider shares: a data store of its own (a new
// DataStore unless replaced), its history length, and the typed reads of its
// raw numbers.

#include <cstdint>
#include <memory>
#include <string>

#include "Baselith/DataProvider/DataProvider.h"
#include "Baselith/DataProvider/DataStore.h"

namespace Sondex {

// Interface: the provider's interface, an IDataProvider.
template <class Interface>
class OwnStoreProvider : public Interface {
 public:
  Baselith::IDataStore& store() const override { return *store_; }
  void setStore(std::shared_ptr<Baselith::IDataStore> store) { store_ = std::move(store); }
  std::int64_t historySize() const override { return historySize_; }
  // Also gives the length to the store, which resizes the histories.
  void setHistorySize(std::int64_t size) override {
    historySize_ = size;
    store_->setHistorySize(size);
  }

  // The store's raw number for the key through T's view; 0 without one.
  template <Baselith::NumberValue T>
  T valueOrZero(const std::string& key) const {
    return store_->valueAs<T>(key);
  }

 protected:
  std::shared_ptr<Baselith::IDataStore> store_ = std::make_shared<Baselith::DataStore>();
  std::int64_t historySize_ = 60;
};

}  // namespace Sondex
