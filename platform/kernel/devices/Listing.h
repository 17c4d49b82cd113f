#pragma once
// The entry names of a folder below a reader's root, sorted; empty when the
// folder cannot be read.

#include <algorithm>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "platform/kernel/FileReader.h"

namespace platform::kernel {

inline std::vector<std::string> sortedEntryNames(const FileReader& reader, std::string_view relative) {
  std::vector<std::string> names;
  std::error_code ec;
  for (auto it = std::filesystem::directory_iterator(reader.path(relative), ec);
       !ec && it != std::filesystem::directory_iterator(); it.increment(ec)) {
    names.push_back(it->path().filename().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

}  // namespace platform::kernel
