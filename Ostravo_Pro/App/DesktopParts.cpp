#include "Ostravo_Pro/App/DesktopParts.h"

#include "Hostara/Notifications/DistributedNotifications.h"
#include "Ostravo_Pro/Windows/FirstStartViewController.h"
#include "Ostravo_Pro/Windows/OverlayViewController.h"
#include "Vistel/Dialogs/About.h"
#include "platform/core/Log.h"

namespace Ostravo {
namespace {

constexpr const char* kCategory = "App";

void notBuiltYet(const char* what) { platform::logInfo(kCategory, "{} is not part of this build yet", what); }

}  // namespace

DesktopParts DesktopParts::standIns() {
  // Matched to the struct's fields by position, so a field added or moved there must be added or
  // moved here too.
  return {std::make_shared<MainWindowStandIn>(),        std::make_shared<OverlayWindow>(),
          std::make_shared<FirstStartDialog>(),         std::make_shared<AboutWindow>(),
          std::make_shared<HelperApplicationStandIn>(), std::make_shared<DistributedNotifications>()};
}

DesktopParts DesktopParts::completed() const {
  // A full default set is made even when nothing is missing; what isn't taken is released on
  // return.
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

void AboutWindow::show(const Baselith::InfoDictionary* info, const std::string& privacyText) {
  // A null info becomes an empty optional. Otherwise the dictionary is copied into the argument,
  // so the caller's pointer is not kept here.
  Vistel::About::show(info ? std::optional<Baselith::InfoDictionary>(*info) : std::nullopt, privacyText);
}

void DistributedNotifications::post(const std::string& name, const std::optional<std::string>& object) {
  Hostara::DistributedNotifications::post(name, object);
}

void HelperApplicationStandIn::launch() { notBuiltYet("The sensor helper application"); }

void HelperApplicationStandIn::openDownloadPage() { notBuiltYet("The sensor helper's download page"); }

}  // namespace Ostravo
