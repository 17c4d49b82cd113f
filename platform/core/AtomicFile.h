#pragma once
// Replaces a file's contents in one step: the bytes go into a temporary file
// in the same folder, which is flushed to disk and renamed over the file, so
// a reader sees the old or the new contents, never a part.

#include <sys/types.h>

#include <filesystem>
#include <string>

namespace platform {

// Creates missing parent folders. False when anything fails (the temporary
// file is then removed and the old file stays as it was).
bool writeFileAtomically(const std::filesystem::path& file, const std::string& bytes, mode_t mode = 0600);

}  // namespace platform
