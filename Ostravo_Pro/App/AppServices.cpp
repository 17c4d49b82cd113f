/*
 * Puts together the windows, helper program and notification sender that the delegate works with,
 * and passes calls for the last two on to the library. completed() starts from a copy of the
 * caller's set and fills its empty pointers, so an object that was given is shared, not cloned.
 */
#include "Ostravo_Pro/App/AppServices.h"

#include "Auxilo/Agent/SentrelAgent.h"
#include "Hostara/Notifications/DistributedNotifications.h"
#include "Ostravo_Pro/Windows/AboutWindow.h"
#include "Ostravo_Pro/Windows/FirstStartViewController.h"
#include "Ostravo_Pro/Windows/MainWindow.h"
#include "Ostravo_Pro/Windows/OverlayViewController.h"
#include "Ostravo_Pro/Windows/SettingsWindow.h"

namespace Ostravo {
AppServices AppServices::programDefaults() {
  // Made first because two places hold it: the main window, which opens it, and the set's own
  // settingsWindow field.
  auto settings = std::make_shared<SettingsWindow>();
  // The values are matched to the struct's fields by position, so this order must follow the
  // declaration.
  return {std::make_shared<MainWindow>(settings),
          std::make_shared<OverlayWindow>(),
          std::make_shared<FirstStartDialog>(),
          std::make_shared<AboutWindow>(),
          settings,
          std::make_shared<SentrelAgentApplication>(),
          std::make_shared<SessionBusNotifications>()};
}

AppServices AppServices::completed() const {
  AppServices own = programDefaults();
  AppServices out = *this;
  if (!out.settingsWindow) out.settingsWindow = own.settingsWindow;
  // Not taken from own, whose main window holds the default settings window. With only
  // settingsWindow given, the window made here opens the given one. This needs the line above to
  // have run first.
  if (!out.mainWindow) out.mainWindow = std::make_shared<MainWindow>(out.settingsWindow);
  if (!out.overlay) out.overlay = own.overlay;
  if (!out.firstStart) out.firstStart = own.firstStart;
  if (!out.about) out.about = own.about;
  if (!out.helperApplication) out.helperApplication = own.helperApplication;
  if (!out.distributedNotifications) out.distributedNotifications = own.distributedNotifications;
  return out;
}

bool SentrelAgentApplication::isInstalled() const { return Auxilo::SentrelAgent::isInstalled(); }

bool SentrelAgentApplication::isRunning() const { return Auxilo::SentrelAgent::isRunning(); }

void SentrelAgentApplication::launch() { Auxilo::SentrelAgent::launch(); }

void SentrelAgentApplication::openDownloadPage() { Auxilo::SentrelAgent::openDownloadPage(); }

void SessionBusNotifications::post(const std::string& name, const std::optional<std::string>& object) {
  Hostara::DistributedNotifications::post(name, object);
}

}  // namespace Ostravo
