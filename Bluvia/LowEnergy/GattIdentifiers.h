#pragma once
// The GATT services and characteristics the low-energy finder works with,
// by their 16-bit assigned numbers. Each is made the first time it is used
// (thread-safe) and kept for the life of the process.

#include "platform/bluetooth/Uuid.h"

namespace Bluvia {

const platform::bluetooth::Uuid& batteryServiceUUID();            // "180F" Battery service
const platform::bluetooth::Uuid& deviceInformationServiceUUID();  // "180A" Device Information service
const platform::bluetooth::Uuid& batteryLevelUUID();              // "2A19" Battery Level
const platform::bluetooth::Uuid& modelNumberUUID();               // "2A24" Model Number String
const platform::bluetooth::Uuid& serialNumberUUID();              // "2A25" Serial Number String
const platform::bluetooth::Uuid& firmwareRevisionUUID();          // "2A26" Firmware Revision String
const platform::bluetooth::Uuid& hardwareRevisionUUID();          // "2A27" Hardware Revision String
const platform::bluetooth::Uuid& softwareRevisionUUID();          // "2A28" Software Revision String
const platform::bluetooth::Uuid& manufacturerNameUUID();          // "2A29" Manufacturer Name String

}  // namespace Bluvia
