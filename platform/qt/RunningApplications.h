#pragma once
// The applications of the logged-in user, as the desktop knows them.
//
// An application is named by its desktop-file identifier: the identifier
// "com.example.App" is the entry "com.example.App.desktop" in the first
// applications folder that has it ($XDG_DATA_HOME/applications, then each
// $XDG_DATA_DIRS/applications; ApplicationEntries.h says how entries in
// subfolders are named). Its program is the entry's TryExec, else
// the first argument of its Exec line, looked up in PATH when not absolute,
// with symbolic links resolved. An application runs while a process of the
// current user executes that program (/proc/<pid>/exe; a program replaced
// on disk while it runs still counts).
//
// Processes are read from /proc (or a fixture tree below another root) on
// every call; nothing is kept between calls.

#include <sys/types.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "platform/qt/DesktopEntry.h"

namespace platform {

struct RunningProcess {
  pid_t pid = 0;
  // The kernel's short command name (at most 15 bytes on Linux).
  std::string name;
  uid_t owner = 0;
  // The program the process runs; absent when it cannot be read (another
  // user's process, a kernel thread).
  std::optional<std::filesystem::path> executable;
};

class RunningApplications {
 public:
  // procRoot: "/proc" for the live system; folders: the applications
  // folders in order of precedence (empty: the XDG ones at each call).
  explicit RunningApplications(std::filesystem::path procRoot = "/proc",
                               std::vector<std::filesystem::path> folders = {});

  // The XDG applications folders, in order of precedence.
  static std::vector<std::filesystem::path> applicationFolders();

  // Every process, in ascending pid order; executables are read only when
  // asked for.
  std::vector<RunningProcess> processes(bool withExecutables) const;

  // The desktop entry of an identifier: absent when no folder has one, the
  // first one found cannot be read, or it is hidden (Hidden=true).
  std::optional<std::filesystem::path> desktopFile(const std::string& identifier) const;
  // The program an entry runs, resolved; absent when it names none that exists.
  static std::optional<std::filesystem::path> program(const DesktopEntry& entry);

  // The current user's processes that run the identifier's program, in
  // ascending pid order (empty when the identifier names no application).
  std::vector<pid_t> processesOf(const std::string& identifier) const;
  // For each identifier, in order, whether a process of the current user
  // runs its program: one walk of the processes for the whole list.
  std::vector<bool> runningStates(const std::vector<std::string>& identifiers) const;
  // Whether any process (of any user) has exactly this short command name.
  bool isProcessRunning(const std::string& name) const;

 private:
  std::vector<std::filesystem::path> folders() const;

  std::filesystem::path procRoot_;
  std::vector<std::filesystem::path> folders_;
};

}  // namespace platform
