#include "Hostara/Apps/Apps.h"

#include "platform/kernel/proc/ProcessControl.h"
#include "platform/qt/RunningApplications.h"
#include "platform/qt/Workspace.h"

namespace Hostara {

void Apps::open(const std::string& path) { platform::Workspace::openApplication(path); }

bool Apps::isRunning(const std::string& bundleIdentifier) {
  return !platform::RunningApplications().processesOf(bundleIdentifier).empty();
}

bool Apps::terminate(const std::string& bundleIdentifier) {
  auto pids = platform::RunningApplications().processesOf(bundleIdentifier);
  if (pids.empty()) return false;
  return platform::kernel::askProcessToEnd(pids.front());
}

bool Apps::isProcessRunning(const std::string& name) { return platform::RunningApplications().isProcessRunning(name); }

}  // namespace Hostara
