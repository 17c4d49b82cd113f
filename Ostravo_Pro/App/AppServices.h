#pragma once
// What the application delegate opens or asks of others, each behind an
// interface: the windows (Windows/WindowInterfaces.h), the sensor helper
// application and notifications to other programs of the session.
// AppServices::programDefaults() is the one place the program's own are
// chosen; tests pass recording ones.

#include <memory>
#include <optional>
#include <string>

#include "Ostravo_Pro/Windows/WindowInterfaces.h"

namespace Ostravo {

// The separate sensor helper application.
class IHelperApplication {
 public:
  virtual ~IHelperApplication() = default;
  virtual bool isInstalled() const = 0;
  virtual bool isRunning() const = 0;
  // Starts it when it is installed and not running.
  virtual void launch() = 0;
  virtual void openDownloadPage() = 0;
};

// Notifications to other programs of the session (the helper application,
// the launcher), delivered at once.
class IDistributedNotifications {
 public:
  virtual ~IDistributedNotifications() = default;
  virtual void post(const std::string& name, const std::optional<std::string>& object) = 0;
};

struct AppServices {
  std::shared_ptr<IMainWindow> mainWindow;
  std::shared_ptr<IOverlayWindow> overlay;
  std::shared_ptr<IFirstStartDialog> firstStart;
  std::shared_ptr<IAboutWindow> about;
  // Opened from the main window's settings button.
  std::shared_ptr<ISettingsWindow> settingsWindow;
  std::shared_ptr<IHelperApplication> helperApplication;
  std::shared_ptr<IDistributedNotifications> distributedNotifications;

  // The program's own: the main window (Windows/MainWindow.h), the overlay
  // (Windows/OverlayViewController.h), the first-start dialog
  // (Windows/FirstStartViewController.h), the About window, the settings
  // window (Windows/SettingsWindow.h), which the main window opens, the
  // helper program (Auxilo::SentrelAgent), the session bus for notifications.
  static AppServices programDefaults();
  // Every service left empty becomes the program's own; the program's main
  // window opens the settings window of the result.
  AppServices completed() const;
};

// The helper program as Auxilo::SentrelAgent finds, starts and shows it.
class SentrelAgentApplication final : public IHelperApplication {
 public:
  bool isInstalled() const override;
  bool isRunning() const override;
  void launch() override;
  void openDownloadPage() override;
};

// Notifications on the session bus (Hostara::DistributedNotifications).
class SessionBusNotifications final : public IDistributedNotifications {
 public:
  void post(const std::string& name, const std::optional<std::string>& object) override;
};

}  // namespace Ostravo
