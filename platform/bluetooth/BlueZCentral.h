#pragma once
// The central over BlueZ (org.bluez on the system bus, through QtDBus):
// adapters, devices, their batteries and GATT services come from BlueZ's
// object tree, listed once and then kept from InterfacesAdded,
// InterfacesRemoved and PropertiesChanged (re-listed when org.bluez comes
// back). Needs the Qt event loop of the main thread.
//
// State: unknown while org.bluez is not on the bus (it is never started for
// us), unsupported without an adapter, powered on or off by the first
// adapter's "Powered".
//
// Mapping:
// - A peripheral is a Device1; its identifier is its "Address", its name
//   its "Name". Connected peripherals are those with "Connected" whose
//   "UUIDs" name one of the asked services (or that carry Battery1, for the
//   Battery service).
// - Services and characteristics are the GattService1 and
//   GattCharacteristic1 objects below the device, reported once BlueZ has
//   resolved them ("ServicesResolved"); reads call ReadValue. Where BlueZ
//   keeps the Battery service to itself (HID devices) and shows Battery1
//   instead, the peripheral offers a Battery service with one Battery Level
//   characteristic whose value is Battery1's "Percentage".
// - Connections follow CentralManager's rule: Device1.Connect is called only
//   for a device that is not linked, and Device1.Disconnect only for a link
//   that this central made.
// - While a scan runs (Adapter1.StartDiscovery), devices that appear or whose
//   RSSI or manufacturer data change are reported as advertisements; BlueZ
//   does not tell whether an advertisement was connectable, so every one
//   counts as connectable.

#include <memory>
#include <string>

#include "platform/bluetooth/Central.h"

namespace platform::bluetooth {

// On the system bus, or on the bus at `busAddress` when one is given.
std::shared_ptr<CentralManager> makeBlueZCentral(const std::string& busAddress = "");

}  // namespace platform::bluetooth
