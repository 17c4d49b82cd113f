/*
 * Builds the descriptor, signal and argument set-up for a child, then hands it to posix_spawn in
 * one call. The parent's own descriptors stay open, so a caller using a Pipe closes the child's
 * end itself to see end of file.
 */
#include "platform/core/Spawn.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <unistd.h>

extern char** environ;

namespace platform {

namespace {

// The result points into the strings' own buffers and ends in the null that exec expects; `texts`
// must stay alive and unchanged while it is used.
std::vector<char*> pointers(std::vector<std::string>& texts) {
  std::vector<char*> result;
  result.reserve(texts.size() + 1);
  for (auto& t : texts) result.push_back(t.data());
  result.push_back(nullptr);
  return result;
}

}  // namespace

Pipe::Pipe() {
  if (::pipe2(fds_, O_CLOEXEC) != 0) fds_[0] = fds_[1] = -1;
}

Pipe::~Pipe() {
  closeRead();
  closeWrite();
}

void Pipe::closeRead() {
  if (fds_[0] >= 0) ::close(fds_[0]);
  // Marking the end closed keeps the destructor from closing a number that has since been reused.
  fds_[0] = -1;
}

void Pipe::closeWrite() {
  if (fds_[1] >= 0) ::close(fds_[1]);
  fds_[1] = -1;
}

int spawnProgram(pid_t& pid, const std::string& path, std::vector<std::string> argv,
                 const std::vector<std::string>* environment, int in, int out, int err) {
  if (argv.empty()) return EINVAL;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // Actions run in the order added: a descriptor 7 is copied to 0 before everything from 3 up is
  // closed.
  if (in >= 0) posix_spawn_file_actions_adddup2(&actions, in, STDIN_FILENO);
  if (out >= 0) posix_spawn_file_actions_adddup2(&actions, out, STDOUT_FILENO);
  if (err >= 0) posix_spawn_file_actions_adddup2(&actions, err, STDERR_FILENO);
  // Descriptors opened elsewhere without close-on-exec stay here too.
  posix_spawn_file_actions_addclosefrom_np(&actions, STDERR_FILENO + 1);
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  sigset_t all, none;
  sigfillset(&all);
  sigemptyset(&none);
  // Ignored and blocked signals would otherwise carry over into the new program.
  posix_spawnattr_setsigdefault(&attributes, &all);
  posix_spawnattr_setsigmask(&attributes, &none);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);

  auto argPointers = pointers(argv);
  // An empty list gives the child no variables; only null means inheriting.
  std::vector<std::string> envp = environment ? *environment : std::vector<std::string>{};
  auto envPointers = pointers(envp);
  int spawned = ::posix_spawn(&pid, path.c_str(), &actions, &attributes, argPointers.data(),
                              environment ? envPointers.data() : environ);
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attributes);
  return spawned;
}

}  // namespace platform
