#include "Ostravo_Pro/App/AppServices.h"

#include "Hostara/Notifications/DistributedNotifications.h"
#include "Ostravo_Pro/Windows/AboutWindow.h"
#include "Ostravo_Pro/Windows/FirstStartViewController.h"
#include "Ostravo_Pro/Windows/MainWindow.h"
#include "Ostravo_Pro/Windows/OverlayViewController.h"
#include "Ostravo_Pro/Windows/SettingsWindow.h"
#include "platform/core/Log.h"

namespace Ostravo {
namespace {

constexpr const char* kCategory = "Ostravo/app";

}  // namespace

AppServices AppServices::programDefaults() {
  auto settings = std::make_shared<SettingsWindow>();
  return {std::make_shared<MainWindow>(settings),
          std::make_shared<OverlayWindow>(),
          std::make_shared<FirstStartDialog>(),
          std::make_shared<AboutWindow>(),
          settings,
          std::make_shared<UnavailableHelperApplication>(),
          std::make_shared<SessionBusNotifications>()};
}

AppServices AppServices::completed() const {
  AppServices own = programDefaults();
  AppServices out = *this;
  if (!out.settingsWindow) out.settingsWindow = own.settingsWindow;
  if (!out.mainWindow) out.mainWindow = std::make_shared<MainWindow>(out.settingsWindow);
  if (!out.overlay) out.overlay = own.overlay;
  if (!out.firstStart) out.firstStart = own.firstStart;
  if (!out.about) out.about = own.about;
  if (!out.helperApplication) out.helperApplication = own.helperApplication;
  if (!out.distributedNotifications) out.distributedNotifications = own.distributedNotifications;
  return out;
}

void UnavailableHelperApplication::launch() {
  platform::logInfo(kCategory, "The sensor helper application is not available yet");
}

void UnavailableHelperApplication::openDownloadPage() {
  platform::logInfo(kCategory, "The sensor helper application's download page is not available yet");
}

void SessionBusNotifications::post(const std::string& name, const std::optional<std::string>& object) {
  Hostara::DistributedNotifications::post(name, object);
}

}  // namespace Ostravo
