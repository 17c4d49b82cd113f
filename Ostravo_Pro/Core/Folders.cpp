/*
 * Works out the data and runtime folders from the environment, falling back to the home folder
 * and, for the runtime folder, to the data folder. Nothing is created here.
 */
#include "Ostravo_Pro/Core/Folders.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <vector>

namespace Ostravo {
namespace {

const char* absoluteEnvironmentPath(const char* name) {
  const char* value = std::getenv(name);
  // A relative or empty value counts as unset, so no folder depends on the working directory.
  return value && *value == '/' ? value : nullptr;
}

std::optional<std::filesystem::path> homeFolder() {
  if (const char* home = absoluteEnvironmentPath("HOME")) return std::filesystem::path(home);
  // getpwuid_r puts the strings of the entry in this buffer, so it must live until pw_dir is
  // copied into the path.
  std::vector<char> buffer(16384);
  passwd entry{};
  passwd* found = nullptr;
  if (::getpwuid_r(::getuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found && found->pw_dir &&
      *found->pw_dir == '/') {
    return std::filesystem::path(found->pw_dir);
  }
  return std::nullopt;
}

}  // namespace

std::optional<std::filesystem::path> dataFolder() {
  if (const char* data = absoluteEnvironmentPath("XDG_DATA_HOME")) return std::filesystem::path(data) / "Ostravo";
  auto home = homeFolder();
  if (!home) return std::nullopt;
  return *home / ".local" / "share" / "Ostravo";
}

std::optional<std::filesystem::path> runtimeFolder() {
  if (const char* runtime = absoluteEnvironmentPath("XDG_RUNTIME_DIR")) {
    std::error_code ec;
    if (std::filesystem::is_directory(runtime, ec)) return std::filesystem::path(runtime);
  }
  return dataFolder();
}

}  // namespace Ostravo
