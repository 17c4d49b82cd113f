/*
 * Builds the accessors for the notification names with one macro, which pairs each function with
 * its text.
 */
#include "Auxilo/Shared/HelperNotifications.h"

namespace Auxilo {

// The static is built on the first call, so a name is ready even when another static initializer
// asks for it, and the returned reference stays valid.
#define AUXILO_NAME(function, text)                    \
  const std::string& HelperNotifications::function() { \
    static const std::string name(text);               \
    return name;                                       \
  }

AUXILO_NAME(terminateHelper, "TerminateHelper")
AUXILO_NAME(helperStarted, "HelperStarted")
AUXILO_NAME(helperStopped, "HelperStopped")
AUXILO_NAME(requestSensors, "RequestSensors")
AUXILO_NAME(requestFans, "RequestFans")
AUXILO_NAME(requestTraffic, "RequestTraffic")
AUXILO_NAME(requestBatteries, "RequestBatteries")
AUXILO_NAME(responseSensors, "ResponseSensors")
AUXILO_NAME(responseFans, "ResponseFans")
AUXILO_NAME(responseTraffic, "ResponseTraffic")
AUXILO_NAME(responseBatteries, "ResponseBatteries")

#undef AUXILO_NAME

}  // namespace Auxilo
