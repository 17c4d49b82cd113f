#include "platform/qt/RunningApplications.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <string_view>

#include "platform/qt/ApplicationEntries.h"

namespace platform {

namespace fs = std::filesystem;

namespace {

std::optional<pid_t> pidOf(const char* name) {
  if (!*name) return std::nullopt;
  long value = 0;
  for (const char* p = name; *p; ++p) {
    if (*p < '0' || *p > '9') return std::nullopt;
    value = value * 10 + (*p - '0');
    if (value > 0x7fffffff) return std::nullopt;
  }
  if (value <= 0) return std::nullopt;
  return static_cast<pid_t>(value);
}

std::string readName(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::string name;
  std::getline(in, name);  // the kernel ends the name with a newline
  if (name.size() > 64) name.resize(64);
  return name;
}

std::optional<fs::path> readExecutable(const fs::path& link) {
  std::error_code ec;
  fs::path target = fs::read_symlink(link, ec);
  if (ec || target.empty()) return std::nullopt;
  // The kernel marks a program that was replaced or removed while it runs.
  static constexpr std::string_view deleted = " (deleted)";
  std::string text = target.string();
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
    if (!dir.empty() && dir.front() == '/') {
      fs::path candidate = fs::path(dir) / name;
      if (::access(candidate.c_str(), X_OK) == 0) return candidate;
    }
    if (colon == std::string_view::npos) break;
    list.remove_prefix(colon + 1);
  }
  return std::nullopt;
}

}  // namespace

RunningApplications::RunningApplications(fs::path procRoot, std::vector<fs::path> folders)
    : procRoot_(std::move(procRoot)), folders_(std::move(folders)) {}

std::vector<fs::path> RunningApplications::applicationFolders() { return ApplicationEntries::folders(); }

std::vector<fs::path> RunningApplications::folders() const {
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
    if (withExecutables) p.executable = readExecutable(folder / "exe");
    result.push_back(std::move(p));
  }
  ::closedir(dir);
  std::sort(result.begin(), result.end(), [](const auto& a, const auto& b) { return a.pid < b.pid; });
  return result;
}

std::optional<fs::path> RunningApplications::desktopFile(const std::string& identifier) const {
  return ApplicationEntries::find(identifier, folders());
}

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
  fs::path resolved = fs::canonical(*path, ec);
  if (ec) return std::nullopt;
  return resolved;
}

std::vector<pid_t> RunningApplications::processesOf(const std::string& identifier) const {
  std::vector<pid_t> pids;
  auto file = desktopFile(identifier);
  if (!file) return pids;
  auto entry = DesktopEntry::load(*file);
  if (!entry) return pids;
  auto executable = program(*entry);
  if (!executable) return pids;
  uid_t me = ::getuid();
  for (const auto& p : processes(false)) {
    if (p.owner == me && readExecutable(procRoot_ / std::to_string(p.pid) / "exe") == executable) pids.push_back(p.pid);
  }
  return pids;
}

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
  if (!dir) return states;
  while (dirent* item = ::readdir(dir)) {
    if (!pidOf(item->d_name)) continue;
    fs::path folder = procRoot_ / item->d_name;
    struct stat info {};
    if (::stat(folder.c_str(), &info) != 0 || info.st_uid != me) continue;
    auto executable = readExecutable(folder / "exe");
    if (!executable) continue;
    for (std::size_t i = 0; i < programs.size(); ++i) {
      if (programs[i] == executable) states[i] = true;
    }
  }
  ::closedir(dir);
  return states;
}

bool RunningApplications::isProcessRunning(const std::string& name) const {
  for (const auto& p : processes(false)) {
    if (p.name == name) return true;
  }
  return false;
}

}  // namespace platform
