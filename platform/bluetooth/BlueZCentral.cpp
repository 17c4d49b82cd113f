/*
 * Presents BlueZ, reached over D-Bus, as a central manager with peripherals, services and
 * characteristics. The central keeps a mirror of BlueZ's objects in objects_, filled by one
 * GetManagedObjects call and then kept current by signals; nearly every question is answered from
 * that mirror, not from the bus. Clients ask through the abstract interfaces and get their answers
 * through delegates, from the event loop. A peripheral only holds state and hands its requests to
 * the central, which also writes that state. Devices whose charge BlueZ gives through Battery1 get
 * a made-up battery service, so that clients read it like any other.
 */
#include "platform/bluetooth/BlueZCentral.h"

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusServiceWatcher>
#include <QDBusVariant>
#include <QObject>
#include <QStringList>
#include <atomic>
#include <map>

#include "platform/core/Log.h"

using InterfaceMap = QMap<QString, QVariantMap>;
using ManagedObjects = QMap<QDBusObjectPath, InterfaceMap>;
// Qt needs both nested map types declared here and registered in start() before it can decode the
// GetManagedObjects answer.
Q_DECLARE_METATYPE(InterfaceMap)
Q_DECLARE_METATYPE(ManagedObjects)

namespace platform::bluetooth {

namespace {

const QString service = QStringLiteral("org.bluez");
const QString objectManager = QStringLiteral("org.freedesktop.DBus.ObjectManager");
const QString propertiesInterface = QStringLiteral("org.freedesktop.DBus.Properties");
const QString adapterInterface = QStringLiteral("org.bluez.Adapter1");
const QString deviceInterface = QStringLiteral("org.bluez.Device1");
const QString batteryInterface = QStringLiteral("org.bluez.Battery1");
const QString gattServiceInterface = QStringLiteral("org.bluez.GattService1");
const QString gattCharacteristicInterface = QStringLiteral("org.bluez.GattCharacteristic1");

// Built at the first call, so it does not depend on the order in which static objects are
// initialised.
const Uuid& batteryService() {
  static const Uuid uuid = Uuid::fromShort(0x180F);
  return uuid;
}
const Uuid& batteryLevel() {
  static const Uuid uuid = Uuid::fromShort(0x2A19);
  return uuid;
}

std::vector<std::uint8_t> bytesOf(const QByteArray& data) { return {data.begin(), data.end()}; }

// ManufacturerData (a{qv}) as one advertisement field: the lowest company
// identifier, little-endian, then its bytes.
QVariant manufacturerField(const QVariant& value) {
  // Anything but a still undecoded D-Bus value gives an invalid variant, which report() reads as
  // an empty field and leaves out.
  if (!value.canConvert<QDBusArgument>()) return {};
  const QDBusArgument argument = value.value<QDBusArgument>();
  QMap<quint16, QByteArray> entries;
  argument.beginMap();
  // The reads must follow the wire layout exactly: enter the map, enter an entry, key, value,
  // leave the entry.
  while (!argument.atEnd()) {
    quint16 company = 0;
    QDBusVariant data;
    argument.beginMapEntry();
    argument >> company >> data;
    argument.endMapEntry();
    entries.insert(company, data.variant().toByteArray());
  }
  argument.endMap();
  if (entries.isEmpty()) return {};
  QByteArray field;
  // QMap sorts by key, so the first entry has the lowest identifier. Identifier 0x0102 with the
  // data AA BB gives 02 01 AA BB; further entries are dropped.
  field.append(static_cast<char>(entries.firstKey() & 0xFF));
  field.append(static_cast<char>(entries.firstKey() >> 8));
  field.append(entries.first());
  return field;
}

// Properties as they arrive, with the nested kinds made plain.
QVariantMap normalized(QVariantMap properties) {
  // Every property map must pass through here before it enters objects_, because report() expects
  // a byte array and retrieveConnectedPeripherals() a string list.
  if (auto it = properties.find(QStringLiteral("ManufacturerData")); it != properties.end()) {
    it.value() = manufacturerField(it.value());
  }
  // Qt decodes a plain string array by itself, so the cast is only for a value that still arrives
  // undecoded.
  if (auto it = properties.find(QStringLiteral("UUIDs")); it != properties.end() && it->canConvert<QDBusArgument>()) {
    it.value() = qdbus_cast<QStringList>(it->value<QDBusArgument>());
  }
  return properties;
}

}  // namespace

class BlueZCentralManager;

// A characteristic known by its object path. The central writes value_, which is absent until a
// first read succeeds and keeps its last content when a later read fails.
class BlueZCharacteristic final : public Characteristic {
 public:
  BlueZCharacteristic(QString path, Uuid uuid) : path(std::move(path)), uuid_(uuid) {}
  Uuid uuid() const override { return uuid_; }
  std::optional<std::vector<std::uint8_t>> value() const override { return value_; }

  QString path;  // "<device>#battery-level" for the one made from Battery1
  std::optional<std::vector<std::uint8_t>> value_;

 private:
  Uuid uuid_;
};

// A service known by its object path. characteristics_ is absent until they were discovered; an
// empty list means that the discovery found none.
class BlueZService final : public Service {
 public:
  BlueZService(QString path, Uuid uuid) : path(std::move(path)), uuid_(uuid) {}
  Uuid uuid() const override { return uuid_; }
  std::optional<std::vector<CharacteristicRef>> characteristics() const override { return characteristics_; }

  QString path;  // "<device>#battery" for the one made from Battery1
  std::optional<std::vector<CharacteristicRef>> characteristics_;

 private:
  Uuid uuid_;
};

// The state of one device as its client sees it. The central owns its peripherals, so the way back
// is a weak pointer: this avoids a cycle, and requests made after the central has gone do nothing.
// The members are public because the central changes them.
class BlueZPeripheral final : public Peripheral, public std::enable_shared_from_this<BlueZPeripheral> {
 public:
  BlueZPeripheral(QString path, std::weak_ptr<BlueZCentralManager> central)
      : path(std::move(path)), central_(std::move(central)) {}

  std::string identifier() const override { return identifier_; }
  std::optional<std::string> name() const override { return name_; }
  PeripheralState state() const override { return state_; }
  std::optional<std::vector<ServiceRef>> services() const override { return services_; }
  void setDelegate(PeripheralDelegate* delegate) override { delegate_ = delegate; }
  void discoverServices(const std::optional<std::vector<Uuid>>& services) override;
  void discoverCharacteristics(const std::optional<std::vector<Uuid>>& characteristics,
                               const ServiceRef& service) override;
  void readValue(const CharacteristicRef& characteristic) override;

  const QString path;
  std::string identifier_;
  std::optional<std::string> name_;
  PeripheralState state_ = PeripheralState::disconnected;
  bool linkedByUs = false;     // this central called Connect for the current link
  bool connectPending = false;  // a Connect call has not answered yet
  // The outer optional tells whether a discovery waits, the inner one whether it has a filter. Set
  // on the outside and absent on the inside means that all services were asked for.
  std::optional<std::optional<std::vector<Uuid>>> pendingDiscovery;  // waits for ServicesResolved
  std::optional<std::vector<ServiceRef>> services_;
  // Not owned: whoever sets a delegate has to reset it before destroying that object.
  PeripheralDelegate* delegate_ = nullptr;

 private:
  std::weak_ptr<BlueZCentralManager> central_;
};

// Owns the mirror of BlueZ's objects and moves peripherals between their states. It must be held
// by a shared_ptr, since later() and the peripherals take weak pointers to it. The D-Bus answers
// and signals arrive through the Qt event loop.
class BlueZCentralManager final : public QObject,
                                  public CentralManager,
                                  public std::enable_shared_from_this<BlueZCentralManager> {
  Q_OBJECT

 public:
  explicit BlueZCentralManager(QDBusConnection bus) : bus_(std::move(bus)) {}
  ~BlueZCentralManager() override { bus_.disconnect(service, QString(), propertiesInterface, "PropertiesChanged", this, SLOT(onPropertiesChanged(QDBusMessage))); }

  void start();

  ManagerState state() const override { return state_; }
  void setDelegate(CentralManagerDelegate* delegate) override { delegate_ = delegate; }
  std::vector<PeripheralRef> retrieveConnectedPeripherals(const std::vector<Uuid>& services) override;
  void connect(const PeripheralRef& peripheral) override;
  void cancelPeripheralConnection(const PeripheralRef& peripheral) override;
  void scanForPeripherals() override;
  void stopScan() override;

  // For the peripherals.
  void discoverServices(BlueZPeripheral& peripheral, const std::optional<std::vector<Uuid>>& filter);
  void discoverCharacteristics(BlueZPeripheral& peripheral, const ServiceRef& service);
  void readValue(BlueZPeripheral& peripheral, const CharacteristicRef& characteristic);

 private slots:
  void onInterfacesAdded(const QDBusMessage& message);
  void onInterfacesRemoved(const QDBusMessage& message);
  void onPropertiesChanged(const QDBusMessage& message);
  void onOwnerChanged(const QString& name, const QString& oldOwner, const QString& newOwner);

 private:
  void list();
  void clear();
  void updateState();
  const QVariantMap* properties(const QString& path, const QString& interface) const;
  std::shared_ptr<BlueZPeripheral> peripheralFor(const QString& devicePath);
  void refreshIdentity(BlueZPeripheral& peripheral);
  void linkChanged(const QString& devicePath);
  void report(const QString& devicePath);  // an advertisement, while scanning
  void later(std::function<void()> fn);
  QDBusMessage call(const QString& path, const QString& interface, const QString& method) const;

  QDBusConnection bus_;
  // Object path to interface name to properties. The map is sorted, which settles what "the first
  // adapter" means: a path ending in hci0 comes before one ending in hci1.
  std::map<QString, InterfaceMap> objects_;
  // One object per device path, so a client meets the same peripheral each time until the device
  // goes away.
  std::map<QString, std::shared_ptr<BlueZPeripheral>> peripherals_;
  // Both maps let a repeated discovery return the same objects, along with the characteristics and
  // values they already hold.
  std::map<QString, std::shared_ptr<BlueZService>> servicesByPath_;
  std::map<QString, std::shared_ptr<BlueZCharacteristic>> characteristicsByPath_;
  ManagerState state_ = ManagerState::unknown;
  // False until GetManagedObjects has answered. Signals are ignored before that, since they would
  // change a mirror that the answer is about to replace.
  bool listed_ = false;
  bool scanning_ = false;
  // Remembered so that StopDiscovery goes to the adapter that was sent StartDiscovery, even if
  // another one has become the first.
  QString scanningAdapter_;
  CentralManagerDelegate* delegate_ = nullptr;
  QDBusServiceWatcher* watcher_ = nullptr;
};

// ---- peripheral ----

void BlueZPeripheral::discoverServices(const std::optional<std::vector<Uuid>>& services) {
  if (auto central = central_.lock()) central->discoverServices(*this, services);
}

// The list of wanted characteristics is not passed on, so the service's characteristics are
// reported unfiltered.
void BlueZPeripheral::discoverCharacteristics(const std::optional<std::vector<Uuid>>&, const ServiceRef& service) {
  if (auto central = central_.lock()) central->discoverCharacteristics(*this, service);
}

void BlueZPeripheral::readValue(const CharacteristicRef& characteristic) {
  if (auto central = central_.lock()) central->readValue(*this, characteristic);
}

// ---- central ----

void BlueZCentralManager::start() {
  // Type registration holds for the whole process; the exchange lets just the first central do it.
  static std::atomic<bool> registered{false};
  if (!registered.exchange(true)) {
    qDBusRegisterMetaType<InterfaceMap>();
    qDBusRegisterMetaType<ManagedObjects>();
  }
  // Without a bus the state stays unknown and the delegate hears nothing.
  if (!bus_.isConnected()) {
    platform::logWarning("bluetooth", "No system bus: {}", bus_.lastError().message().toStdString());
    return;
  }
  // Subscribing comes before list(), so that no change can fall between the listing and the first
  // signal.
  bus_.connect(service, "/", objectManager, "InterfacesAdded", this, SLOT(onInterfacesAdded(QDBusMessage)));
  bus_.connect(service, "/", objectManager, "InterfacesRemoved", this, SLOT(onInterfacesRemoved(QDBusMessage)));
  // The empty path matches every object, so one subscription serves adapters, devices and
  // batteries alike; onPropertiesChanged() sorts them by path and interface.
  bus_.connect(service, QString(), propertiesInterface, "PropertiesChanged", this,
               SLOT(onPropertiesChanged(QDBusMessage)));
  watcher_ = new QDBusServiceWatcher(service, bus_, QDBusServiceWatcher::WatchForOwnerChange, this);
  QObject::connect(watcher_, &QDBusServiceWatcher::serviceOwnerChanged, this, &BlueZCentralManager::onOwnerChanged);
  list();
}

// Runs fn from the event loop, after the current call has returned, so that a client is not called
// back in the middle of its own request. If the central has gone by then, fn is dropped; if no
// shared_ptr ever owned the central, fn would never run.
void BlueZCentralManager::later(std::function<void()> fn) {
  std::weak_ptr<BlueZCentralManager> weak = weak_from_this();
  QMetaObject::invokeMethod(
      this, [weak, fn = std::move(fn)] {
        if (weak.lock()) fn();
      },
      Qt::QueuedConnection);
}

QDBusMessage BlueZCentralManager::call(const QString& path, const QString& interface, const QString& method) const {
  auto message = QDBusMessage::createMethodCall(service, path, interface, method);
  // Keeps a question from starting BlueZ through bus activation when it is not running.
  message.setAutoStartService(false);
  return message;
}

// Asks for all of BlueZ's objects without waiting. The answer replaces the mirror as a whole,
// after which the state is worked out anew.
void BlueZCentralManager::list() {
  auto message = call("/", objectManager, "GetManagedObjects");
  auto* watcher = new QDBusPendingCallWatcher(bus_.asyncCall(message), this);
  QObject::connect(watcher, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher* w) {
    // The watcher is still emitting its signal here, so it may only be deleted later.
    w->deleteLater();
    QDBusPendingReply<ManagedObjects> reply = *w;
    if (reply.isError()) {
      // No BlueZ on the bus (yet): the state stays unknown until it comes.
      clear();
      return;
    }
    objects_.clear();
    const ManagedObjects objects = reply.value();
    for (auto it = objects.begin(); it != objects.end(); ++it) {
      InterfaceMap interfaces;
      for (auto i = it.value().begin(); i != it.value().end(); ++i) interfaces.insert(i.key(), normalized(i.value()));
      objects_[it.key().path()] = interfaces;
    }
    listed_ = true;
    for (auto& [path, peripheral] : peripherals_) {
      refreshIdentity(*peripheral);
      linkChanged(path);
    }
    updateState();
  });
}

// Forgets everything BlueZ told. With objects_ empty, linkChanged() finds no device, so connected
// peripherals are reported as disconnected and all are dropped from the map. A peripheral whose
// Connect call is still unanswered lives on in that call's callback, which settles it.
void BlueZCentralManager::clear() {
  objects_.clear();
  listed_ = false;
  scanning_ = false;
  // The loop runs over a copy because linkChanged() erases from peripherals_.
  auto peripherals = peripherals_;
  for (auto& [path, peripheral] : peripherals) linkChanged(path);
  updateState();
}

// An empty new owner means that BlueZ left the bus. Any other owner is a fresh start or a
// replacement, whose objects have to be listed anew.
void BlueZCentralManager::onOwnerChanged(const QString&, const QString&, const QString& newOwner) {
  if (newOwner.isEmpty()) {
    clear();
  } else {
    list();
  }
}

// Gives a pointer into the mirror, or null when the path or the interface is unknown. It is valid
// only until that entry changes, so it should not be kept across a delegate call or an event.
const QVariantMap* BlueZCentralManager::properties(const QString& path, const QString& interface) const {
  auto it = objects_.find(path);
  if (it == objects_.end()) return nullptr;
  auto i = it->second.find(interface);
  return i == it->second.end() ? nullptr : &i.value();
}

void BlueZCentralManager::updateState() {
  // Three steps: unknown until BlueZ was listed, unsupported when the listing has no adapter,
  // otherwise on or off by the first adapter's Powered property.
  ManagerState next = ManagerState::unknown;
  if (listed_) {
    next = ManagerState::unsupported;
    for (const auto& [path, interfaces] : objects_) {  // the first adapter decides
      if (const auto* adapter = properties(path, adapterInterface)) {
        next = adapter->value("Powered").toBool() ? ManagerState::poweredOn : ManagerState::poweredOff;
        break;
      }
    }
  }
  // The delegate hears of changes only, so this method may be called after any event that might
  // matter.
  if (next == state_) return;
  state_ = next;
  if (delegate_) delegate_->centralManagerDidUpdateState(*this);
}

std::shared_ptr<BlueZPeripheral> BlueZCentralManager::peripheralFor(const QString& devicePath) {
  auto& slot = peripherals_[devicePath];
  if (!slot) {
    slot = std::make_shared<BlueZPeripheral>(devicePath, weak_from_this());
    refreshIdentity(*slot);
  }
  return slot;
}

// Leaves the old identity in place when the device is no longer in the mirror, so a peripheral
// that has gone can still be named.
void BlueZCentralManager::refreshIdentity(BlueZPeripheral& peripheral) {
  if (const auto* device = properties(peripheral.path, deviceInterface)) {
    peripheral.identifier_ = device->value("Address").toString().toStdString();
    const QString name = device->value("Name").toString();
    peripheral.name_ = name.isEmpty() ? std::nullopt : std::optional<std::string>(name.toStdString());
  }
}

// Lists devices that are linked now, whoever linked them, and that offer at least one of the given
// services. An empty list of services therefore matches nothing.
std::vector<PeripheralRef> BlueZCentralManager::retrieveConnectedPeripherals(const std::vector<Uuid>& services) {
  std::vector<PeripheralRef> out;
  QStringList wanted;
  for (const auto& uuid : services) wanted << QString::fromStdString(uuid.canonicalString());
  const bool wantsBattery = std::find(services.begin(), services.end(), batteryService()) != services.end();
  for (const auto& [path, interfaces] : objects_) {
    const auto* device = properties(path, deviceInterface);
    if (!device || !device->value("Connected").toBool()) continue;
    // A device with Battery1 counts as offering the battery service even if its UUIDs do not name
    // it, in line with the service discoverServices() makes for it.
    bool offers = wantsBattery && interfaces.contains(batteryInterface);
    for (const QString& uuid : device->value("UUIDs").toStringList()) offers = offers || wanted.contains(uuid.toLower());
    if (offers) out.push_back(peripheralFor(path));
  }
  return out;
}

// Takes a disconnected peripheral to connecting; settle() later makes that connected or
// disconnected again and tells the delegate. In any other state the request is ignored without an
// answer.
void BlueZCentralManager::connect(const PeripheralRef& ref) {
  auto peripheral = std::dynamic_pointer_cast<BlueZPeripheral>(ref);
  if (!peripheral || peripheral->state_ != PeripheralState::disconnected) return;
  peripheral->state_ = PeripheralState::connecting;
  const auto* device = properties(peripheral->path, deviceInterface);
  auto settle = [this, peripheral](bool connected) {
    // A cancel or a lost link may have ended the attempt already and been reported. The late
    // answer must not report a second time.
    if (peripheral->state_ != PeripheralState::connecting) return;
    if (connected) {
      peripheral->state_ = PeripheralState::connected;
      if (delegate_) delegate_->centralManagerDidConnect(*this, peripheral);
    } else {
      peripheral->state_ = PeripheralState::disconnected;
      peripheral->linkedByUs = false;
      if (delegate_) delegate_->centralManagerDidFailToConnect(*this, peripheral);
    }
  };
  if (!device) {
    // Even an immediate failure is reported from the event loop, so a client can count on
    // connect() returning first.
    later([settle] { settle(false); });
    return;
  }
  if (device->value("Connected").toBool()) {
    // Already linked by the system: use the link, send nothing to the device.
    later([settle] { settle(true); });
    return;
  }
  // Set before the answer comes, so that a cancel in the meantime sends Disconnect to BlueZ.
  peripheral->linkedByUs = true;
  peripheral->connectPending = true;
  auto* watcher = new QDBusPendingCallWatcher(bus_.asyncCall(call(peripheral->path, deviceInterface, "Connect")), this);
  QObject::connect(watcher, &QDBusPendingCallWatcher::finished, this, [peripheral, settle](QDBusPendingCallWatcher* w) {
    w->deleteLater();
    // Cleared before settle(), because the delegate may call connect() again from its callback,
    // and that sets the flag anew.
    peripheral->connectPending = false;
    QDBusPendingReply<> reply = *w;
    if (reply.isError()) {
      platform::logInfo("bluetooth", "Could not connect {}: {}", peripheral->identifier_,
                        reply.error().message().toStdString());
    }
    settle(!reply.isError());
  });
}

void BlueZCentralManager::cancelPeripheralConnection(const PeripheralRef& ref) {
  auto peripheral = std::dynamic_pointer_cast<BlueZPeripheral>(ref);
  if (!peripheral || peripheral->state_ == PeripheralState::disconnected) return;
  // Read before the flag is reset below. A link made by the system stays up, and the peripheral
  // merely counts as disconnected here.
  const bool ours = peripheral->linkedByUs;
  peripheral->linkedByUs = false;
  // The state changes at once and only the report waits. When BlueZ then signals the lost link,
  // linkChanged() finds nothing left to do, so the delegate is told once.
  peripheral->state_ = PeripheralState::disconnected;
  peripheral->pendingDiscovery.reset();
  if (ours) {
    // Only a link this central made is taken down.
    bus_.asyncCall(call(peripheral->path, deviceInterface, "Disconnect"));
  }
  later([this, peripheral] {
    if (delegate_) delegate_->centralManagerDidDisconnect(*this, peripheral);
  });
}

// Brings a peripheral in line with the mirror after a link may have been lost. A new link changes
// nothing here: only connect() makes a peripheral connected, so links made by others are not
// claimed.
void BlueZCentralManager::linkChanged(const QString& devicePath) {
  auto it = peripherals_.find(devicePath);
  if (it == peripherals_.end()) return;
  // This copy keeps the peripheral alive through the delegate call and the erase at the end.
  auto peripheral = it->second;
  const auto* device = properties(devicePath, deviceInterface);
  const bool linked = device && device->value("Connected").toBool();
  if (!linked && peripheral->state_ == PeripheralState::connected) {
    peripheral->state_ = PeripheralState::disconnected;
    peripheral->linkedByUs = false;
    peripheral->pendingDiscovery.reset();
    if (delegate_) delegate_->centralManagerDidDisconnect(*this, peripheral);
  } else if (!linked && peripheral->state_ == PeripheralState::connecting && !peripheral->connectPending) {
    // Reached when connect() found a link already there and its settle(true) is still queued, but
    // the link has dropped since. The queued call then sees the state changed and does nothing.
    peripheral->state_ = PeripheralState::disconnected;
    peripheral->linkedByUs = false;
    if (delegate_) delegate_->centralManagerDidFailToConnect(*this, peripheral);
  }
  if (!device) peripherals_.erase(devicePath);  // a device that comes back is a new peripheral
}

void BlueZCentralManager::discoverServices(BlueZPeripheral& peripheral,
                                           const std::optional<std::vector<Uuid>>& filter) {
  // A peripheral that is not connected gets no answer at all, not an empty one.
  if (peripheral.state_ != PeripheralState::connected) return;
  const auto* device = properties(peripheral.path, deviceInterface);
  if (!device) return;
  if (!device->value("ServicesResolved").toBool()) {
    // Assigning an absent filter still marks a discovery as waiting, since only the inner optional
    // is empty. onPropertiesChanged() takes it up again.
    peripheral.pendingDiscovery = filter;  // reported once BlueZ has resolved them
    return;
  }
  peripheral.pendingDiscovery.reset();
  std::vector<ServiceRef> found;
  bool hasBattery = false;
  // The closing slash keeps a path ending in dev_1 from also matching the objects below dev_11.
  const QString prefix = peripheral.path + "/";
  for (const auto& [path, interfaces] : objects_) {
    if (!path.startsWith(prefix)) continue;
    const auto* gatt = properties(path, gattServiceInterface);
    if (!gatt) continue;
    auto uuid = Uuid::parse(gatt->value("UUID").toString().toStdString());
    if (!uuid) continue;
    hasBattery = hasBattery || *uuid == batteryService();
    // No filter lets every service through, while an empty filter lets none through.
    if (filter && std::find(filter->begin(), filter->end(), *uuid) == filter->end()) continue;
    auto& slot = servicesByPath_[path];
    // A path may come to stand for another service; a different UUID then gets a new object, so
    // that one already handed out does not change its meaning.
    if (!slot || slot->uuid() != *uuid) slot = std::make_shared<BlueZService>(path, *uuid);
    found.push_back(slot);
  }
  // Only needed when BlueZ shows no battery service of its own among the device's objects. The "#"
  // cannot occur in a D-Bus object path, so the made-up key never meets a real one.
  if (!hasBattery && properties(peripheral.path, batteryInterface) &&
      (!filter || std::find(filter->begin(), filter->end(), batteryService()) != filter->end())) {
    auto& slot = servicesByPath_[peripheral.path + "#battery"];
    if (!slot) slot = std::make_shared<BlueZService>(peripheral.path + "#battery", batteryService());
    found.insert(found.begin(), slot);
  }
  peripheral.services_ = std::move(found);
  // The callback holds the peripheral itself, which thus outlives its removal from the map until
  // the report is made.
  auto self = peripheral.shared_from_this();
  later([self] {
    if (self->delegate_) self->delegate_->peripheralDidDiscoverServices(self);
  });
}

void BlueZCentralManager::discoverCharacteristics(BlueZPeripheral& peripheral, const ServiceRef& ref) {
  auto service = std::dynamic_pointer_cast<BlueZService>(ref);
  // A service made by another implementation fails the cast and is ignored.
  if (!service || peripheral.state_ != PeripheralState::connected) return;
  std::vector<CharacteristicRef> found;
  if (service->path.endsWith("#battery")) {
    // Adding "-level" to a path ending in "#battery" gives the "#battery-level" ending by which
    // readValue() knows the made-up characteristic.
    auto& slot = characteristicsByPath_[service->path + "-level"];
    if (!slot) slot = std::make_shared<BlueZCharacteristic>(service->path + "-level", batteryLevel());
    found.push_back(slot);
  } else {
    const QString prefix = service->path + "/";
    for (const auto& [path, interfaces] : objects_) {
      if (!path.startsWith(prefix)) continue;
      // Descriptors lie below the same prefix, one level deeper; they lack this interface and so
      // are skipped.
      const auto* gatt = properties(path, gattCharacteristicInterface);
      if (!gatt) continue;
      auto uuid = Uuid::parse(gatt->value("UUID").toString().toStdString());
      if (!uuid) continue;
      auto& slot = characteristicsByPath_[path];
      if (!slot || slot->uuid() != *uuid) slot = std::make_shared<BlueZCharacteristic>(path, *uuid);
      found.push_back(slot);
    }
  }
  service->characteristics_ = std::move(found);
  auto self = peripheral.shared_from_this();
  later([self, service] {
    if (self->delegate_) self->delegate_->peripheralDidDiscoverCharacteristics(self, service);
  });
}

// Reads a made-up battery level from the mirror and any other value from the device through BlueZ.
// Both ways end in deliver(), so the delegate hears of each accepted request.
void BlueZCentralManager::readValue(BlueZPeripheral& peripheral, const CharacteristicRef& ref) {
  auto characteristic = std::dynamic_pointer_cast<BlueZCharacteristic>(ref);
  if (!characteristic || peripheral.state_ != PeripheralState::connected) return;
  auto self = peripheral.shared_from_this();
  auto deliver = [self, characteristic] {
    if (self->delegate_) self->delegate_->peripheralDidUpdateValue(self, characteristic);
  };
  if (characteristic->path.endsWith("#battery-level")) {
    if (const auto* battery = properties(peripheral.path, batteryInterface)) {
      // The level becomes the single byte a battery level characteristic holds: 85 percent gives
      // 0x55. If Battery1 has gone, the previous value stays.
      characteristic->value_ = std::vector<std::uint8_t>{static_cast<std::uint8_t>(battery->value("Percentage").toUInt())};
    }
    later(deliver);
    return;
  }
  auto message = call(characteristic->path, gattCharacteristicInterface, "ReadValue");
  // ReadValue requires a map of options; an empty one asks for a plain read.
  message << QVariantMap();
  auto* watcher = new QDBusPendingCallWatcher(bus_.asyncCall(message), this);
  QObject::connect(watcher, &QDBusPendingCallWatcher::finished, this,
                   [characteristic, deliver](QDBusPendingCallWatcher* w) {
                     w->deleteLater();
                     QDBusPendingReply<QByteArray> reply = *w;
                     if (reply.isError()) {
                       platform::logInfo("bluetooth", "Could not read {}: {}", characteristic->path.toStdString(),
                                         reply.error().message().toStdString());
                     } else {
                       characteristic->value_ = bytesOf(reply.value());
                     }
                     // Also called after an error, with value_ as it was before, so an update
                     // alone does not prove that the value is fresh.
                     deliver();
                   });
}

void BlueZCentralManager::scanForPeripherals() {
  // Picks the adapter in the same order as updateState(), so scanning uses the one whose power
  // state was reported. Without an adapter nothing is started and scanning_ stays false.
  for (const auto& [path, interfaces] : objects_) {
    if (interfaces.contains(adapterInterface)) {
      scanning_ = true;
      scanningAdapter_ = path;
      bus_.asyncCall(call(path, adapterInterface, "StartDiscovery"));
      return;
    }
  }
}

void BlueZCentralManager::stopScan() {
  // Makes a second stop harmless, and also one after BlueZ has gone, since clear() resets the
  // flag.
  if (!scanning_) return;
  scanning_ = false;
  bus_.asyncCall(call(scanningAdapter_, adapterInterface, "StopDiscovery"));
}

// Tells the delegate about one device while scanning, creating its peripheral if needed. It is
// driven by signals alone: a device already in the mirror is reported when its signal strength or
// manufacturer data change, not when the scan starts.
void BlueZCentralManager::report(const QString& devicePath) {
  if (!scanning_ || !delegate_) return;
  const auto* device = properties(devicePath, deviceInterface);
  if (!device) return;
  auto peripheral = peripheralFor(devicePath);
  AdvertisementData data;
  data.isConnectable = 1;
  const QByteArray field = device->value("ManufacturerData").toByteArray();
  if (!field.isEmpty()) data.manufacturerData = bytesOf(field);
  // A device without a signal strength reading is reported with 0.
  delegate_->centralManagerDidDiscover(*this, peripheral, data, device->value("RSSI").toInt());
}

void BlueZCentralManager::onInterfacesAdded(const QDBusMessage& message) {
  const auto arguments = message.arguments();
  if (arguments.size() != 2 || !listed_) return;
  const QString path = arguments[0].value<QDBusObjectPath>().path();
  const auto added = qdbus_cast<InterfaceMap>(arguments[1].value<QDBusArgument>());
  // Merges instead of replacing, because an object can gain interfaces later, such as a battery on
  // a device already known.
  auto& interfaces = objects_[path];
  for (auto it = added.begin(); it != added.end(); ++it) interfaces.insert(it.key(), normalized(it.value()));
  if (added.contains(adapterInterface)) updateState();
  if (added.contains(deviceInterface)) {
    // A peripheral that exists gets its new address and name before the report shows it to the
    // delegate.
    if (auto it = peripherals_.find(path); it != peripherals_.end()) refreshIdentity(*it->second);
    report(path);
  }
}

void BlueZCentralManager::onInterfacesRemoved(const QDBusMessage& message) {
  const auto arguments = message.arguments();
  if (arguments.size() != 2 || !listed_) return;
  const QString path = arguments[0].value<QDBusObjectPath>().path();
  const QStringList removed = arguments[1].toStringList();
  auto it = objects_.find(path);
  if (it == objects_.end()) return;
  for (const auto& name : removed) it->second.remove(name);
  // The entry goes with its last interface. Both this and the removal above must come before the
  // calls below, which judge by what is left in the mirror.
  if (it->second.isEmpty()) objects_.erase(it);
  if (removed.contains(adapterInterface)) updateState();
  if (removed.contains(deviceInterface)) linkChanged(path);
}

void BlueZCentralManager::onPropertiesChanged(const QDBusMessage& message) {
  const auto arguments = message.arguments();
  if (arguments.size() < 2 || !listed_) return;
  const QString path = message.path();
  const QString interface = arguments[0].toString();
  auto it = objects_.find(path);
  // Changes to an object or interface not in the mirror are dropped; its full properties come with
  // InterfacesAdded or the listing.
  if (it == objects_.end()) return;
  auto found = it->second.find(interface);
  if (found == it->second.end()) return;
  const QVariantMap changed = normalized(qdbus_cast<QVariantMap>(arguments[1].value<QDBusArgument>()));
  for (auto c = changed.begin(); c != changed.end(); ++c) found.value().insert(c.key(), c.value());
  if (arguments.size() > 2) {
    // The third argument names properties that lost their value. Once removed they read as
    // defaults, so Connected counts as false and RSSI as 0.
    for (const auto& name : arguments[2].toStringList()) found.value().remove(name);
  }
  if (interface == adapterInterface) {
    updateState();
  } else if (interface == deviceInterface) {
    auto peripheral = peripherals_.find(path);
    if (peripheral != peripherals_.end()) {
      auto p = peripheral->second;
      refreshIdentity(*p);
      // The link is looked at before the waiting discovery, because linkChanged() drops that
      // discovery when the link is lost.
      if (changed.contains("Connected")) {
        if (changed.value("Connected").toBool() && p->state_ == PeripheralState::connecting && p->connectPending) {
          // the Connect answer settles it
        } else {
          linkChanged(path);
        }
      }
      if (changed.value("ServicesResolved").toBool() && p->pendingDiscovery) {
        // Has to be a copy: discoverServices() takes the filter by reference and resets
        // pendingDiscovery before using it.
        auto filter = *p->pendingDiscovery;
        discoverServices(*p, filter);
      }
    }
    if (changed.contains("RSSI") || changed.contains("ManufacturerData")) report(path);
  }
}

std::shared_ptr<CentralManager> makeBlueZCentral(const std::string& busAddress) {
  static std::atomic<int> counter{0};
  // Qt knows connections by name and would hand out an existing one again, so the counter gives
  // each private bus connection its own name, such as ostravo-bluez-0.
  QDBusConnection bus = busAddress.empty()
                            ? QDBusConnection::systemBus()
                            : QDBusConnection::connectToBus(QString::fromStdString(busAddress),
                                                            QStringLiteral("ostravo-bluez-%1").arg(counter++));
  auto central = std::make_shared<BlueZCentralManager>(bus);
  // Separate from construction because weak_from_this() works only once the shared_ptr exists.
  central->start();
  return central;
}

}  // namespace platform::bluetooth

#include "BlueZCentral.moc"
