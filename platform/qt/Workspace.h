#pragma once
// The desktop workspace: opens web and mail addresses with the user's default
// application by starting xdg-open with the address as its one argument,
// opens folders in the file manager and starts applications (an argument
// vector, never a shell).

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

  // Opens an http, https or mailto address with the default handler; true
  // when the handler was started. Anything else (another scheme, a text that
  // is not a well-formed address, a web address without host) is refused with
  // a log line and starts nothing.
  static bool openUrl(std::string_view url);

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
