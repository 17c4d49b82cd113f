/*
 * Fills in a new application record from its identifier and measures the disk space of its
 * locations. The size methods for single locations go through sizeOf, and totalSize adds up their
 * results. Nothing is cached, so each call walks the disk again.
 */
#include "Hostara/Applications/App.h"

#include <limits>

#include "Hostara/Applications/FileIconManager.h"
#include "Hostara/Files/Directory.h"
#include "Hostara/Files/Path.h"
#include "platform/qt/ApplicationEntries.h"

namespace Hostara {

namespace {

// Compares against the room left above a, because a + b itself could wrap before it was tested.
std::uint64_t saturatingAdd(std::uint64_t a, std::uint64_t b) {
  return b > std::numeric_limits<std::uint64_t>::max() - a ? std::numeric_limits<std::uint64_t>::max() : a + b;
}

}  // namespace

App::App(std::string appName, std::string appIdentifier)
    : name(std::move(appName)), identifier(std::move(appIdentifier)) {
  // Uses the member, since the parameter appIdentifier has already been moved from.
  baseUrl =
      platform::ApplicationEntries::find(identifier).value_or(url(Directory::applications) / (identifier + ".desktop"));
  icon = FileIconManager::shared().iconNamed(identifier);
}

std::uint64_t App::sizeOf(const std::optional<Url>& location) {
  if (!location) return 0;
  switch (Path::type(location->string())) {
    case PathType::file:
      return Path::fileSize(*location).value_or(0);
    case PathType::directory:
      return Path::directorySize(*location);
    case PathType::invalid:
      return 0;
  }
  return 0;
}

std::uint64_t App::binaryFileSize() const { return sizeOf(binaryFile); }
std::uint64_t App::containerSize() const { return sizeOf(container); }
std::uint64_t App::preferencesSize() const { return sizeOf(preferences); }
std::uint64_t App::savedStateSize() const { return sizeOf(savedState); }

std::uint64_t App::cachesSize() const {
  std::uint64_t total = 0;
  // Locations are summed as listed: a folder listed twice, or inside another listed one, counts
  // twice.
  for (const auto& location : caches) total = saturatingAdd(total, sizeOf(location));
  return total;
}

std::uint64_t App::totalSize() const {
  std::uint64_t total = binaryFileSize();
  for (std::uint64_t part : {containerSize(), preferencesSize(), savedStateSize(), cachesSize()}) {
    total = saturatingAdd(total, part);
  }
  return total;
}

}  // namespace Hostara
