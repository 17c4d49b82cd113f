/*
 * Defines the accessors for the GATT identifiers, each parsing its text on the first call and
 * returning the same object afterwards.
 */
#include "Bluvia/LowEnergy/GattIdentifiers.h"

namespace Bluvia {

using platform::bluetooth::Uuid;

// A new identifier needs a line in the list below and a declaration in the header.
#define BLUVIA_GATT_IDENTIFIER(function, text)       \
  const Uuid& function() {                           \
    static const Uuid uuid = Uuid::fromString(text); \
    return uuid;                                     \
  }

BLUVIA_GATT_IDENTIFIER(batteryServiceUUID, "180F")
BLUVIA_GATT_IDENTIFIER(deviceInformationServiceUUID, "180A")
BLUVIA_GATT_IDENTIFIER(batteryLevelUUID, "2A19")
BLUVIA_GATT_IDENTIFIER(modelNumberUUID, "2A24")
BLUVIA_GATT_IDENTIFIER(serialNumberUUID, "2A25")
BLUVIA_GATT_IDENTIFIER(firmwareRevisionUUID, "2A26")
BLUVIA_GATT_IDENTIFIER(hardwareRevisionUUID, "2A27")
BLUVIA_GATT_IDENTIFIER(softwareRevisionUUID, "2A28")
BLUVIA_GATT_IDENTIFIER(manufacturerNameUUID, "2A29")

#undef BLUVIA_GATT_IDENTIFIER

}  // namespace Bluvia
