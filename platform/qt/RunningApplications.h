#pragma once
// The applications of the logged-in user, as the desktop knows them.
//
// An application is named by its desktop-file identifier: the identifier
// "com.example.App" is the entry "com.example.App.desktop" in the first
// applications folder that has it: the running program's own one first
// (<prefix>/share/applications beside <prefix>/bin/<program>, where a build
// folder and an installed copy keep the entries of the programs that come
// with it), then $XDG_DATA_HOME/applications and each
// $XDG_DATA_DIRS/applications (ApplicationEntries.h says how entries in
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

  // The applications folders, in order of precedence: ownApplicationsFolder
  // (when there is one), then the XDG ones.
  static std::vector<std::filesystem::path> applicationFolders();
  // <prefix>/share/applications for the running program <prefix>/bin/<name>
  // (/proc/self/exe), when that folder exists.
  static std::optional<std::filesystem::path> ownApplicationsFolder();
  // The process that owns the name on the session bus; absent without a
  // bus (or without a Qt application), or when nobody owns it. A call to
  // the bus.
  static std::optional<pid_t> busNameOwner(const std::string& name);
  // Takes the name on the session bus for this process (not when another
  // process owns it); true when this process owns it now.
  static bool claimBusName(const std::string& name);

  // Every process, in ascending pid order; executables are read only when
  // asked for.
  std::vector<RunningProcess> processes(bool withExecutables) const;

  // The program of an identifier's desktop entry (see program()); absent
  // when it has no entry or the entry names no program that exists.
  std::optional<std::filesystem::path> programOf(const std::string& identifier) const;
  // The desktop entry of an identifier: absent when no folder has one, the
  // first one found cannot be read, or it is hidden (Hidden=true).
  std::optional<std::filesystem::path> desktopFile(const std::string& identifier) const;
  // The program an entry runs, resolved; absent when it names none that exists.
  static std::optional<std::filesystem::path> program(const DesktopEntry& entry);

  // The current user's processes that run the identifier's program, in
  // ascending pid order (empty when the identifier names no application).
  std::vector<pid_t> processesOf(const std::string& identifier) const;
  // The current user's processes that run one of the programs (paths
  // compared after resolving links), in ascending pid order.
  std::vector<pid_t> processesRunning(const std::vector<std::filesystem::path>& programs) const;
  // The application a process runs: the identifier of the first entry (in
  // identifier order) whose program is the process's executable; absent
  // for a process that runs no application's program, or whose executable
  // cannot be read. The programs of the entries are kept between calls and
  // read again when an applications folder changes.
  std::optional<std::string> applicationOf(pid_t pid) const;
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
