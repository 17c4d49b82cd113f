#pragma once
// Folders and files that hold the user's own data (the traffic history and
// the lock beside it): nobody else may read them, and a link planted at
// their place is never followed.

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>

namespace platform {

// Makes the folder (and its parents) when missing and gives the folder
// itself mode 0700, also one that was there with a wider mode (where that
// fails, a log line says so and the folder is used as it is). False, with
// the reason, when it is not a folder or cannot be made.
bool makePrivateFolder(const std::filesystem::path& folder, std::string& error);

// Opens the file for reading and writing, creating it with mode 0600 when
// missing; an existing file loses any right of others to read or write it
// (where that fails, a log line says so).
// A link at the path is refused (not followed; errno ELOOP), and so is
// anything but a regular file (errno EINVAL). The open descriptor
// (close-on-exec), or -1 with the reason (and errno).
int openPrivateFile(const std::filesystem::path& file, std::string& error);

// openPrivateFile, closing the file again: it exists afterwards, private.
bool preparePrivateFile(const std::filesystem::path& file, std::string& error);

// The bytes of a private file of the user's: a regular file, opened without
// following a link and without waiting on a pipe, read up to maximumBytes.
// Absent, with the reason (and errno: ENOENT when there is no file, EFBIG
// when it is larger), when it cannot be read; nothing is created.
std::optional<std::string> readPrivateFile(const std::filesystem::path& file, std::size_t maximumBytes,
                                           std::string& error);

}  // namespace platform
