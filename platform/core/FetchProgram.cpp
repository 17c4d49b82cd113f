/*
 * Finds the fetch program and runs a command as a child process, feeding its input while draining
 * its two outputs from one poll loop. runChild goes through three stages: spawn with three pipes,
 * pump until both outputs have ended, then reap. One deadline covers pumping and reaping, and the
 * cancel descriptor is watched in both. Once the child has started, the paths that give up early
 * go through killAndReap, so no zombie is left behind.
 */
#include "platform/core/FetchProgram.h"

#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <thread>

#include "platform/core/Spawn.h"

namespace platform {

namespace {

constexpr std::size_t kErrorOutputKept = 4096;

std::mutex overrideMutex;
std::vector<std::string> commandOverride;

// A write to a child that has gone away fails with EPIPE instead of raising
// SIGPIPE for the whole process: SIGPIPE is blocked on this thread while the
// child runs, and one raised here is taken back before the old mask returns.
class PipeSignalBlock {
 public:
  PipeSignalBlock() {
    sigemptyset(&set_);
    sigaddset(&set_, SIGPIPE);
    ::pthread_sigmask(SIG_BLOCK, &set_, &old_);
    // A SIGPIPE already pending here belongs to someone else, so the destructor must leave it in
    // place.
    sigset_t pending;
    sigpending(&pending);
    wasPending_ = sigismember(&pending, SIGPIPE) == 1;
  }
  ~PipeSignalBlock() {
    if (!wasPending_) {
      // With a zero timeout, sigtimedwait takes a pending signal or returns at once. This must
      // come before the mask is restored, or the pending SIGPIPE would be delivered then.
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

// An exit with code 3 gives exited = true and status 3; a death by SIGKILL gives exited = false
// and status 9.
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

// Whether the cancel descriptor has been signalled, waiting at most `ms`.
bool cancelledWithin(int cancelFd, int ms) {
  // Without a descriptor this still sleeps for `ms`, so the reaping loop that calls it does not
  // spin.
  if (cancelFd < 0) {
    if (ms > 0) std::this_thread::sleep_for(std::chrono::milliseconds(ms));
    return false;
  }
  pollfd fd{cancelFd, POLLIN, 0};
  int ready = ::poll(&fd, 1, ms);
  return ready > 0 && fd.revents != 0;
}

}  // namespace

std::vector<std::string> fetchCommand(std::string* lookedIn) {
  {
    std::lock_guard lock(overrideMutex);
    // The override is returned exactly as set, without "--parent" being added.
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
                  std::size_t outputCap, int cancelFd) {
  ChildRun run;
  if (command.empty()) {
    run.detail = "no program";
    return run;
  }
  if (cancelledWithin(cancelFd, 0)) {
    run.outcome = ChildRun::Outcome::cancelled;
    return run;
  }
  Pipe in, out, err;
  if (!in.ok() || !out.ok() || !err.ok()) {
    run.detail = std::string("no pipe: ") + std::strerror(errno);
    return run;
  }
  PipeSignalBlock pipeSignal;

  pid_t pid = -1;
  int spawned = spawnProgram(pid, command[0], command, nullptr, in.read(), out.write(), err.write());
  // The parent must drop its copies of the child's ends. While it held a write end, the read side
  // would never see end of file and the loop below would run to the limit.
  in.closeRead();
  out.closeWrite();
  err.closeWrite();
  if (spawned != 0) {
    run.detail = std::strerror(spawned);
    return run;
  }
  ::fcntl(in.write(), F_SETFL, ::fcntl(in.write(), F_GETFL) | O_NONBLOCK);

  const auto deadline = std::chrono::steady_clock::now() + limit;
  auto remaining = [&] {
    // The cast drops fractions, so less than a millisecond left counts as 0, which means the time
    // is up.
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    return static_cast<int>(std::clamp<long long>(left.count(), 0, INT_MAX));
  };
  std::size_t written = 0;
  // With nothing to send, the child gets end of file on its input at once.
  if (input.empty()) in.closeWrite();
  char buffer[65536];
  while (out.read() >= 0 || err.read() >= 0) {
    // A descriptor of -1 is left out by poll.
    pollfd fds[4] = {{in.write(), POLLOUT, 0}, {out.read(), POLLIN, 0}, {err.read(), POLLIN, 0}, {cancelFd, POLLIN, 0}};
    int timeout = remaining();
    int ready = timeout > 0 ? ::poll(fds, 4, timeout) : 0;
    if (ready < 0 && errno == EINTR) continue;
    if (ready <= 0) {
      killAndReap(pid, run);
      run.outcome = ChildRun::Outcome::timedOut;
      return run;
    }
    if (fds[3].revents) {
      killAndReap(pid, run);
      run.outcome = ChildRun::Outcome::cancelled;
      return run;
    }
    if (fds[0].revents) {
      // The descriptor is non-blocking, so input larger than the pipe goes out in pieces between
      // reads. A blocking write could stall both sides, with the child waiting for its own output
      // to be drained.
      ssize_t n = ::write(in.write(), input.data() + written, input.size() - written);
      if (n > 0) written += static_cast<std::size_t>(n);
      // A child that stops reading early causes EPIPE, which only ends the input; its output is
      // still collected. Closing after the last byte gives the child its end of file.
      if ((n < 0 && errno != EAGAIN && errno != EINTR) || written == input.size()) in.closeWrite();
    }
    for (int i : {1, 2}) {
      if (!fds[i].revents) continue;
      Pipe& pipe = i == 1 ? out : err;
      ssize_t n = ::read(pipe.read(), buffer, sizeof buffer);
      if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
      if (n <= 0) {
        pipe.closeRead();
      } else if (i == 2) {
        // Past the cap the bytes are still read but dropped, so a talkative child never blocks on
        // a full pipe. With 4000 bytes kept and 500 read, 96 are appended.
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
    // The output is already complete, so a child killed here still counts as finished; `exited`
    // and `status` show how it ended.
    if (remaining() == 0) {
      killAndReap(pid, run);
      break;
    }
    if (cancelledWithin(cancelFd, 1)) {
      killAndReap(pid, run);
      run.outcome = ChildRun::Outcome::cancelled;
      return run;
    }
  }
  run.outcome = ChildRun::Outcome::finished;
  return run;
}

}  // namespace platform
