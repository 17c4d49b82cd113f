#pragma once
// The sockets a process holds open: the links of /proc/<pid>/fd that read
// "socket:[<inode>]". With the inodes of the socket tables they tell which
// process a socket belongs to. A process's fd folder can be read by its own
// user (and root) only; another user's process reads as absent.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace platform::kernel {

class ProcessSocketReader {
 public:
  // Below a root folder, as every reader ("/" for the live system).
  explicit ProcessSocketReader(std::string root = "/");

  // The inodes of the process's sockets, in the order of its descriptors
  // (a socket open on two descriptors is listed twice). Absent when the
  // process has ended or its fd folder cannot be read.
  std::optional<std::vector<std::uint64_t>> socketInodes(std::int32_t pid) const;

  // The user that owns the process (the owner of /proc/<pid>); absent when
  // it has ended.
  std::optional<std::uint32_t> owner(std::int32_t pid) const;

  // The user this program runs as (its real user id).
  static std::uint32_t currentUser();

  // The inode of a link text "socket:[<inode>]"; absent for any other text.
  static std::optional<std::uint64_t> socketInode(std::string_view link);

 private:
  std::string root_;
};

}  // namespace platform::kernel
