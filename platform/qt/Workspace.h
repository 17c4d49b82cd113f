#pragma once
// The desktop workspace: opens web and mail addresses with the user's default
// application by starting xdg-open with the address as its one argument, or,
// where xdg-open is missing, through the desktop portal's OpenURI
// (org.freedesktop.portal.Desktop on the session bus); opens folders in the
// file manager and starts applications (an argument vector, never a shell).

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

class Workspace {
 public:
  // Starts a program with its arguments; true when it started. The default
  // starts it detached through QProcess.
  using Launcher = std::function<bool(const std::string& program, const std::vector<std::string>& arguments)>;

  // Opens an http, https or mailto address with the default handler: starts
  // xdg-open, and where it cannot be started asks the desktop portal (from
  // the event loop; its answer comes later). True when xdg-open started or
  // the portal was asked. When neither can open the address (no xdg-open,
  // and no portal on the session bus, a portal that refuses or answers that
  // it could not open it, or no event loop to ask one from) the handler of
  // setCannotOpenHandler is called with the address, on the thread of the
  // event loop, from the loop (at once without a loop), and a line logged.
  // Anything else (another scheme, a text that is not a well-formed
  // address, a web address without host) is refused with a log line and
  // starts nothing.
  static bool openUrl(std::string_view url);

  // What happens when nothing can open an address (see openUrl): the
  // program tells the user. Returns the previous handler; none by default.
  using CannotOpenHandler = std::function<void(const std::string& url)>;
  static CannotOpenHandler setCannotOpenHandler(CannotOpenHandler handler);

  // The address as it would be handed to the handler, or absent when
  // openUrl would refuse it.
  static std::optional<std::string> checkedUrl(std::string_view url);

  // Starts an application: a desktop entry file (".desktop") runs its Exec
  // line without field codes, an executable file runs without arguments.
  // False, with a log line, when the path is neither or it did not start.
  // The program runs detached and its outcome is not followed.
  static bool openApplication(const std::string& path);

  // Opens a folder with the default file manager (xdg-open with the folder's
  // file URI). False, with a log line, when the path is not an absolute path
  // of a folder or the handler did not start.
  static bool openFolder(const std::string& path);

  // Starts a program (a name found on PATH, or a path) with its arguments,
  // detached. False, with a log line, when there is no such program or it
  // did not start.
  static bool startProgram(const std::string& program, const std::vector<std::string>& arguments);

  // Replaces the launcher (tests inject one so nothing is really started) and
  // returns the previous one; an empty launcher restores the default.
  static Launcher setLauncher(Launcher launcher);
};

}  // namespace platform
