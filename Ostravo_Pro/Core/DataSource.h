#pragma once
// What the widgets, the overlay and the pages read: the data store with every
// measurement by key, the current network interface, and a call after every
// refresh. The controller is the one source; a reader gets this narrow view
// of it instead of the whole controller, so it depends on the data only.
//
// Main thread only (the store itself may be read from any thread).

#include <memory>

#include "Baselith/DataProvider/DataProvider.h"
#include "Baselith/DataProvider/DataStore.h"
#include "Sondex/Network/NetworkAdapter.h"

namespace Ostravo {

class IDataSource {
 public:
  virtual ~IDataSource() = default;
  // Every measurement by key (the container's store, refreshed each tick).
  virtual const Baselith::IDataStore& store() const = 0;
  // The current interface as last reported by the network controller;
  // nullptr when there is none.
  virtual Sondex::NetworkAdapterRef adapter() const = 0;
  // Appends the observer (no check for one already there); it is called
  // after every refresh. Not owned: an observer removes itself before it
  // goes away.
  virtual void addObserver(Baselith::Observer* observer) = 0;
  // Removes every entry that is this very observer.
  virtual void removeObserver(Baselith::Observer* observer) = 0;
};

// A reader's hold on the store: it keeps the source (and so the store)
// alive as long as it is held.
using StoreRef = std::shared_ptr<const Baselith::IDataStore>;

inline StoreRef storeOf(const std::shared_ptr<IDataSource>& source) {
  return source ? StoreRef(source, &source->store()) : nullptr;
}

}  // namespace Ostravo
