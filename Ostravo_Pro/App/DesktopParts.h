#pragma once
// What the application delegate opens or asks of other parts: the main
// window, the overlay window, the first-start dialog, the About window, the
// sensor helper application and system-wide notifications. Each is an
// interface; DesktopParts::standIns() is the one place the program's own
// are chosen. The parts other work builds still have a thin stand-in here
// that only says (in a log line) that it is not part of this build yet.

#include <memory>
#include <optional>
#include <string>

#include "Baselith/Foundation/BundleInfo.h"

namespace Ostravo {

class Controller;

// The main window with its pages (opened, or brought forward when open).
class IMainWindow {
 public:
  virtual ~IMainWindow() = default;
  virtual void open(const std::shared_ptr<Controller>& controller) = 0;
};

// The always-on-top overlay window: made on first use, then brought to the front.
class IOverlayWindow {
 public:
  virtual ~IOverlayWindow() = default;
  virtual void bringToFront(const std::shared_ptr<Controller>& controller) = 0;
};

// The dialog of the first start (the delegate has set "OstravoWasStarted"
// before it asks for it).
class IFirstStartDialog {
 public:
  virtual ~IFirstStartDialog() = default;
  virtual void show(const std::shared_ptr<Controller>& controller) = 0;
};

// The About window with the program's facts and the privacy text.
class IAboutWindow {
 public:
  virtual ~IAboutWindow() = default;
  virtual void show(const Baselith::InfoDictionary* info, const std::string& privacyText) = 0;
};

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

struct DesktopParts {
  std::shared_ptr<IMainWindow> mainWindow;
  std::shared_ptr<IOverlayWindow> overlay;
  std::shared_ptr<IFirstStartDialog> firstStart;
  std::shared_ptr<IAboutWindow> about;
  std::shared_ptr<IHelperApplication> helperApplication;
  std::shared_ptr<IDistributedNotifications> distributedNotifications;

  // The parts the program uses: the overlay (Windows/OverlayViewController.h),
  // the first-start dialog (Windows/FirstStartViewController.h), and the
  // two below; stand-ins for the rest.
  static DesktopParts standIns();
  // Every part left empty becomes the program's own.
  DesktopParts completed() const;
};

// The library's About window in the gradient dialog.
class AboutWindow final : public IAboutWindow {
 public:
  void show(const Baselith::InfoDictionary* info, const std::string& privacyText) override;
};

// Notifications on the session bus (Hostara::DistributedNotifications).
class DistributedNotifications final : public IDistributedNotifications {
 public:
  void post(const std::string& name, const std::optional<std::string>& object) override;
};

// ---- Stand-ins ----

class MainWindowStandIn final : public IMainWindow {
 public:
  void open(const std::shared_ptr<Controller>&) override;
};

// No helper application is installed.
class HelperApplicationStandIn final : public IHelperApplication {
 public:
  bool isInstalled() const override { return false; }
  bool isRunning() const override { return false; }
  void launch() override;
  void openDownloadPage() override;
};

}  // namespace Ostravo
