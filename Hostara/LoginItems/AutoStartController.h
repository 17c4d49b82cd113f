#pragma once
// Login at start, switched on and off through one interface with two forms,
// both backed by XDG autostart entries (platform::LoginItem):
//
// - LoginItemAutoStartController: the launcher program is the login item.
//   Its entry "<starter identifier>.desktop" runs the launcher, which lies
//   beside the running program and is named after the last component of
//   its identifier ("com.kelvane.OstravoLauncher" -> "OstravoLauncher"),
//   with "--application <this program>" so it starts the program that
//   registered it. At launch, a running launcher is told to quit with the
//   distributed notification "killme" whose object is the application's
//   bundle identifier; the launcher is recognised by what runs: the program
//   beside this one, the program the launcher's autostart entry starts, the
//   program of its desktop entry, or the owner of its bus name.
//   Where login at start cannot be switched on (no launcher beside this
//   program, no autostart folder, an entry of someone else's in the way, a
//   failed write) the switch stays off and the user is told why.
// - MainAppAutoStartController: the application itself is the login item,
//   and a launcher entry left switched on is moved over to it at launch.
//
// An entry is found by its exact identifier; entries the program did not
// write are never changed (see platform/qt/LoginItem.h). Failures are not
// reported to the caller: isEnabled keeps giving the old state.

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/qt/LoginItem.h"

namespace Hostara {

class IAutoStartController {
 public:
  virtual ~IAutoStartController() = default;
  virtual bool isEnabled() const = 0;
  // Housekeeping once per application launch.
  virtual void handleApplicationLaunch() = 0;
  virtual void setEnabled(bool flag) = 0;
  virtual void enable() = 0;
  virtual void disable() = 0;
};

// The running program (/proc/self/exe).
std::filesystem::path currentProgram();
// The program of a login item's identifier beside the running program.
std::filesystem::path programBeside(const std::string& identifier);

class LoginItemAutoStartController final : public IAutoStartController {
 public:
  // The launcher's entry runs programBeside(starterIdentifier) with
  // "--application" and the running program.
  LoginItemAutoStartController(std::optional<std::string> bundleIdentifier, std::string starterIdentifier);
  // The same with a login item of the caller's (tests).
  LoginItemAutoStartController(std::optional<std::string> bundleIdentifier, std::string starterIdentifier,
                               std::shared_ptr<platform::LoginItem> loginItem);

  const std::string& starterIdentifier() const { return starterIdentifier_; }
  const std::optional<std::string>& bundleIdentifier() const { return bundleIdentifier_; }

  // Why login at start cannot be switched on now, in the user's words:
  // the launcher is missing (where it was looked for), there is no
  // autostart folder, or an entry not written by this program is in the
  // way. Absent when nothing stands in the way.
  std::optional<std::string> obstacle() const;
  // The programs a running launcher may be: the one beside this program
  // (the login item's) and the one its autostart entry starts.
  std::vector<std::filesystem::path> launcherPrograms() const;

  // Shows why switching on did not work (a title and the reason). The
  // default logs it and shows a message box that does not block (where
  // there is a widget application); tests replace it.
  std::function<void(const std::string& message, const std::string& information)> showProblem;

  // True while the launcher's own entry is there and switched on.
  bool isEnabled() const override;
  // Takes the bundle identifier as a name on the session bus (so that a
  // launcher of any copy finds this program running), then posts "killme"
  // with the bundle identifier (no object when it is absent) when an
  // application with exactly the starter identifier runs (Apps::isRunning
  // with launcherPrograms()).
  void handleApplicationLaunch() override;
  void setEnabled(bool flag) override;
  void enable() override { setEnabled(true); }
  void disable() override { setEnabled(false); }

 private:
  std::string starterIdentifier_;
  std::optional<std::string> bundleIdentifier_;
  std::shared_ptr<platform::LoginItem> loginItem_;
};

class MainAppAutoStartController final : public IAutoStartController {
 public:
  MainAppAutoStartController(std::optional<std::string> starterIdentifier,
                             std::shared_ptr<platform::LoginItem> mainItem);
  explicit MainAppAutoStartController(std::shared_ptr<platform::LoginItem> mainItem);

  // The running program's own login item under the identifier.
  static std::shared_ptr<platform::LoginItem> mainApp(const std::string& identifier, const std::string& name);
  // The login item of another identifier, for reading and removing it.
  static std::shared_ptr<platform::LoginItem> loginItemService(const std::string& identifier);

  const std::optional<std::string>& starterIdentifier() const { return starterIdentifier_; }
  void setStarterIdentifier(std::optional<std::string> identifier) { starterIdentifier_ = std::move(identifier); }

  // The state of the main item's entry, read anew on every call.
  bool isEnabled() const override;
  // Moves a switched-on launcher entry over to the main item: removes it
  // (a failure is dropped) and registers the main item.
  void handleApplicationLaunch() override;
  // While the main item awaits the user's approval, shows where to give it
  // and applies nothing; otherwise registers or unregisters it.
  void setEnabled(bool flag) override;
  void enable() override;
  void disable() override;

  // Shown instead of switching while approval is pending. The desktop never
  // asks for approval; the default only logs a line. Tests replace it.
  std::function<void()> openSystemSettingsLoginItems;
  // Makes the former launcher's item for the move-over (loginItemService
  // unless a test gives another).
  std::function<std::shared_ptr<platform::LoginItem>(const std::string& identifier)> makeLoginItemService;

 private:
  std::optional<std::string> starterIdentifier_;
  std::shared_ptr<platform::LoginItem> mainItem_;
};

}  // namespace Hostara
