#include "launcher/Delegate/AppDelegate.h"

#include "Hostara/Apps/Apps.h"
#include "Hostara/LoginItems/AutoStartController.h"
#include "Hostara/Notifications/DistributedNotifications.h"
#include "platform/core/Log.h"
#include "platform/qt/RunningApplications.h"

namespace Launcher {

namespace {
constexpr const char* kCategory = "launcher/app";
constexpr const char* kApplicationProgram = "Ostravo";
}  // namespace

AppDelegate::AppDelegate(std::vector<std::string> arguments, std::function<void(int)> quit)
    : arguments_(std::move(arguments)), quit_(std::move(quit)) {}

AppDelegate::~AppDelegate() {
  if (observing_) Hostara::DistributedNotifications::removeObserver(this, "killme");
}

std::optional<std::filesystem::path> AppDelegate::applicationPath(const std::vector<std::string>& arguments,
                                                                  const std::filesystem::path& launcher) {
  for (std::size_t i = 0; i + 1 < arguments.size(); ++i) {
    if (arguments[i] != "--application") continue;
    std::filesystem::path given(arguments[i + 1]);
    if (given.is_absolute()) return given.lexically_normal();
    platform::logWarning(kCategory, "ignoring --application {}: not an absolute path", arguments[i + 1]);
  }
  if (launcher.empty() || !launcher.has_parent_path()) return std::nullopt;
  return launcher.parent_path() / kApplicationProgram;
}

void AppDelegate::applicationDidFinishLaunching() {
  auto application = applicationPath(arguments_, Hostara::currentProgram());
  // Ostravo is recognised by what runs: the program this launcher would
  // start, or the program of its desktop entry.
  std::vector<std::filesystem::path> known;
  if (application) known.push_back(*application);
  if (Hostara::Apps::isRunning(mainIdentifier, known)) {
    platform::logInfo(kCategory, "{} already runs; nothing to start", mainIdentifier);
    terminate();
    return;
  }
  // Listening first: a "killme" the starting application posts at once is heard.
  Hostara::DistributedNotifications::addObserverForObject(
      this, [this](const auto&) { terminate(); }, "killme", mainIdentifier);
  observing_ = true;
  // Its own identifier as a name on the session bus, so that any Ostravo
  // finds it, wherever either program lies.
  platform::RunningApplications::claimBusName(ownIdentifier);

  if (!application) {
    platform::logError(kCategory, "cannot tell where the launcher is, so there is no application to start");
    if (quit_) quit_(1);
    return;
  }
  platform::logInfo(kCategory, "starting {}", application->string());
  // A failure is logged by the workspace; the launcher waits all the same,
  // since the application may still be started by hand and say "killme".
  Hostara::Apps::open(application->string());
}

void AppDelegate::terminate() {
  if (quit_) quit_(0);
}

}  // namespace Launcher
