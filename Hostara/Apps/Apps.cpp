/*
 * Starts, finds and ends applications by identifier, using the session bus and the process list.
 * isRunning and terminate share processesOf, which joins the caller's known programs with the one
 * found for the identifier.
 */
#include "Hostara/Apps/Apps.h"

#include <QCoreApplication>

#include "platform/kernel/proc/ProcessControl.h"
#include "platform/qt/RunningApplications.h"
#include "platform/qt/Workspace.h"

namespace Hostara {

void Apps::open(const std::string& path) { platform::Workspace::openApplication(path); }

namespace {

// The processes of this user that run the identifier's programs.
std::vector<pid_t> processesOf(const std::string& identifier, std::vector<std::filesystem::path> programs) {
  platform::RunningApplications applications;
  if (auto program = applications.programOf(identifier)) programs.push_back(*program);
  return applications.processesRunning(programs);
}

}  // namespace

bool Apps::isRunning(const std::string& bundleIdentifier, const std::vector<std::filesystem::path>& knownPrograms) {
  // An empty identifier is refused even when known programs are given.
  if (bundleIdentifier.empty()) return false;
  // The bus is asked first; a name owner there spares the search through processes.
  return platform::RunningApplications::busNameOwner(bundleIdentifier) ||
         !processesOf(bundleIdentifier, knownPrograms).empty();
}

bool Apps::terminate(const std::string& bundleIdentifier, const std::vector<std::filesystem::path>& knownPrograms) {
  if (bundleIdentifier.empty()) return false;
  auto pids = processesOf(bundleIdentifier, knownPrograms);
  if (pids.empty()) {
    auto owner = platform::RunningApplications::busNameOwner(bundleIdentifier);
    // This process may own the name itself: it is not asked to end.
    if (!owner || *owner == QCoreApplication::applicationPid()) return false;
    pids.push_back(*owner);
  }
  // One process gets the request, even when several run the application's programs.
  return platform::kernel::askProcessToEnd(pids.front());
}

std::optional<std::string> Apps::applicationOfProcess(long pid) {
  // Larger values would be cut by the cast to a 32-bit pid_t: 4294967297 would turn into process
  // 1.
  if (pid <= 0 || pid > 0x7fffffff) return std::nullopt;
  return platform::RunningApplications().applicationOf(static_cast<pid_t>(pid));
}

bool Apps::isProcessRunning(const std::string& name) { return platform::RunningApplications().isProcessRunning(name); }

}  // namespace Hostara
