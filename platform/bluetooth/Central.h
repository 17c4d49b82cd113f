#pragma once
// A Bluetooth low-energy central, as a program sees it: the adapter's state,
// the peripherals it knows, connections and GATT reads. Every call and every
// delegate call happens on the main thread; results arrive later, through the
// delegates, never from inside the call that asked for them.
//
// Connections are the program's own: connecting a peripheral that the system
// is already linked to opens the program's use of that link and sends nothing
// to the device, and cancelling it ends only that use. Only a link the
// central made itself (the device was not linked when the program connected
// it) is taken down again when the program cancels it. A device the user
// connected is therefore never connected or disconnected by this program.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/bluetooth/Uuid.h"

namespace platform::bluetooth {

enum class ManagerState {
  unknown = 0,
  resetting = 1,
  unsupported = 2,
  unauthorized = 3,
  poweredOff = 4,
  poweredOn = 5
};
enum class PeripheralState { disconnected = 0, connecting = 1, connected = 2, disconnecting = 3 };

class Characteristic {
 public:
  virtual ~Characteristic() = default;
  virtual Uuid uuid() const = 0;
  // The last value read; absent before the first read.
  virtual std::optional<std::vector<std::uint8_t>> value() const = 0;
};
using CharacteristicRef = std::shared_ptr<Characteristic>;

class Service {
 public:
  virtual ~Service() = default;
  virtual Uuid uuid() const = 0;
  // Absent until discovered.
  virtual std::optional<std::vector<CharacteristicRef>> characteristics() const = 0;
};
using ServiceRef = std::shared_ptr<Service>;

class Peripheral;
using PeripheralRef = std::shared_ptr<Peripheral>;

class PeripheralDelegate {
 public:
  virtual ~PeripheralDelegate() = default;
  virtual void peripheralDidDiscoverServices(const PeripheralRef& peripheral) = 0;
  virtual void peripheralDidDiscoverCharacteristics(const PeripheralRef& peripheral, const ServiceRef& service) = 0;
  // A read finished (also when it failed: the value is then the previous one).
  virtual void peripheralDidUpdateValue(const PeripheralRef& peripheral, const CharacteristicRef& characteristic) = 0;
};

class Peripheral {
 public:
  virtual ~Peripheral() = default;
  // The device's address as the system writes it ("AA:BB:CC:DD:EE:FF").
  virtual std::string identifier() const = 0;
  // The device's own name; absent when it has none.
  virtual std::optional<std::string> name() const = 0;
  // The program's connection to the device.
  virtual PeripheralState state() const = 0;
  // Absent until discovered.
  virtual std::optional<std::vector<ServiceRef>> services() const = 0;

  // Non-owning; the delegate clears itself before it goes.
  virtual void setDelegate(PeripheralDelegate* delegate) = 0;
  // Only while connected; absent filter: every service.
  virtual void discoverServices(const std::optional<std::vector<Uuid>>& services) = 0;
  virtual void discoverCharacteristics(const std::optional<std::vector<Uuid>>& characteristics,
                                       const ServiceRef& service) = 0;
  virtual void readValue(const CharacteristicRef& characteristic) = 0;
};

// What an advertisement said: connectable (1 or 0) and the manufacturer data
// (company identifier, little-endian, then the maker's bytes).
struct AdvertisementData {
  std::optional<std::int64_t> isConnectable;
  std::optional<std::vector<std::uint8_t>> manufacturerData;
};

class CentralManager;

class CentralManagerDelegate {
 public:
  virtual ~CentralManagerDelegate() = default;
  virtual void centralManagerDidUpdateState(CentralManager& central) = 0;
  virtual void centralManagerDidConnect(CentralManager& central, const PeripheralRef& peripheral) = 0;
  virtual void centralManagerDidFailToConnect(CentralManager& central, const PeripheralRef& peripheral) = 0;
  virtual void centralManagerDidDisconnect(CentralManager& central, const PeripheralRef& peripheral) = 0;
  virtual void centralManagerDidDiscover(CentralManager& central, const PeripheralRef& peripheral,
                                         const AdvertisementData& advertisement, int rssi) = 0;
};

class CentralManager {
 public:
  virtual ~CentralManager() = default;
  virtual ManagerState state() const = 0;
  // Non-owning; the delegate clears itself before it goes.
  virtual void setDelegate(CentralManagerDelegate* delegate) = 0;
  // The peripherals the system is linked to that offer one of the services,
  // the same object for one device on every call.
  virtual std::vector<PeripheralRef> retrieveConnectedPeripherals(const std::vector<Uuid>& services) = 0;
  virtual void connect(const PeripheralRef& peripheral) = 0;
  virtual void cancelPeripheralConnection(const PeripheralRef& peripheral) = 0;
  // Advertisements are reported while a scan runs.
  virtual void scanForPeripherals() = 0;
  virtual void stopScan() = 0;
};

}  // namespace platform::bluetooth
