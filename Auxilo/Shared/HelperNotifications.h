#pragma once
// The names of the notifications between the application and the helper
// program (distributed notifications on the session bus, posted without an
// object, observed by name whatever the object).
//
//   RequestTraffic   application -> helper: write "traffic" into the shared
//                    store, then post ResponseTraffic
//   ResponseTraffic  helper -> application: the list under "traffic" is written
//   TerminateHelper  application -> helper: quit
//   HelperStarted    helper: it has started (and owns its bus name)
//   HelperStopped    helper: it stops
// The sensor, fan and battery pairs belong to the shared vocabulary; this
// system neither posts nor answers them.

#include <string>

namespace Auxilo {

class HelperNotifications {
 public:
  HelperNotifications() = delete;
  static const std::string& terminateHelper();
  static const std::string& helperStarted();
  static const std::string& helperStopped();
  static const std::string& requestSensors();
  static const std::string& requestFans();
  static const std::string& requestTraffic();
  static const std::string& requestBatteries();
  static const std::string& responseSensors();
  static const std::string& responseFans();
  static const std::string& responseTraffic();
  static const std::string& responseBatteries();
};

}  // namespace Auxilo
