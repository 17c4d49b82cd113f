/*
 * Brings SIGTERM, SIGINT and SIGHUP to the main run loop, where the installed handler runs as
 * ordinary code. The signal handler itself only writes the signal's number to a pipe; a reader
 * thread takes it from there, logs it and posts the call. Installing again swaps the handler and
 * keeps the pipe and thread, while uninstalling restores the default actions before it stops the
 * thread.
 */
#include "Ostravo_Pro/Core/TerminationSignals.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <memory>
#include <mutex>
#include <thread>

#include "platform/core/Log.h"
#include "platform/core/RunLoop.h"

namespace Ostravo {
namespace {

constexpr const char* kCategory = "Signals";
constexpr int kSignals[] = {SIGTERM, SIGINT, SIGHUP};
constexpr unsigned char kStop = 0;  // no signal has the number 0

std::mutex installMutex;
// Also tells whether the pipe and thread are set up: -1 means they are not.
int pipeRead = -1;
volatile sig_atomic_t pipeWrite = -1;
// Held by pointer: a program that ends through exit() (Qt does on a lost X
// connection) without uninstalling must not destroy a running thread object,
// which would abort it.
std::thread* reader = nullptr;
std::shared_ptr<TerminationSignals::Handler> currentHandler;
// Separate from installMutex, which uninstall() holds while it joins the reader; the reader may
// need this one to finish.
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
  // write() may change errno, which the interrupted code may be about to check.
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

void readSignals(int fd) {
  for (;;) {
    unsigned char byte = 0;
    ssize_t n = ::read(fd, &byte, 1);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0 || byte == kStop) return;
    int signal = byte;
    std::shared_ptr<TerminationSignals::Handler> handler;
    {
      std::lock_guard lock(handlerMutex);
      handler = currentHandler;
    }
    platform::logInfo(kCategory, "Received signal {} ({})", signal, signalName(signal));
    // The task shares ownership of the handler, so a call already posted still works after
    // uninstall() or a swap.
    if (handler) platform::mainRunLoop().post([handler, signal] { (*handler)(signal); });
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
  if (::pipe2(fds, O_CLOEXEC) != 0) {
    platform::logError(kCategory, "No pipe for the termination signals ({})", std::strerror(errno));
    return false;
  }
  ::fcntl(fds[1], F_SETFL, ::fcntl(fds[1], F_GETFL) | O_NONBLOCK);
  try {
    reader = new std::thread(readSignals, fds[0]);
  } catch (const std::exception& error) {
    ::close(fds[0]);
    ::close(fds[1]);
    platform::logError(kCategory, "No thread for the termination signals ({})", error.what());
    return false;
  }
  pipeRead = fds[0];
  // Set before the handlers are registered, so the first signal already finds the pipe.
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
  ::fcntl(writeEnd, F_SETFL, ::fcntl(writeEnd, F_GETFL) & ~O_NONBLOCK);
  unsigned char stop = kStop;
  // The write end blocks by now: with a full pipe this waits for the reader to make room, as
  // join() would never return if the stop byte were lost.
  while (::write(writeEnd, &stop, 1) < 0 && errno == EINTR) {
  }
  if (reader) {
    reader->join();
    delete reader;
    reader = nullptr;
  }
  ::close(writeEnd);
  ::close(pipeRead);
  pipeRead = -1;
  std::lock_guard handlerLock(handlerMutex);
  currentHandler.reset();
}

}  // namespace Ostravo
