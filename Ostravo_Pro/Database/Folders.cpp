/*
 * Works out folder paths without creating them, the runtime folder falling back on the data
 * folder.
 */
#include "Ostravo_Pro/Database/Folders.h"

#include <cstdlib>

#include "platform/core/XdgFolders.h"

namespace Ostravo {

std::optional<std::filesystem::path> dataFolder() {
  auto data = platform::dataHome();
  if (!data) return std::nullopt;
  return *data / "Ostravo";
}

std::optional<std::filesystem::path> runtimeFolder() {
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  if (runtime && *runtime == '/') {
    // With an error code, a folder that cannot be examined counts as missing instead of throwing.
    std::error_code ec;
    if (std::filesystem::is_directory(runtime, ec)) return std::filesystem::path(runtime);
  }
  return dataFolder();
}

}  // namespace Ostravo
