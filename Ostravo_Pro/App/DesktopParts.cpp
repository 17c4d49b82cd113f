#include "Ostravo_Pro/App/DesktopParts.h"

#include "platform/core/Log.h"

namespace Ostravo {
namespace {

constexpr const char* kCategory = "App";

void notBuiltYet(const char* what) { platform::logInfo(kCategory, "{} is not part of this build yet", what); }

}  // namespace

DesktopParts DesktopParts::standIns() {
  return {std::make_shared<MainWindowStandIn>(),        std::make_shared<OverlayWindowStandIn>(),
          std::make_shared<FirstStartDialogStandIn>(),  std::make_shared<AboutWindowStandIn>(),
          std::make_shared<HelperApplicationStandIn>(), std::make_shared<DistributedNotificationsStandIn>()};
}

DesktopParts DesktopParts::completed() const {
  DesktopParts own = standIns();
  DesktopParts out = *this;
  if (!out.mainWindow) out.mainWindow = own.mainWindow;
  if (!out.overlay) out.overlay = own.overlay;
  if (!out.firstStart) out.firstStart = own.firstStart;
  if (!out.about) out.about = own.about;
  if (!out.helperApplication) out.helperApplication = own.helperApplication;
  if (!out.distributedNotifications) out.distributedNotifications = own.distributedNotifications;
  return out;
}

void MainWindowStandIn::open(const std::shared_ptr<Controller>&) { notBuiltYet("The main window"); }

void OverlayWindowStandIn::bringToFront(const std::shared_ptr<Controller>&) { notBuiltYet("The overlay window"); }

void FirstStartDialogStandIn::show(const std::shared_ptr<Controller>&) { notBuiltYet("The first-start dialog"); }

void AboutWindowStandIn::show(const Baselith::InfoDictionary*, const std::string&) { notBuiltYet("The About window"); }

void HelperApplicationStandIn::launch() { notBuiltYet("The sensor helper application"); }

void HelperApplicationStandIn::openDownloadPage() { notBuiltYet("The sensor helper's download page"); }

void DistributedNotificationsStandIn::post(const std::string& name, const std::optional<std::string>&) {
  platform::logInfo(kCategory, "Notification \"{}\" to other programs: not part of this build yet", name);
}

}  // namespace Ostravo
