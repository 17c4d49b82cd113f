/*
 * Links applications to processes by comparing program paths: one side comes from desktop entries,
 * the other from the exe links under procRoot_. An identifier leads to its desktop file, program()
 * turns that into a canonical path, and the process folders are searched for the same path.
 * applicationOf goes the opposite way, through an index of programs that all instances share. Both
 * sides must be fully resolved paths, or equal programs would not match. The bus name functions
 * stand apart: they ask the session bus and need a QCoreApplication.
 */
#include "platform/qt/RunningApplications.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <map>
#include <mutex>
#include <string_view>

#include "platform/core/SmallFile.h"
#include "platform/qt/ApplicationEntries.h"

namespace platform {

namespace fs = std::filesystem;

namespace {

// Tells process folders from the other entries of /proc, such as "self" or "meminfo": only a whole
// decimal number above zero is a process id.
std::optional<pid_t> pidOf(const char* name) {
  if (!*name) return std::nullopt;
  long value = 0;
  for (const char* p = name; *p; ++p) {
    if (*p < '0' || *p > '9') return std::nullopt;
    value = value * 10 + (*p - '0');
    // Tested after each digit, so a long run of digits is refused before a 64-bit value could
    // overflow: 2147483647 passes, 2147483648 does not.
    if (value > 0x7fffffff) return std::nullopt;
  }
  if (value <= 0) return std::nullopt;
  return static_cast<pid_t>(value);
}

std::string readName(const fs::path& file) {
  std::string name = readSmallFile(file, 4096).value_or(std::string());
  name.resize(std::min(name.find('\n'), std::size_t{64}));  // the kernel ends the name with a newline
  return name;
}

// Has no value when the link cannot be read, as for a process that has ended, a kernel thread or,
// usually, another user's process.
std::optional<fs::path> readExecutable(const fs::path& link) {
  std::error_code ec;
  fs::path target = fs::read_symlink(link, ec);
  if (ec || target.empty()) return std::nullopt;
  // The kernel marks a program that was replaced or removed while it runs.
  static constexpr std::string_view deleted = " (deleted)";
  std::string text = target.string();
  // "/usr/bin/tool (deleted)" becomes "/usr/bin/tool", so a program replaced by an update while it
  // runs still matches its entry.
  if (text.size() > deleted.size() && text.compare(text.size() - deleted.size(), deleted.size(), deleted) == 0) {
    text.resize(text.size() - deleted.size());
  }
  return fs::path(text);
}

std::optional<fs::path> findInPath(const std::string& name) {
  const char* value = std::getenv("PATH");
  std::string_view list = value ? value : "/usr/local/bin:/usr/bin:/bin";
  while (true) {
    auto colon = list.find(':');
    std::string_view dir = list.substr(0, colon);
    // Empty and relative elements of PATH depend on the current directory and are passed over.
    if (!dir.empty() && dir.front() == '/') {
      fs::path candidate = fs::path(dir) / name;
      if (::access(candidate.c_str(), X_OK) == 0) return candidate;
    }
    // The last element has no colon after it, so the loop ends here, after that element was tried.
    // In "/a:/b" the colon is at 2; three characters are removed and "/b" remains.
    if (colon == std::string_view::npos) break;
    list.remove_prefix(colon + 1);
  }
  return std::nullopt;
}

// canonical needs an existing file, so a program that is not installed has no value here.
std::optional<fs::path> resolved(const fs::path& path) {
  std::error_code ec;
  fs::path result = fs::canonical(path, ec);
  if (ec) return std::nullopt;
  return result;
}

// A well-known bus name: two or more elements of letters, digits, "_" and
// "-", none empty or starting with a digit, at most 255 bytes.
bool isWellKnownBusName(const std::string& name) {
  if (name.empty() || name.size() > 255 || name.find('.') == std::string::npos) return false;
  bool elementStart = true;
  for (char c : name) {
    if (c == '.') {
      // A dot while an element is still expected means an empty element: ".a" and "a..b" fail
      // here, "a." at the final return.
      if (elementStart) return false;
      elementStart = true;
      continue;
    }
    bool letter = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_' || c == '-';
    bool digit = c >= '0' && c <= '9';
    // A digit is accepted only after the first character of an element: "org.a7" passes, "org.7a"
    // does not.
    if (!letter && !(digit && !elementStart)) return false;
    elementStart = false;
  }
  return !elementStart;
}

// The programs of every application entry of the folders, by program,
// read again when a folder changes (its modification time) and at least
// every half minute (entries in subfolders change no folder's time).
class ProgramIndex {
 public:
  std::optional<std::string> identifierOf(const fs::path& program, const std::vector<fs::path>& folders) {
    // Held during the scan as well, so a second caller waits and then finds the fresh index
    // instead of scanning again.
    std::lock_guard lock(mutex_);
    // Taken before the scan: a folder that changes while it is being scanned has a different time
    // at the next call and is read again.
    auto signature = signatureOf(folders);
    auto now = std::chrono::steady_clock::now();
    // The signature holds the folders' paths as well as their times, so a call with other folders
    // also rebuilds the index.
    if (signature != signature_ || now - readAt_ > std::chrono::seconds(30)) {
      programs_.clear();
      // Entries in identifier order: the first one running a program names it.
      for (const auto& application : ApplicationEntries::scan(folders)) {
        if (auto path = RunningApplications::program(application.entry))
          programs_.emplace(*path, application.identifier);
      }
      signature_ = std::move(signature);
      readAt_ = now;
    }
    auto found = programs_.find(program);
    if (found == programs_.end()) return std::nullopt;
    return found->second;
  }

 private:
  static std::vector<std::pair<fs::path, fs::file_time_type>> signatureOf(const std::vector<fs::path>& folders) {
    std::vector<std::pair<fs::path, fs::file_time_type>> signature;
    for (const auto& folder : folders) {
      std::error_code ec;
      auto time = fs::last_write_time(folder, ec);
      // An unreadable or missing folder gets the smallest time, so its appearing or going away
      // changes the signature too.
      signature.emplace_back(folder, ec ? fs::file_time_type::min() : time);
    }
    return signature;
  }

  // Guards the three fields below, since the one index serves callers on any thread.
  std::mutex mutex_;
  std::vector<std::pair<fs::path, fs::file_time_type>> signature_;
  std::chrono::steady_clock::time_point readAt_;
  std::map<fs::path, std::string> programs_;
};

}  // namespace

RunningApplications::RunningApplications(fs::path procRoot, std::vector<fs::path> folders)
    : procRoot_(std::move(procRoot)), folders_(std::move(folders)) {}

bool RunningApplications::claimBusName(const std::string& name) {
  if (!isWellKnownBusName(name) || !QCoreApplication::instance()) return false;
  auto connection = QDBusConnection::sessionBus();
  if (!connection.isConnected() || !connection.interface()) return false;
  // An occupied name makes the claim fail at once instead of queueing for it, and once claimed the
  // name cannot be taken over by a later claimant.
  auto reply =
      connection.interface()->registerService(QString::fromStdString(name), QDBusConnectionInterface::DontQueueService,
                                              QDBusConnectionInterface::DontAllowReplacement);
  return reply.isValid() && (reply.value() == QDBusConnectionInterface::ServiceRegistered);
}

std::vector<fs::path> RunningApplications::applicationFolders() {
  std::vector<fs::path> result = ApplicationEntries::folders();
  if (auto own = ownApplicationsFolder()) {
    auto same = [&](const fs::path& folder) { return folder.lexically_normal() == own->lexically_normal(); };
    // Our own folder is taken out wherever it stands in the list and put first, so it is not
    // listed twice and comes before the others.
    result.erase(std::remove_if(result.begin(), result.end(), same), result.end());
    result.insert(result.begin(), *own);
  }
  return result;
}

std::optional<fs::path> RunningApplications::ownApplicationsFolder() {
  std::error_code ec;
  fs::path self = fs::read_symlink("/proc/self/exe", ec);
  if (ec || !self.has_parent_path()) return std::nullopt;
  // A program at /opt/x/bin/app gives /opt/x/share/applications; the folder is returned only if it
  // exists.
  fs::path folder = self.parent_path().parent_path() / "share" / "applications";
  if (!fs::is_directory(folder, ec)) return std::nullopt;
  return folder;
}

std::optional<pid_t> RunningApplications::busNameOwner(const std::string& name) {
  if (!isWellKnownBusName(name) || !QCoreApplication::instance()) return std::nullopt;
  auto connection = QDBusConnection::sessionBus();
  if (!connection.isConnected() || !connection.interface()) return std::nullopt;
  auto reply = connection.interface()->servicePid(QString::fromStdString(name));
  // The bus answers with an error when nobody owns the name, so an invalid reply covers that case.
  if (!reply.isValid() || reply.value() == 0) return std::nullopt;
  return static_cast<pid_t>(reply.value());
}

std::vector<fs::path> RunningApplications::folders() const {
  // No folders given to the constructor means the standard ones, which are looked up anew on each
  // call.
  return folders_.empty() ? applicationFolders() : folders_;
}

std::vector<RunningProcess> RunningApplications::processes(bool withExecutables) const {
  std::vector<RunningProcess> result;
  DIR* dir = ::opendir(procRoot_.c_str());
  if (!dir) return result;
  while (dirent* item = ::readdir(dir)) {
    auto pid = pidOf(item->d_name);
    if (!pid) continue;
    fs::path folder = procRoot_ / item->d_name;
    struct stat info {};
    // A process that ended during the walk is skipped.
    if (::stat(folder.c_str(), &info) != 0) continue;
    RunningProcess p;
    p.pid = *pid;
    p.owner = info.st_uid;
    p.name = readName(folder / "comm");
    // Left out on request, because it costs one more link to read for each process.
    if (withExecutables) p.executable = readExecutable(folder / "exe");
    result.push_back(std::move(p));
  }
  ::closedir(dir);
  // readdir promises no order; sorting here also gives processesRunning its ascending process ids.
  std::sort(result.begin(), result.end(), [](const auto& a, const auto& b) { return a.pid < b.pid; });
  return result;
}

std::optional<fs::path> RunningApplications::desktopFile(const std::string& identifier) const {
  return ApplicationEntries::find(identifier, folders());
}

// TryExec is preferred because it names just the program; without it, or when it is empty, the
// first argument of Exec is used.
std::optional<fs::path> RunningApplications::program(const DesktopEntry& entry) {
  std::optional<std::string> name = entry.value("TryExec");
  if (!name || name->empty()) {
    auto arguments = entry.execArguments();
    if (!arguments) return std::nullopt;
    name = arguments->front();
  }
  std::optional<fs::path> path;
  if (name->front() == '/') {
    path = fs::path(*name);
  } else if (name->find('/') == std::string::npos) {
    path = findInPath(*name);
  }
  if (!path) return std::nullopt;
  std::error_code ec;
  // The exe links of processes name the real file, so an entry that names a symbolic link must be
  // followed to its target to match.
  fs::path resolved = fs::canonical(*path, ec);
  if (ec) return std::nullopt;
  return resolved;
}

std::optional<fs::path> RunningApplications::programOf(const std::string& identifier) const {
  auto file = desktopFile(identifier);
  if (!file) return std::nullopt;
  auto entry = DesktopEntry::load(*file);
  if (!entry) return std::nullopt;
  return program(*entry);
}

std::vector<pid_t> RunningApplications::processesOf(const std::string& identifier) const {
  auto executable = programOf(identifier);
  if (!executable) return {};
  return processesRunning({*executable});
}

std::vector<pid_t> RunningApplications::processesRunning(const std::vector<fs::path>& programs) const {
  std::vector<fs::path> wanted;
  for (const auto& program : programs) {
    // Programs that do not exist are dropped; if none remain, /proc is not walked at all.
    if (auto path = resolved(program)) wanted.push_back(std::move(*path));
  }
  std::vector<pid_t> pids;
  if (wanted.empty()) return pids;
  uid_t me = ::getuid();
  for (const auto& p : processes(false)) {
    if (p.owner != me) continue;
    // Read only after the owner check, which spares the links of other users' processes. One that
    // ended since the walk has no executable and is skipped.
    auto executable = readExecutable(procRoot_ / std::to_string(p.pid) / "exe");
    if (executable && std::find(wanted.begin(), wanted.end(), *executable) != wanted.end()) pids.push_back(p.pid);
  }
  return pids;
}

std::optional<std::string> RunningApplications::applicationOf(pid_t pid) const {
  if (pid <= 0) return std::nullopt;
  auto executable = readExecutable(procRoot_ / std::to_string(pid) / "exe");
  if (!executable) return std::nullopt;
  // Made at the first call and kept until the program ends, so later calls, from other instances
  // too, reuse the scan.
  static ProgramIndex index;
  return index.identifierOf(*executable, folders());
}

// The result has one state for each identifier, in the same order; an identifier without a usable
// entry or program stays false. Programs are resolved first, so /proc is walked once however many
// identifiers are asked about.
std::vector<bool> RunningApplications::runningStates(const std::vector<std::string>& identifiers) const {
  std::vector<std::optional<fs::path>> programs;
  programs.reserve(identifiers.size());
  bool any = false;
  for (const auto& identifier : identifiers) {
    std::optional<fs::path> executable;
    if (auto file = desktopFile(identifier)) {
      if (auto entry = DesktopEntry::load(*file)) executable = program(*entry);
    }
    any = any || executable.has_value();
    programs.push_back(std::move(executable));
  }
  std::vector<bool> states(identifiers.size(), false);
  if (!any) return states;
  // One pass over /proc: the owner and the program of each process, nothing else.
  uid_t me = ::getuid();
  DIR* dir = ::opendir(procRoot_.c_str());
  // An unreadable process folder cannot be told from nothing running: all the states are false.
  if (!dir) return states;
  while (dirent* item = ::readdir(dir)) {
    if (!pidOf(item->d_name)) continue;
    fs::path folder = procRoot_ / item->d_name;
    struct stat info {};
    if (::stat(folder.c_str(), &info) != 0 || info.st_uid != me) continue;
    auto executable = readExecutable(folder / "exe");
    if (!executable) continue;
    // Does not stop at the first match, since two identifiers may start the same program and both
    // must then be marked.
    for (std::size_t i = 0; i < programs.size(); ++i) {
      // executable has a value here, so an identifier whose program was not found cannot compare
      // equal.
      if (programs[i] == executable) states[i] = true;
    }
  }
  ::closedir(dir);
  return states;
}

// Compares the kernel's short name, not the program's path, and counts the processes of other
// users too. For ordinary programs the kernel keeps 15 characters: "gnome-terminal-server" is
// listed as "gnome-terminal-", so the full name would not be found.
bool RunningApplications::isProcessRunning(const std::string& name) const {
  for (const auto& p : processes(false)) {
    if (p.name == name) return true;
  }
  return false;
}

}  // namespace platform
