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

std::optional<std::filesystem::path> homeFolder() {
  if (const char* home = absoluteEnvironmentPath("HOME")) return std::filesystem::path(home);
  std::vector<char> buffer(16384);
  passwd entry{};
  passwd* found = nullptr;
  if (::getpwuid_r(::getuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found && found->pw_dir &&
      *found->pw_dir == '/') {
    return std::filesystem::path(found->pw_dir);
  }
  return std::nullopt;
}

std::optional<std::filesystem::path> configHome() {
  if (const char* config = absoluteEnvironmentPath("XDG_CONFIG_HOME")) return std::filesystem::path(config);
  auto home = homeFolder();
  if (!home) return std::nullopt;
  return *home / ".config";
}

std::optional<std::filesystem::path> dataHome() {
  if (const char* data = absoluteEnvironmentPath("XDG_DATA_HOME")) return std::filesystem::path(data);
  auto home = homeFolder();
  if (!home) return std::nullopt;
  return *home / ".local" / "share";
}

std::vector<std::filesystem::path> dataDirs() {
  std::vector<std::filesystem::path> dirs;
  const char* value = std::getenv("XDG_DATA_DIRS");
  std::string_view list = value ? value : "";
  while (!list.empty()) {
    auto colon = list.find(':');
    std::string_view item = list.substr(0, colon);
    if (!item.empty() && item.front() == '/') dirs.emplace_back(item);
    if (colon == std::string_view::npos) break;
    list.remove_prefix(colon + 1);
  }
  if (dirs.empty()) dirs = {"/usr/local/share", "/usr/share"};
  return dirs;
}

}  // namespace platform
