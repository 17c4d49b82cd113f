/*
 * Makes named network namespaces by running the ip program and holds an open descriptor to each.
 * Configuration goes through ip by name, while threads enter through setns() on the descriptor.
 * The name contains the id of the creating process, which lets a later run recognise namespaces
 * whose process has died and delete them before making its own.
 */
#include "tests/support/NetworkNamespace.h"

#include <fcntl.h>
#include <sched.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <thread>

extern char** environ;

namespace testing_support {

namespace {

constexpr const char* kPrefix = "ostravo-test-";

// Namespaces named ostravo-test-<pid>-<n> whose process is gone.
void removeAbandonedNamespaces() {
  std::error_code error;
  // With the error code given, a missing /run/netns yields an empty loop instead of an exception.
  for (const auto& entry : std::filesystem::directory_iterator("/run/netns", error)) {
    std::string name = entry.path().filename().string();
    if (name.rfind(kPrefix, 0) != 0) continue;
    // atol() stops at the next dash, so "ostravo-test-4711-0" gives 4711; a name without a number
    // gives 0 and is skipped.
    pid_t pid = static_cast<pid_t>(std::atol(name.c_str() + std::strlen(kPrefix)));
    if (pid <= 0 || pid == ::getpid()) continue;
    // Signal 0 only checks for existence. ESRCH alone proves the process gone; EPERM, for one,
    // means it is running under another user.
    if (::kill(pid, 0) == 0 || errno != ESRCH) continue;
    runProgram({"ip", "netns", "delete", name});
  }
}

}  // namespace

int runProgram(const std::vector<std::string>& argv, std::string* output) {
  if (argv.empty()) return -1;
  int pipeFds[2];
  // Close-on-exec keeps the original pipe ends out of the child, while the copies made by dup2 as
  // its output and error stay open.
  if (::pipe2(pipeFds, O_CLOEXEC) != 0) return -1;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, pipeFds[1], STDOUT_FILENO);
  posix_spawn_file_actions_adddup2(&actions, pipeFds[1], STDERR_FILENO);
  std::vector<char*> args;
  for (const auto& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
  args.push_back(nullptr);
  pid_t pid = 0;
  int spawned = ::posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  ::close(pipeFds[1]);
  // This process's write end has to be closed by now, or read() would never report the end. The
  // output is drained before waitpid(), because a child facing a full pipe would block and never
  // exit.
  std::string text;
  char buffer[4096];
  for (;;) {
    ssize_t n = ::read(pipeFds[0], buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    text.append(buffer, static_cast<size_t>(n));
  }
  ::close(pipeFds[0]);
  if (output) *output = text;
  if (spawned != 0) {
    // posix_spawnp() returns the error number itself, so that value is used here rather than
    // errno.
    if (output) *output = std::string("cannot start ") + argv[0] + ": " + std::strerror(spawned);
    return -1;
  }
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  // A program ended by a signal also gives -1.
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::unique_ptr<NetworkNamespace> NetworkNamespace::create(std::string* whyNot) {
  auto fail = [&](std::string reason) -> std::unique_ptr<NetworkNamespace> {
    if (whyNot) *whyNot = std::move(reason);
    return nullptr;
  };
  if (::geteuid() != 0) return fail("creating network namespaces needs root");
  std::string output;
  if (runProgram({"ip", "-V"}, &output) != 0) return fail("iproute2 (ip) is not available: " + output);
  removeAbandonedNamespaces();
  static std::atomic<int> counter{0};
  std::string name = kPrefix + std::to_string(::getpid()) + "-" + std::to_string(counter++);
  if (runProgram({"ip", "netns", "add", name}, &output) != 0) {
    return fail("cannot create a network namespace: " + output);
  }
  int fd = ::open(("/run/netns/" + name).c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    runProgram({"ip", "netns", "delete", name});
    return fail("cannot open the new network namespace: " + std::string(std::strerror(errno)));
  }
  // From here the object owns the name and the descriptor, so the failure return below also
  // deletes the namespace.
  std::unique_ptr<NetworkNamespace> space(new NetworkNamespace(name, fd));
  // The loopback interface of a new namespace starts out down.
  if (!space->ip({"link", "set", "lo", "up"}, &output)) return fail("cannot use the new network namespace: " + output);
  return space;
}

// The descriptor is closed first because an open one would keep the namespace alive after its name
// is deleted.
NetworkNamespace::~NetworkNamespace() {
  ::close(fd_);
  runProgram({"ip", "netns", "delete", name_});
}

bool NetworkNamespace::ip(const std::vector<std::string>& args, std::string* error) const {
  std::vector<std::string> argv{"ip", "-n", name_};
  argv.insert(argv.end(), args.begin(), args.end());
  return runProgram(argv, error) == 0;
}

bool NetworkNamespace::ipBatch(const std::vector<std::string>& lines, std::string* error) const {
  // A writable array, since mkstemp() replaces the X characters in place with the name it chose.
  char path[] = "/tmp/ostravo-ip-batch-XXXXXX";
  int fd = ::mkstemp(path);
  if (fd < 0) {
    if (error) *error = std::strerror(errno);
    return false;
  }
  std::string text;
  for (const auto& line : lines) text += line + "\n";
  bool written = ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
  ::close(fd);
  bool ok = written && ip({"-batch", path}, error);
  ::unlink(path);
  return ok;
}

bool NetworkNamespace::runInside(const std::function<void()>& fn) const {
  bool entered = false;
  // setns() changes only the thread that calls it, so a short-lived worker leaves the caller's
  // network as it was. fn must not throw: an exception leaving a thread's function ends the
  // process. The join below also makes reading entered sound without a lock.
  std::thread worker([&] {
    if (::setns(fd_, CLONE_NEWNET) != 0) return;
    entered = true;
    fn();
  });
  worker.join();
  return entered;
}

NetworkNamespace::Entry::Entry(const NetworkNamespace& space) {
  // The network namespace belongs to a thread, so the way back is taken from thread-self, not from
  // the process. The guard must be destroyed on the thread that made it.
  home_ = ::open("/proc/thread-self/ns/net", O_RDONLY | O_CLOEXEC);
  if (home_ < 0) return;
  active_ = ::setns(space.fd_, CLONE_NEWNET) == 0;
}

NetworkNamespace::Entry::~Entry() {
  if (home_ < 0) return;
  if (active_) ::setns(home_, CLONE_NEWNET);
  ::close(home_);
}

}  // namespace testing_support
