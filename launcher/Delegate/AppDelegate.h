#pragma once
// The launcher's delegate. At the end of launching it quits at once when
// Ostravo already runs (it owns its identifier on the session bus, or a
// process of this user runs the program the launcher would start or the
// program of Ostravo's desktop entry); otherwise it listens
// for "killme" with Ostravo's bundle identifier as object, takes its own
// identifier as a name on the session bus (so Ostravo finds it however it
// was started), starts Ostravo and waits. "killme" ends it.
//
// Where Ostravo is: the path after "--application" on the command line
// (the login item names the program that registered it), else the program
// "Ostravo" in the launcher's own folder, where both are installed.

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace Launcher {

class AppDelegate {
 public:
  // arguments: the command line without the program's name. quit: ends the
  // application loop with an exit status.
  AppDelegate(std::vector<std::string> arguments, std::function<void(int status)> quit);
  ~AppDelegate();
  AppDelegate(const AppDelegate&) = delete;
  AppDelegate& operator=(const AppDelegate&) = delete;

  const std::string mainIdentifier = "com.kelvane.Mac.Ostravo";
  static constexpr const char* ownIdentifier = "com.kelvane.OstravoLauncher";

  // The launch sequence, run once the application loop runs.
  void applicationDidFinishLaunching();
  // Ends the launcher (exit status 0).
  void terminate();

  // The application to start, from the arguments and the launcher's own
  // path; absent when neither gives one.
  static std::optional<std::filesystem::path> applicationPath(const std::vector<std::string>& arguments,
                                                              const std::filesystem::path& launcher);

 private:
  std::vector<std::string> arguments_;
  std::function<void(int)> quit_;
  bool observing_ = false;
};

}  // namespace Launcher
