#pragma once
// Reads a small file whole, refusing anything larger than the caller allows
// (files that other programs write: metainfo, lists of folders).

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

namespace platform {

// The bytes of a regular file (links followed); absent when it is not one,
// cannot be read or is larger than maximumBytes.
std::optional<std::string> readSmallFile(const std::filesystem::path& file, std::uintmax_t maximumBytes);

}  // namespace platform
