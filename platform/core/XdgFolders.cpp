/*
 * Works out the user's base folders from the environment, falling back to the home folder and then
 * to the password database. The four single-folder functions share one helper and differ only in
 * variable and default. Paths are only composed: nothing is created or checked for existence, and
 * an empty result means that no home folder could be found.
 */
#include "platform/core/XdgFolders.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <string_view>

namespace platform {
namespace {

const char* absoluteEnvironmentPath(const char* name) {
  const char* value = std::getenv(name);
  return value && *value == '/' ? value : nullptr;
}

}  // namespace

std::optional<UserAccount> currentUserAccount() {
  std::vector<char> buffer(16384);
  passwd entry{};
  passwd* found = nullptr;
  // The call returns 0 with found left null when the user has no entry, so both are tested.
  if (::getpwuid_r(::getuid(), &entry, buffer.data(), buffer.size(), &found) != 0 || !found || !found->pw_name ||
      !found->pw_dir) {
    return std::nullopt;
  }
  // The entry's strings point into buffer, so they are copied before it goes away.
  return UserAccount{found->pw_name, found->pw_dir};
}

std::optional<std::filesystem::path> homeFolder() {
  if (const char* home = absoluteEnvironmentPath("HOME")) return std::filesystem::path(home);
  auto account = currentUserAccount();
  if (account && account->home.is_absolute()) return account->home;
  return std::nullopt;
}

namespace {

// A base folder: the variable when it holds an absolute path, else the
// default below the home folder.
std::optional<std::filesystem::path> baseFolder(const char* variable, const char* below) {
  if (const char* value = absoluteEnvironmentPath(variable)) return std::filesystem::path(value);
  auto home = homeFolder();
  if (!home) return std::nullopt;
  return *home / below;
}

}  // namespace

std::optional<std::filesystem::path> configHome() { return baseFolder("XDG_CONFIG_HOME", ".config"); }
std::optional<std::filesystem::path> dataHome() { return baseFolder("XDG_DATA_HOME", ".local/share"); }
std::optional<std::filesystem::path> cacheHome() { return baseFolder("XDG_CACHE_HOME", ".cache"); }
std::optional<std::filesystem::path> stateHome() { return baseFolder("XDG_STATE_HOME", ".local/state"); }

std::vector<std::filesystem::path> dataDirs() {
  std::vector<std::filesystem::path> dirs;
  const char* value = std::getenv("XDG_DATA_DIRS");
  std::string_view list = value ? value : "";
  while (!list.empty()) {
    auto colon = list.find(':');
    std::string_view item = list.substr(0, colon);
    // Empty and relative items are dropped: "/a::b:/c" gives /a and /c.
    if (!item.empty() && item.front() == '/') dirs.emplace_back(item);
    // Without this stop, npos + 1 would wrap to 0, remove nothing and repeat the last item for
    // ever.
    if (colon == std::string_view::npos) break;
    list.remove_prefix(colon + 1);
  }
  if (dirs.empty()) dirs = {"/usr/local/share", "/usr/share"};
  return dirs;
}

}  // namespace platform
