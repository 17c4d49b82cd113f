#pragma once
// Replaces a file's contents in one step: the bytes go into a temporary file
// in the same folder, which is flushed to disk and renamed over the file, so
// a reader sees the old or the new contents, never a part.

#include <sys/types.h>

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

namespace platform {

// Creates missing parent folders. False when anything fails (the temporary
// file is then removed and the old file stays as it was).
bool writeFileAtomically(const std::filesystem::path& file, const std::string& bytes, mode_t mode = 0600);

// Copies the first maximumBytes of a regular file into a new one of a name no
// file had: "<stem>-<seconds since 1970>", or with "-1", "-2", ... after it
// while that name is taken. The source is opened without following a link
// and without waiting (a link, pipe or device there is refused: errno ELOOP
// or EINVAL); the bytes are counted while copying, so a file that never ends
// makes a copy of maximumBytes. The copy is created exclusively (an existing
// file or a link at the name is never written through) and flushed. Its
// path, or absent when the copy could not be made (nothing is left behind
// then; errno tells why).
std::optional<std::filesystem::path> copyToNewFile(const std::filesystem::path& source,
                                                   const std::filesystem::path& stem, std::uintmax_t maximumBytes,
                                                   mode_t mode = 0600);

}  // namespace platform
