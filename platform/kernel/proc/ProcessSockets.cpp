/*
 * Finds the sockets of a process by reading the link text behind each entry of its fd folder and
 * extracting the inode from those that name a socket. Everything is looked up below the root
 * folder at call time and nothing is cached, so two calls can see different states of the same
 * process.
 */
#include "platform/kernel/proc/ProcessSockets.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string_view>

#include "platform/kernel/FileReader.h"
#include "platform/kernel/TextFields.h"

namespace platform::kernel {

ProcessSocketReader::ProcessSocketReader(std::string root) : root_(FileReader(std::move(root)).root()) {}

std::optional<std::uint64_t> ProcessSocketReader::socketInode(std::string_view link) {
  constexpr std::string_view prefix = "socket:[";
  // The prefix has 8 characters, so the shortest accepted text has 10: one digit and the closing
  // bracket. "socket:[]" has 9 and is rejected here.
  if (link.size() <= prefix.size() + 1 || link.substr(0, prefix.size()) != prefix || link.back() != ']')
    return std::nullopt;
  std::uint64_t inode = 0;
  // For "socket:[4242]" this takes 13 - 8 - 1 = 4 characters from offset 8.
  if (!parseUnsigned(link.substr(prefix.size(), link.size() - prefix.size() - 1), inode)) return std::nullopt;
  return inode;
}

std::optional<std::vector<std::uint64_t>> ProcessSocketReader::socketInodes(std::int32_t pid) const {
  std::string folder = FileReader(root_).path("proc/" + std::to_string(pid) + "/fd");
  DIR* dir = ::opendir(folder.c_str());
  if (dir == nullptr) return std::nullopt;
  std::vector<std::uint64_t> inodes;
  // This descriptor belongs to dir, so closedir releases it and it must not be closed separately.
  int fd = ::dirfd(dir);
  char link[64];
  while (dirent* entry = ::readdir(dir)) {
    if (entry->d_name[0] == '.') continue;
    // Only symbolic links can name sockets; /proc reports every descriptor
    // as one, a fixture tree may hold other files.
    if (entry->d_type != DT_LNK && entry->d_type != DT_UNKNOWN) continue;
    ssize_t length = ::readlinkat(fd, entry->d_name, link, sizeof link);
    // A completely filled buffer may hold a truncated link, so it is skipped; readlinkat adds no
    // terminator, hence the explicit length below.
    if (length <= 0 || length == static_cast<ssize_t>(sizeof link)) continue;
    if (auto inode = socketInode(std::string_view(link, static_cast<size_t>(length)))) inodes.push_back(*inode);
  }
  ::closedir(dir);
  return inodes;
}

std::optional<std::uint32_t> ProcessSocketReader::owner(std::int32_t pid) const {
  struct stat info {};
  if (::stat(FileReader(root_).path("proc/" + std::to_string(pid)).c_str(), &info) != 0) return std::nullopt;
  return info.st_uid;
}

std::uint32_t ProcessSocketReader::currentUser() { return ::getuid(); }

}  // namespace platform::kernel
