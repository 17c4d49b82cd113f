/*
 * Keeps a list of battery peripherals by turning the central's callbacks into device objects. A
 * peripheral enters devices_ either through refresh(), which asks for those already linked, or
 * through an advertisement. Connecting starts a chain in which each callback asks for the next
 * step: services, then characteristics, then values, which land in the device that deviceOf()
 * finds. connecting_ holds the requests still open and failed_ the identifiers whose attempt
 * failed. Answers and advertisements call touch(), and the purge at the end of refresh() drops
 * devices that stayed silent too long.
 */
#include "Bluvia/LowEnergy/LowEnergyFinder.h"

#include <algorithm>

#include "Baselith/Foundation/Coding.h"
#include "Bluvia/LowEnergy/GattIdentifiers.h"
#include "Bluvia/LowEnergy/LowEnergyPersistency.h"
#include "Bluvia/Model/Manufacturers.h"
#include "Hostara/Devices/MobileDevices.h"
#include "platform/bluetooth/BlueZCentral.h"
#include "platform/core/Clock.h"
#include "platform/kernel/devices/HidDevices.h"

namespace Bluvia {

using platform::bluetooth::CentralManager;
using platform::bluetooth::CharacteristicRef;
using platform::bluetooth::ManagerState;
using platform::bluetooth::Peripheral;
using platform::bluetooth::PeripheralRef;
using platform::bluetooth::PeripheralState;
using platform::bluetooth::ServiceRef;
using platform::bluetooth::Uuid;

namespace {

std::vector<Uuid> batteryAndInformation() { return {batteryServiceUUID(), deviceInformationServiceUUID()}; }

// Gives no text at all when the bytes are not valid UTF-8, rather than a repaired or shortened
// string.
std::optional<std::string> utf8(const std::vector<std::uint8_t>& bytes) {
  std::string text(bytes.begin(), bytes.end());
  if (!Baselith::isValidUTF8(text)) return std::nullopt;
  return text;
}

bool contains(const std::vector<std::string>& list, const std::string& id) {
  return std::find(list.begin(), list.end(), id) != list.end();
}

}  // namespace

LowEnergyFinder::LowEnergyFinder()
    : LowEnergyFinder(platform::bluetooth::makeBlueZCentral(), std::make_shared<IOKitController>()) {}

LowEnergyFinder::LowEnergyFinder(std::shared_ptr<CentralManager> manager,
                                 std::shared_ptr<IIOKitController> ioKitController)
    : ioKitController_(std::move(ioKitController)), manager_(std::move(manager)) {
  lastUpdate_ = platform::clock().now();
  // The throttle counts from creation, so a value arriving within the first second does not by
  // itself cause a notification.
  lastNotified_ = platform::clock().monotonic();
  manager_->setDelegate(this);
}

LowEnergyFinder::~LowEnergyFinder() {
  // The manager and the peripherals were handed this object as their delegate, so they must let go
  // of it before it is gone. Both lists are walked because a connected peripheral has left
  // connecting_ but is still held by its device.
  manager_->setDelegate(nullptr);
  for (const auto& peripheral : connecting_) peripheral->setDelegate(nullptr);
  for (const auto& device : devices_) {
    if (device->peripheral()) device->peripheral()->setDelegate(nullptr);
  }
}

bool LowEnergyFinder::isPoweredOn() const { return manager_->state() == ManagerState::poweredOn; }

void LowEnergyFinder::notify() {
  if (auto delegate = delegate_.lock()) delegate->devicesDidChange();
}

// Matches on the device's serial, not on its peripheral's identifier, so it relies on the serial
// holding that identifier. Returns null when nothing matches.
LowEnergyDeviceRef LowEnergyFinder::deviceOf(const Peripheral& peripheral) const {
  const std::string id = peripheral.identifier();
  for (const auto& device : devices_) {
    if (platform::kernel::sameIdentifier(device->serial(), id)) return device;
  }
  return nullptr;
}

bool LowEnergyFinder::isConnecting(const Peripheral& peripheral) const {
  const std::string id = peripheral.identifier();
  return std::any_of(connecting_.begin(), connecting_.end(),
                     [&](const PeripheralRef& p) { return platform::kernel::sameIdentifier(p->identifier(), id); });
}

// Matches the very object, whereas isConnecting compares identifiers. Does nothing when the
// peripheral is not pending, so callers need not check first.
void LowEnergyFinder::forgetConnecting(const Peripheral& peripheral) {
  auto it = std::find_if(connecting_.begin(), connecting_.end(),
                         [&](const PeripheralRef& p) { return p.get() == &peripheral; });
  if (it != connecting_.end()) connecting_.erase(it);
}

void LowEnergyFinder::removeDevices(const Peripheral& peripheral) {
  const std::string id = peripheral.identifier();
  devices_.erase(std::remove_if(devices_.begin(), devices_.end(),
                                [&](const LowEnergyDeviceRef& d) {
                                  // Devices without a peripheral are left alone.
                                  return d->peripheral() &&
                                         platform::kernel::sameIdentifier(d->peripheral()->identifier(), id);
                                }),
                 devices_.end());
}

void LowEnergyFinder::refresh() {
  retrieveConnectedDevices();
  // Works on a copy, which keeps the loop valid should a callback change devices_ meanwhile.
  for (const auto& device : std::vector<LowEnergyDeviceRef>(devices_)) {
    const auto& peripheral = device->peripheral();
    if (!peripheral || peripheral->state() != PeripheralState::connected) continue;
    auto services = peripheral->services();
    if (!services) continue;
    for (const auto& service : *services) {
      if (service->uuid() == batteryServiceUUID()) {
        // Asking for the characteristics again makes peripheralDidDiscoverCharacteristics read
        // their values anew, and each answer renews the device's age. That keeps a connected
        // device from being purged.
        peripheral->discoverCharacteristics(std::nullopt, service);
      } else if (service->uuid() == deviceInformationServiceUUID() && !device->manufacturer() && !device->model()) {
        // The information strings are requested again only while manufacturer and model are both
        // missing; having either one ends the repetition.
        peripheral->discoverCharacteristics(std::nullopt, service);
      }
    }
  }
  removeStaleDevices();
}

void LowEnergyFinder::retrieveConnectedDevices() {
  const auto peripherals = manager_->retrieveConnectedPeripherals(batteryAndInformation());
  for (const auto& peripheral : peripherals) {
    // Checked on every pass, so that a radio switched off midway stops the loop.
    if (manager_->state() != ManagerState::poweredOn) break;
    if (deviceOf(*peripheral)) continue;
    // Known to lack the Battery service: skipped, not connected again.
    if (contains(LowEnergyPersistency::noBatteryServiceDevices(), peripheral->identifier())) continue;
    // The device must be listed before connecting, because centralManagerDidConnect cancels a
    // connection for which deviceOf finds no device. The overload called here does not consult
    // failed_.
    devices_.push_back(std::make_shared<LowEnergyDevice>(peripheral));
    connect(peripheral);
  }
}

void LowEnergyFinder::connect(const LowEnergyDeviceRef& device) {
  const auto& peripheral = device->peripheral();
  if (!peripheral) return;
  if (std::find(connecting_.begin(), connecting_.end(), peripheral) != connecting_.end()) return;
  // One failure blocks further attempts through this overload until disconnectAll empties failed_.
  if (failed_.count(peripheral->identifier())) return;
  connect(peripheral);
}

void LowEnergyFinder::connect(const PeripheralRef& peripheral) {
  if (isConnecting(*peripheral) || peripheral->state() != PeripheralState::disconnected) return;
  peripheral->setDelegate(this);
  // Recorded before the request goes out, so a callback that came during connect() would already
  // find the entry.
  connecting_.push_back(peripheral);
  manager_->connect(peripheral);
}

void LowEnergyFinder::disconnect(const LowEnergyDeviceRef& device) {
  // A copy of the reference, not a reference into the device: it keeps the peripheral usable while
  // the calls below drop it from connecting_ and devices_.
  const auto peripheral = device->peripheral();
  if (!peripheral) return;
  manager_->cancelPeripheralConnection(peripheral);
  forgetConnecting(*peripheral);
  removeDevices(*peripheral);
  notify();
}

void LowEnergyFinder::disconnectAll() {
  // The copy is required, since removeDevices erases from devices_ inside the loop.
  for (const auto& device : std::vector<LowEnergyDeviceRef>(devices_)) {
    const auto peripheral = device->peripheral();
    if (!peripheral) continue;
    manager_->cancelPeripheralConnection(peripheral);
    removeDevices(*peripheral);
    notify();
  }
  for (const auto& peripheral : connecting_) manager_->cancelPeripheralConnection(peripheral);
  connecting_.clear();
  // Peripherals that failed earlier may be tried again from here on.
  failed_.clear();
  devices_.clear();
}

void LowEnergyFinder::removeStaleDevices() {
  const double now = platform::clock().monotonic();
  std::vector<LowEnergyDeviceRef> kept;
  for (const auto& device : devices_) {
    // The limit itself still counts as fresh: a device last seen at 10.0 is kept at 15.0 and
    // dropped at 15.1.
    if (now - device->lastSeen() > staleAfter) {
      // A device dropped while its connection was pending leaves nothing
      // behind: the request is withdrawn so the peripheral can be listed again.
      if (const auto& peripheral = device->peripheral(); peripheral && isConnecting(*peripheral)) {
        manager_->cancelPeripheralConnection(peripheral);
        forgetConnecting(*peripheral);
      }
    } else {
      kept.push_back(device);
    }
  }
  devices_ = std::move(kept);
  notify();
}

void LowEnergyFinder::centralManagerDidUpdateState(CentralManager& central) {
  if (auto delegate = delegate_.lock()) delegate->centralStateDidChange(central.state());
}

void LowEnergyFinder::centralManagerDidConnect(CentralManager&, const PeripheralRef& peripheral) {
  auto device = deviceOf(*peripheral);
  if (!device) {
    // Nobody wants this connection any more (its device was dropped meanwhile).
    forgetConnecting(*peripheral);
    manager_->cancelPeripheralConnection(peripheral);
    return;
  }
  device->touch();
  // Keeps the serial equal to the identifier that deviceOf searches for, so later callbacks still
  // find this device.
  device->setSerial(peripheral->identifier());
  device->setIsConnected(true);
  device->setIsDiscovered(false);
  // Without a registry entry the mouse and keyboard flags stay as they were.
  if (auto properties = ioKitController_->lookupDeviceProperties(peripheral->identifier())) {
    device->setIsMouse(properties->isMouse());
    device->setIsKeyboard(properties->isKeyboard());
  }
  forgetConnecting(*peripheral);
  // Starts the chain that ends in peripheralDidUpdateValue. Only these two services are asked for.
  peripheral->discoverServices(batteryAndInformation());
  notify();
}

// The device itself stays listed after a failure and leaves with the purge, unless an
// advertisement renews its age.
void LowEnergyFinder::centralManagerDidFailToConnect(CentralManager&, const PeripheralRef& peripheral) {
  forgetConnecting(*peripheral);
  failed_.insert(peripheral->identifier());
}

void LowEnergyFinder::centralManagerDidDisconnect(CentralManager&, const PeripheralRef& peripheral) {
  const std::string id = peripheral->identifier();
  auto it = std::find_if(devices_.begin(), devices_.end(), [&](const LowEnergyDeviceRef& d) {
    return platform::kernel::sameIdentifier(d->serial(), id);
  });
  // Erases the first match by serial only, while removeDevices erases all matches by the
  // peripheral's identifier.
  if (it != devices_.end()) devices_.erase(it);
  notify();
}

void LowEnergyFinder::centralManagerDidDiscover(CentralManager&, const PeripheralRef& peripheral,
                                                const platform::bluetooth::AdvertisementData& advertisement, int) {
  // For a listed device an advertisement is merely a sign of life; its name and manufacturer data
  // are not read again.
  if (auto device = deviceOf(*peripheral)) {
    device->touch();
    return;
  }
  if (contains(LowEnergyPersistency::noBatteryServiceDevices(), peripheral->identifier())) return;
  if (peripheral->state() != PeripheralState::disconnected) return;
  // A missing connectable flag is treated like a negative one.
  if (!advertisement.isConnectable || *advertisement.isConnectable != 1) return;
  auto device = std::make_shared<LowEnergyDevice>(peripheral);
  device->setIsConnected(false);
  device->setIsDiscovered(true);
  if (const auto& data = advertisement.manufacturerData; data && data->size() >= 2) {
    // The low byte comes first: bytes 0x34 0x12 give 52 + 256 * 18 = 4660, which is 0x1234. The
    // largest result is 65535, so the cast loses nothing.
    const std::uint16_t company = static_cast<std::uint16_t>((*data)[0] + 256 * (*data)[1]);
    const auto& names = Manufacturers::names();
    if (auto name = names.find(company); name != names.end()) device->setManufacturer(name->second);
  }
  device->setName(peripheral->name().value_or(""));
  // With neither a name nor a manufacturer there is nothing to show, so the device is discarded; a
  // later advertisement is judged afresh.
  if (device->name().empty() && (!device->manufacturer() || device->manufacturer()->empty())) return;
  devices_.push_back(device);
  // Comes after the push for the same reason as in retrieveConnectedDevices, but goes through the
  // overload that respects failed_.
  if (LowEnergyPersistency::isMonitored(peripheral->identifier())) connect(device);
  notify();
}

void LowEnergyFinder::peripheralDidDiscoverServices(const PeripheralRef& peripheral) {
  if (auto device = deviceOf(*peripheral)) device->touch();
  auto services = peripheral->services();
  // Absent services give no verdict. An empty list does: it has no Battery service, so the
  // peripheral is remembered as lacking one.
  if (!services) return;
  const bool hasBattery = std::any_of(services->begin(), services->end(),
                                      [](const ServiceRef& s) { return s->uuid() == batteryServiceUUID(); });
  if (hasBattery) {
    for (const auto& service : *services) peripheral->discoverCharacteristics(std::nullopt, service);
    return;
  }
  // The identifier is stored before the link is given up, so the next retrieval or advertisement
  // already skips this peripheral.
  LowEnergyPersistency::addNoBatteryServiceDevice(peripheral->identifier());
  manager_->cancelPeripheralConnection(peripheral);
  removeDevices(*peripheral);
}

void LowEnergyFinder::peripheralDidDiscoverCharacteristics(const PeripheralRef& peripheral, const ServiceRef& service) {
  auto characteristics = service->characteristics();
  if (!characteristics) return;
  // Reads without looking at the identifiers; peripheralDidUpdateValue picks out the values it
  // knows.
  for (const auto& characteristic : *characteristics) peripheral->readValue(characteristic);
}

void LowEnergyFinder::peripheralDidUpdateValue(const PeripheralRef& peripheral,
                                               const CharacteristicRef& characteristic) {
  auto value = characteristic->value();
  if (!value) return;
  auto device = deviceOf(*peripheral);
  if (!device) return;
  device->touch();
  const Uuid uuid = characteristic->uuid();
  // The level is capped at 100: a byte of 87 is stored as 87, a byte of 255 as 100.
  if (uuid == batteryLevelUUID()) {
    // An empty value says nothing: the level stays as it was.
    if (!value->empty()) device->setBatteryLevel(std::min<std::uint8_t>((*value)[0], 100));
  } else if (uuid == modelNumberUUID()) {
    if (auto text = utf8(*value)) {
      // A model number found in the table is replaced by its readable name and kept as the
      // internal name. An unknown one serves as both name and model. Text that is not valid UTF-8
      // changes neither.
      if (auto mobile = Hostara::MobileDevices::device(*text)) {
        device->setInternalName(*text);
        device->setName(mobile->name());
        device->setModel(mobile->name());
      } else {
        device->setName(*text);
        device->setModel(*text);
      }
    }
  } else if (uuid == hardwareRevisionUUID()) {
    // Unlike the model number, an unreadable string is passed on as absent, here and in the
    // branches below.
    device->setHardwareRevision(utf8(*value));
  } else if (uuid == firmwareRevisionUUID()) {
    device->setFirmwareRevision(utf8(*value));
  } else if (uuid == manufacturerNameUUID()) {
    device->setManufacturer(utf8(*value));
  } else if (uuid == serialNumberUUID()) {
    device->setSerialNumber(utf8(*value));
  } else if (uuid == softwareRevisionUUID()) {
    device->setSoftwareRevision(utf8(*value));
  }
  // With the last throttled notification at 20.0, a value at 20.8 is stored silently and one at
  // 21.1 notifies. Other calls of notify() do not move lastNotified_, so they do not delay this
  // one.
  if (platform::clock().monotonic() - lastNotified_ > notifyInterval) {
    notify();
    lastUpdate_ = platform::clock().now();
    lastNotified_ = platform::clock().monotonic();
  }
}

}  // namespace Bluvia
