/*
 * Starts a child with its two output streams on pipes, drains both in one poll loop, then reaps it
 * and translates its wait status. Reading comes before waiting because a child blocked on a full
 * pipe would never end. The result fills up step by step, so an early return hands back what is
 * known so far.
 */
#include "platform/kernel/process/ProgramRun.h"

#include <fcntl.h>
#include <locale.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>

#include "platform/core/Spawn.h"

namespace platform::kernel {

using platform::Pipe;

ProgramResult runProgram(const std::string& program, const std::vector<std::string>& arguments,
                         const std::vector<std::string>& environment) {
  ProgramResult result;
  Pipe out, err;
  if (!out.ok() || !err.ok()) return result;

  pid_t pid = -1;
  int spawned = spawnProgram(pid, program, arguments.empty() ? std::vector<std::string>{program} : arguments,
                             &environment, -1, out.write(), err.write());
  // The parent's write ends must be closed before reading: while one stays open, its pipe never
  // reports end of file and the loop waits forever.
  out.closeWrite();
  err.closeWrite();
  if (spawned != 0) return result;
  result.started = true;

  // Both pipes are read until both are closed; standard error is dropped.
  pollfd fds[2] = {{out.read(), POLLIN, 0}, {err.read(), POLLIN, 0}};
  int open = 2;
  char buffer[65536];
  while (open > 0) {
    if (::poll(fds, 2, -1) < 0) {
      if (errno == EINTR) continue;
      break;
    }
    for (int i = 0; i < 2; ++i) {
      if (fds[i].fd < 0 || !(fds[i].revents & (POLLIN | POLLHUP | POLLERR))) continue;
      ssize_t n = ::read(fds[i].fd, buffer, sizeof buffer);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) {
        // poll skips negative descriptors, so a finished pipe drops out while the other is still
        // read.
        fds[i].fd = -1;
        --open;
      } else if (i == 0) {
        result.output.append(buffer, static_cast<std::size_t>(n));
      }
    }
  }

  int status = 0;
  while (::waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) return result;
  }
  if (WIFEXITED(status)) {
    result.exited = true;
    result.status = WEXITSTATUS(status);
  } else if (WIFSIGNALED(status)) {
    result.status = WTERMSIG(status);
  }
  return result;
}

std::vector<std::string> currentEnvironment() {
  std::vector<std::string> result;
  // environ itself can be null, for example after clearenv().
  for (char** entry = environ; entry && *entry; ++entry) result.emplace_back(*entry);
  return result;
}

bool localeExists(const std::string& name) {
  // Loads a separate locale object, so the process's current locale stays unchanged.
  locale_t loaded = ::newlocale(LC_ALL_MASK, name.c_str(), static_cast<locale_t>(0));
  if (!loaded) return false;
  ::freelocale(loaded);
  return true;
}

}  // namespace platform::kernel
