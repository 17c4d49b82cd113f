#include "platform/core/FetchProgram.h"

#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <thread>

extern char** environ;

namespace platform {

namespace {

constexpr std::size_t kErrorOutputKept = 4096;

std::mutex overrideMutex;
std::vector<std::string> commandOverride;

// Both ends close on exec: a child started by another thread meanwhile gets
// neither.
struct Pipe {
  int fds[2] = {-1, -1};
  Pipe() {
    if (::pipe2(fds, O_CLOEXEC) != 0) fds[0] = fds[1] = -1;
  }
  ~Pipe() {
    closeEnd(0);
    closeEnd(1);
  }
  bool ok() const { return fds[0] >= 0; }
  void closeEnd(int end) {
    if (fds[end] >= 0) ::close(fds[end]);
    fds[end] = -1;
  }
};

// A write to a child that has gone away fails with EPIPE instead of raising
// SIGPIPE for the whole process: SIGPIPE is blocked on this thread while the
// child runs, and one raised here is taken back before the old mask returns.
class PipeSignalBlock {
 public:
  PipeSignalBlock() {
    sigemptyset(&set_);
    sigaddset(&set_, SIGPIPE);
    ::pthread_sigmask(SIG_BLOCK, &set_, &old_);
    sigset_t pending;
    sigpending(&pending);
    wasPending_ = sigismember(&pending, SIGPIPE) == 1;
  }
  ~PipeSignalBlock() {
    if (!wasPending_) {
      timespec zero{};
      while (::sigtimedwait(&set_, nullptr, &zero) > 0) {
      }
    }
    ::pthread_sigmask(SIG_SETMASK, &old_, nullptr);
  }

 private:
  sigset_t set_, old_;
  bool wasPending_ = false;
};

std::vector<char*> pointers(std::vector<std::string>& texts) {
  std::vector<char*> result;
  for (auto& t : texts) result.push_back(t.data());
  result.push_back(nullptr);
  return result;
}

void recordEnd(ChildRun& run, int status) {
  run.exited = WIFEXITED(status);
  run.status = run.exited ? WEXITSTATUS(status) : WIFSIGNALED(status) ? WTERMSIG(status) : 0;
}

void killAndReap(pid_t pid, ChildRun& run) {
  ::kill(pid, SIGKILL);
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  recordEnd(run, status);
}

}  // namespace

std::vector<std::string> fetchCommand(std::string* lookedIn) {
  {
    std::lock_guard lock(overrideMutex);
    if (!commandOverride.empty()) return commandOverride;
  }
  std::vector<std::filesystem::path> places;
  std::error_code error;
  auto self = std::filesystem::read_symlink("/proc/self/exe", error);
  if (!error) places.push_back(self.parent_path());
#ifdef OSTRAVO_FETCH_BUILD_BIN
  places.emplace_back(OSTRAVO_FETCH_BUILD_BIN);
#endif
  std::string tried;
  for (const auto& place : places) {
    auto program = place / kFetchProgramName;
    if (::access(program.c_str(), X_OK) == 0) return {program.string(), "--parent", std::to_string(::getpid())};
    tried += (tried.empty() ? "" : ", ") + place.string();
  }
  if (lookedIn) *lookedIn = tried;
  return {};
}

void setFetchCommandForTesting(std::vector<std::string> command) {
  std::lock_guard lock(overrideMutex);
  commandOverride = std::move(command);
}

ChildRun runChild(const std::vector<std::string>& command, std::string_view input, std::chrono::milliseconds limit,
                  std::size_t outputCap) {
  ChildRun run;
  if (command.empty()) {
    run.detail = "no program";
    return run;
  }
  Pipe in, out, err;
  if (!in.ok() || !out.ok() || !err.ok()) {
    run.detail = std::string("no pipe: ") + std::strerror(errno);
    return run;
  }
  PipeSignalBlock pipeSignal;

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, in.fds[0], STDIN_FILENO);
  posix_spawn_file_actions_adddup2(&actions, out.fds[1], STDOUT_FILENO);
  posix_spawn_file_actions_adddup2(&actions, err.fds[1], STDERR_FILENO);
  // Descriptors opened elsewhere without close-on-exec stay here too.
  posix_spawn_file_actions_addclosefrom_np(&actions, STDERR_FILENO + 1);
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  sigset_t all, none;
  sigfillset(&all);
  sigemptyset(&none);
  posix_spawnattr_setsigdefault(&attributes, &all);
  posix_spawnattr_setsigmask(&attributes, &none);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);
  std::vector<std::string> argv = command;
  auto argPointers = pointers(argv);
  pid_t pid = -1;
  int spawned = ::posix_spawn(&pid, argv[0].c_str(), &actions, &attributes, argPointers.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attributes);
  in.closeEnd(0);
  out.closeEnd(1);
  err.closeEnd(1);
  if (spawned != 0) {
    run.detail = std::strerror(spawned);
    return run;
  }
  ::fcntl(in.fds[1], F_SETFL, ::fcntl(in.fds[1], F_GETFL) | O_NONBLOCK);

  const auto deadline = std::chrono::steady_clock::now() + limit;
  auto remaining = [&] {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    return static_cast<int>(std::clamp<long long>(left.count(), 0, INT_MAX));
  };
  std::size_t written = 0;
  if (input.empty()) in.closeEnd(1);
  char buffer[65536];
  while (out.fds[0] >= 0 || err.fds[0] >= 0) {
    pollfd fds[3] = {{in.fds[1], POLLOUT, 0}, {out.fds[0], POLLIN, 0}, {err.fds[0], POLLIN, 0}};
    int timeout = remaining();
    int ready = timeout > 0 ? ::poll(fds, 3, timeout) : 0;
    if (ready < 0 && errno == EINTR) continue;
    if (ready <= 0) {
      killAndReap(pid, run);
      run.outcome = ChildRun::Outcome::timedOut;
      return run;
    }
    if (fds[0].revents) {
      ssize_t n = ::write(in.fds[1], input.data() + written, input.size() - written);
      if (n > 0) written += static_cast<std::size_t>(n);
      if ((n < 0 && errno != EAGAIN && errno != EINTR) || written == input.size()) in.closeEnd(1);
    }
    for (int i : {1, 2}) {
      if (!fds[i].revents) continue;
      Pipe& pipe = i == 1 ? out : err;
      ssize_t n = ::read(pipe.fds[0], buffer, sizeof buffer);
      if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
      if (n <= 0) {
        pipe.closeEnd(0);
      } else if (i == 2) {
        run.errorOutput.append(buffer, std::min<std::size_t>(n, kErrorOutputKept - run.errorOutput.size()));
      } else if (run.output.size() + static_cast<std::size_t>(n) > outputCap) {
        killAndReap(pid, run);
        run.outcome = ChildRun::Outcome::outputTooLong;
        return run;
      } else {
        run.output.append(buffer, static_cast<std::size_t>(n));
      }
    }
  }

  // The output has ended, which is how the program exits; one that closes it
  // and stays is waited for until the limit.
  for (;;) {
    int status = 0;
    pid_t ended = ::waitpid(pid, &status, WNOHANG);
    if (ended == pid) {
      recordEnd(run, status);
      break;
    }
    if (ended < 0 && errno != EINTR) break;  // reaped elsewhere: nothing to wait for
    if (remaining() == 0) {
      killAndReap(pid, run);
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  run.outcome = ChildRun::Outcome::finished;
  return run;
}

}  // namespace platform
