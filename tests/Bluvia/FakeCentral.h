/*
 * Lets the finder run without a radio. The getters answer from public fields, which a test fills
 * beforehand or changes between two calls, while the requests only add to counters and lists.
 * Nothing here calls a delegate or moves a peripheral to another state, so after a request the
 * test itself has to set the state or the services first and then call the finder's matching
 * callback.
 */
#pragma once
// An in-process central for the finder's tests: peripherals with scripted
// services and values; connection requests and cancellations are recorded,
// and the test delivers the central's answers itself.

#include <map>
#include <string>
#include <vector>

#include "platform/bluetooth/Central.h"

namespace Bluvia::testing {

using namespace platform::bluetooth;

class FakeCharacteristic : public Characteristic {
 public:
  FakeCharacteristic(Uuid uuid, std::optional<std::vector<std::uint8_t>> value)
      : uuid_(uuid), value_(std::move(value)) {}
  Uuid uuid() const override { return uuid_; }
  std::optional<std::vector<std::uint8_t>> value() const override { return value_; }
  Uuid uuid_;
  // nullopt means that no value is there, an empty vector a value of zero bytes. The finder's
  // tests use both.
  std::optional<std::vector<std::uint8_t>> value_;
};

class FakeService : public Service {
 public:
  explicit FakeService(Uuid uuid) : uuid_(uuid) {}
  Uuid uuid() const override { return uuid_; }
  std::optional<std::vector<CharacteristicRef>> characteristics() const override { return characteristics_; }
  Uuid uuid_;
  // Starts as nullopt, which stands for "not discovered"; an empty vector is a finished discovery
  // that found none.
  std::optional<std::vector<CharacteristicRef>> characteristics_;
};

class FakePeripheral : public Peripheral {
 public:
  FakePeripheral(std::string id, std::optional<std::string> name) : id_(std::move(id)), name_(std::move(name)) {}
  std::string identifier() const override { return id_; }
  std::optional<std::string> name() const override { return name_; }
  PeripheralState state() const override { return state_; }
  std::optional<std::vector<ServiceRef>> services() const override { return services_; }
  void setDelegate(PeripheralDelegate* delegate) override { delegate_ = delegate; }
  // The filter is ignored and services_ stays as it was; only the number of requests can be
  // checked.
  void discoverServices(const std::optional<std::vector<Uuid>>&) override { ++serviceRequests; }
  void discoverCharacteristics(const std::optional<std::vector<Uuid>>&, const ServiceRef& service) override {
    characteristicRequests.push_back(service->uuid().uuidString());
  }
  void readValue(const CharacteristicRef& c) override { reads.push_back(c->uuid().uuidString()); }

  std::string id_;
  std::optional<std::string> name_;
  // Not changed by the central's connect or cancel below, so a test has to set it by hand.
  PeripheralState state_ = PeripheralState::disconnected;
  std::optional<std::vector<ServiceRef>> services_;
  PeripheralDelegate* delegate_ = nullptr;
  int serviceRequests = 0;
  std::vector<std::string> characteristicRequests;
  std::vector<std::string> reads;
};

class FakeCentral : public CentralManager {
 public:
  ManagerState state() const override { return state_; }
  void setDelegate(CentralManagerDelegate* delegate) override { delegate_ = delegate; }
  // Returns the whole list whatever services are asked for, and also peripherals whose state_ is
  // still disconnected.
  std::vector<PeripheralRef> retrieveConnectedPeripherals(const std::vector<Uuid>&) override { return linked; }
  void connect(const PeripheralRef& p) override { connects.push_back(p->identifier()); }
  void cancelPeripheralConnection(const PeripheralRef& p) override { cancels.push_back(p->identifier()); }
  void scanForPeripherals() override {}
  void stopScan() override {}

  ManagerState state_ = ManagerState::poweredOn;
  CentralManagerDelegate* delegate_ = nullptr;
  std::vector<PeripheralRef> linked;
  std::vector<std::string> connects, cancels;
};

}  // namespace Bluvia::testing
