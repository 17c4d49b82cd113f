#pragma once
// The watcher of Bluetooth low-energy peripherals and their batteries. It
// asks the central for the peripherals the system is already linked to that
// offer the Battery or Device Information service, uses those links, reads
// the battery level and the device-information strings into one
// LowEnergyDevice per peripheral, drops peripherals that turn out to have no
// Battery service (and remembers them, so later refreshes skip them), drops
// devices not heard from for more than 5.0 seconds, and tells its delegate
// when the list or a device's values change.
//
// It never links or unlinks a device the user connected (the central only
// takes down links it made itself; see platform/bluetooth/Central.h): the
// user's mouse, keyboard or headphones keep their link whatever the finder
// does.
//
// No timer or thread of its own: the owner calls refresh() as often as it
// wants fresh values (more often than every 5 seconds to keep connected
// devices listed). Everything runs on the main thread; the delegate is held
// weakly and called synchronously, and may read devices() during the call.
// Ageing and the change throttle use the monotonic clock.
//
// Notifications (devicesDidChange): a connection handled for a known device,
// a disconnection report (also when nothing was removed), disconnect(device),
// once per device in disconnectAll(), every purge (so every refresh() ends
// with one), an advertised device added, and a stored value when more than
// 1.0 s passed since the last such notification. centralStateDidChange for
// every state report of the central.

#include <memory>
#include <set>
#include <string>
#include <vector>

#include "Bluvia/Hid/IOKitController.h"
#include "Bluvia/LowEnergy/LowEnergyDevice.h"
#include "platform/bluetooth/Central.h"

namespace Bluvia {

class LowEnergyDelegate {
 public:
  virtual ~LowEnergyDelegate() = default;
  virtual void devicesDidChange() = 0;
  virtual void centralStateDidChange(platform::bluetooth::ManagerState state) = 0;
};

class ILowEnergyFinder {
 public:
  virtual ~ILowEnergyFinder() = default;
  virtual std::shared_ptr<LowEnergyDelegate> delegate() const = 0;
  virtual void setDelegate(std::weak_ptr<LowEnergyDelegate> delegate) = 0;
  virtual bool isPoweredOn() const = 0;
  virtual const std::vector<LowEnergyDeviceRef>& devices() const = 0;
  virtual void refresh() = 0;
  virtual void retrieveConnectedDevices() = 0;
  virtual void disconnectAll() = 0;
  virtual void connect(const LowEnergyDeviceRef& device) = 0;
  virtual void disconnect(const LowEnergyDeviceRef& device) = 0;
};

class LowEnergyFinder final : public ILowEnergyFinder,
                              public platform::bluetooth::CentralManagerDelegate,
                              public platform::bluetooth::PeripheralDelegate {
 public:
  // Over BlueZ on the system bus, with the registry of the live system.
  LowEnergyFinder();
  LowEnergyFinder(std::shared_ptr<platform::bluetooth::CentralManager> manager,
                  std::shared_ptr<IIOKitController> ioKitController);
  ~LowEnergyFinder() override;
  LowEnergyFinder(const LowEnergyFinder&) = delete;
  LowEnergyFinder& operator=(const LowEnergyFinder&) = delete;

  // Devices older than this (seconds, monotonic) are dropped by the purge.
  static constexpr double staleAfter = 5.0;
  // Value changes are reported at most this often (seconds).
  static constexpr double notifyInterval = 1.0;

  std::shared_ptr<LowEnergyDelegate> delegate() const override { return delegate_.lock(); }
  void setDelegate(std::weak_ptr<LowEnergyDelegate> delegate) override { delegate_ = std::move(delegate); }
  bool isPoweredOn() const override;
  const std::vector<LowEnergyDeviceRef>& devices() const override { return devices_; }
  void setDevices(std::vector<LowEnergyDeviceRef> devices) { devices_ = std::move(devices); }
  platform::bluetooth::CentralManager& manager() { return *manager_; }
  IIOKitController& ioKitController() { return *ioKitController_; }
  const std::vector<platform::bluetooth::PeripheralRef>& connectingPeripherals() const { return connecting_; }
  const std::set<std::string>& failedDevices() const { return failed_; }
  // Wall-clock time of the last throttled notification (the creation time at first).
  double lastUpdate() const { return lastUpdate_; }

  // Retrieves, asks connected devices for fresh values, purges.
  void refresh() override;
  // A device for every newly found linked peripheral (not those known to
  // lack the Battery service), and the finder's use of its link.
  void retrieveConnectedDevices() override;
  void disconnectAll() override;
  // Unless the peripheral is being connected or failed before.
  void connect(const LowEnergyDeviceRef& device) override;
  void disconnect(const LowEnergyDeviceRef& device) override;
  void removeStaleDevices();

  // CentralManagerDelegate
  void centralManagerDidUpdateState(platform::bluetooth::CentralManager& central) override;
  void centralManagerDidConnect(platform::bluetooth::CentralManager& central,
                                const platform::bluetooth::PeripheralRef& peripheral) override;
  void centralManagerDidFailToConnect(platform::bluetooth::CentralManager& central,
                                      const platform::bluetooth::PeripheralRef& peripheral) override;
  void centralManagerDidDisconnect(platform::bluetooth::CentralManager& central,
                                   const platform::bluetooth::PeripheralRef& peripheral) override;
  void centralManagerDidDiscover(platform::bluetooth::CentralManager& central,
                                 const platform::bluetooth::PeripheralRef& peripheral,
                                 const platform::bluetooth::AdvertisementData& advertisement, int rssi) override;
  // PeripheralDelegate
  void peripheralDidDiscoverServices(const platform::bluetooth::PeripheralRef& peripheral) override;
  void peripheralDidDiscoverCharacteristics(const platform::bluetooth::PeripheralRef& peripheral,
                                            const platform::bluetooth::ServiceRef& service) override;
  void peripheralDidUpdateValue(const platform::bluetooth::PeripheralRef& peripheral,
                                const platform::bluetooth::CharacteristicRef& characteristic) override;

 private:
  void connect(const platform::bluetooth::PeripheralRef& peripheral);
  LowEnergyDeviceRef deviceOf(const platform::bluetooth::Peripheral& peripheral) const;
  bool isConnecting(const platform::bluetooth::Peripheral& peripheral) const;
  void forgetConnecting(const platform::bluetooth::Peripheral& peripheral);
  // Removes every device of the peripheral; no notification.
  void removeDevices(const platform::bluetooth::Peripheral& peripheral);
  void notify();

  std::vector<LowEnergyDeviceRef> devices_;
  std::shared_ptr<IIOKitController> ioKitController_;
  std::shared_ptr<platform::bluetooth::CentralManager> manager_;
  std::vector<platform::bluetooth::PeripheralRef> connecting_;
  std::set<std::string> failed_;
  double lastUpdate_ = 0;    // wall clock
  double lastNotified_ = 0;  // monotonic
  std::weak_ptr<LowEnergyDelegate> delegate_;
};

}  // namespace Bluvia
