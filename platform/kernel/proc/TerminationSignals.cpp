#include "platform/kernel/proc/TerminationSignals.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <memory>
#include <mutex>

#include "platform/core/Log.h"
#include "platform/core/RunLoop.h"
#include "platform/kernel/io/DescriptorWatch.h"

namespace platform::kernel {
namespace {

constexpr const char* kCategory = "platform/signals";
constexpr int kSignals[] = {SIGTERM, SIGINT, SIGHUP};

std::mutex installMutex;
int pipeRead = -1;
volatile sig_atomic_t pipeWrite = -1;
// Held by pointer: a program that ends through exit() (Qt does on a lost X
// connection) without uninstalling must not destroy a running watch, which
// would wait for its thread at exit.
DescriptorWatch* reader = nullptr;
std::shared_ptr<TerminationSignals::Handler> currentHandler;
std::mutex handlerMutex;

const char* signalName(int signal) {
  switch (signal) {
    case SIGTERM:
      return "SIGTERM";
    case SIGINT:
      return "SIGINT";
    case SIGHUP:
      return "SIGHUP";
  }
  return "?";
}

void onSignal(int signal) {
  int savedErrno = errno;
  unsigned char byte = static_cast<unsigned char>(signal);
  int fd = pipeWrite;
  if (fd >= 0) {
    // The pipe does not block; when it is full, earlier signals are still
    // waiting to be handled, which is enough.
    [[maybe_unused]] ssize_t n = ::write(fd, &byte, 1);
  }
  errno = savedErrno;
}

// Hands every signal waiting in the pipe to the main run loop.
DescriptorWatch::Next readSignals(int fd) {
  unsigned char bytes[16];
  for (;;) {
    ssize_t n = ::read(fd, bytes, sizeof bytes);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return DescriptorWatch::Next::keepWatching;
    if (n <= 0) return DescriptorWatch::Next::stop;
    std::shared_ptr<TerminationSignals::Handler> handler;
    {
      std::lock_guard lock(handlerMutex);
      handler = currentHandler;
    }
    for (ssize_t i = 0; i < n; ++i) {
      int signal = bytes[i];
      logInfo(kCategory, "Received signal {} ({})", signal, signalName(signal));
      if (handler) mainRunLoop().post([handler, signal] { (*handler)(signal); });
    }
  }
}

}  // namespace

bool TerminationSignals::install(Handler handler) {
  std::lock_guard lock(installMutex);
  {
    std::lock_guard handlerLock(handlerMutex);
    currentHandler = std::make_shared<Handler>(std::move(handler));
  }
  if (pipeRead >= 0) return true;

  int fds[2];
  if (::pipe2(fds, O_CLOEXEC | O_NONBLOCK) != 0) {
    logError(kCategory, "No pipe for the termination signals ({})", std::strerror(errno));
    return false;
  }
  auto watch = std::make_unique<DescriptorWatch>();
  const int readEnd = fds[0];
  if (!watch->start(readEnd, kCategory, [readEnd] { return readSignals(readEnd); })) {
    ::close(fds[0]);
    ::close(fds[1]);
    logError(kCategory, "No thread for the termination signals ({})", std::strerror(watch->error()));
    return false;
  }
  reader = watch.release();
  pipeRead = fds[0];
  pipeWrite = fds[1];

  struct sigaction action {};
  action.sa_handler = onSignal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  for (int signal : kSignals) ::sigaction(signal, &action, nullptr);
  return true;
}

void TerminationSignals::uninstall() {
  std::lock_guard lock(installMutex);
  if (pipeRead < 0) return;
  struct sigaction action {};
  action.sa_handler = SIG_DFL;
  sigemptyset(&action.sa_mask);
  for (int signal : kSignals) ::sigaction(signal, &action, nullptr);

  int writeEnd = pipeWrite;
  pipeWrite = -1;
  delete reader;  // stops the watch and waits for its thread
  reader = nullptr;
  ::close(writeEnd);
  ::close(pipeRead);
  pipeRead = -1;
  std::lock_guard handlerLock(handlerMutex);
  currentHandler.reset();
}

}  // namespace platform::kernel
