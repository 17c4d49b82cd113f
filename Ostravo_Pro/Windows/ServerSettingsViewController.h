#pragma once
// The helper page of the settings window (storyboard "HelperSettings"): it
// controls the helper program (SentrelAgent) that measures per-process
// traffic.
//
// - A switch shows whether the helper runs; it is enabled only while the
//   helper is installed. While it is not, a line under the switch says so
//   and names the folders where its desktop entry was looked for. Turning it on starts the helper; turning it off
//   posts "TerminateHelper" (whether or not it runs). The switch follows the
//   helper's own "HelperStarted" and "HelperStopped" (on and off as
//   announced: a helper that says it stops may still run for a moment), so
//   it keeps showing the truth while the page is open; right after a click
//   it shows the state of that moment, which the announcement then corrects.
// - Two check boxes store "AutoStartServer" (start the helper when Ostravo
//   starts) and "AutoQuitServer" (ask it to quit when Ostravo quits): a
//   click stores the box's own new state, so box and setting never differ.
// - The help button explains the helper in an alert (Hostara::Alert, in the
//   application's appearance). While the helper is not installed its first
//   button ("DOWNLOAD_SERVER_SHORT", the default) opens the download page
//   and its second ("CLOSE") only closes it; an installed helper needs no
//   download, and the alert has only "CLOSE".
// - The page reads the helper's state and the settings whenever it appears.
//   Its bus registrations are made when its view loads and removed when the
//   page goes.
// Main thread only.

#include <QPointer>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/ui/Window.h"

class QCheckBox;
class QLabel;
class QPushButton;

namespace Ostravo {

class ServerSettingsViewController final : public platform::ViewController {
 public:
  static constexpr const char* storyboard = "HelperSettings";

  // What the page asks of the helper; every empty one is
  // Auxilo::SentrelAgent's.
  struct HelperControl {
    std::function<bool()> isInstalled;
    std::function<bool()> isRunning;
    std::function<void()> launch;
    std::function<void()> terminate;
    std::function<void()> openDownloadPage;
    std::function<std::vector<std::filesystem::path>()> searchedFolders;
  };

  // The line shown while the helper is not installed.
  static std::string notFoundText(const std::vector<std::filesystem::path>& folders);

  ServerSettingsViewController();
  explicit ServerSettingsViewController(HelperControl helper);
  ~ServerSettingsViewController() override;

  QPointer<QCheckBox> statusSwitch, autoStart, autoQuit;
  QPointer<QPushButton> help;
  QPointer<QLabel> notFound;

  void loadView() override;
  // Registers for "HelperStarted" and "HelperStopped".
  void viewDidLoad() override;
  void viewDidAppear() override;

  // Shows whether the helper runs (as announced, or asked of the system
  // when absent) and is installed, and both settings.
  void refresh(std::optional<bool> announced = std::nullopt);
  // The controls' actions.
  void stateSwitchChange(bool on);
  void autoStartChanged(bool on);
  void autoQuitChanged(bool on);
  void helpClicked();

 private:
  HelperControl helper_;
  bool observing_ = false;
};

// Registers the page under its storyboard name (a name already registered
// is left as it is).
void registerHelperSettingsScene();

}  // namespace Ostravo
