// ostravo-fetch: reads one request (platform/core/FetchWire.h) on standard
// input up to its end, makes it, writes one answer on standard output and
// exits. UrlSession starts it once per request; it dies with the thread of
// Ostravo that started it.
//
//   ostravo-fetch [--parent PID]
//
// With --parent it also ends at once when its parent is no longer PID (the
// parent went away before the death signal was set). Exit status 0 means an
// answer was written (an error answer too); 2, that the request could not
// be read; 3, that the answer could not be written.

#include <curl/curl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "fetch/Transfer.h"
#include "platform/core/FetchWire.h"

namespace {

// Far above any request Ostravo makes: the body of a form post.
constexpr std::size_t kMaximumRequestBytes = 64 * 1024 * 1024;

bool readAll(int fd, std::string& out) {
  char buffer[65536];
  for (;;) {
    ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return false;
    if (n == 0) return true;
    if (out.size() + static_cast<std::size_t>(n) > kMaximumRequestBytes) return false;
    out.append(buffer, static_cast<std::size_t>(n));
  }
}

bool writeAll(int fd, const std::string& bytes) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += static_cast<std::size_t>(n);
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  ::prctl(PR_SET_PDEATHSIG, SIGKILL);
  if (argc == 3 && std::strcmp(argv[1], "--parent") == 0) {
    if (::getppid() != static_cast<pid_t>(std::atol(argv[2]))) return 1;
  } else if (argc != 1) {
    std::fputs("usage: ostravo-fetch [--parent PID] < request > answer\n", stderr);
    return 2;
  }
  // A closed reader shows as a failed write, not as a signal.
  ::signal(SIGPIPE, SIG_IGN);

  std::string input;
  if (!readAll(STDIN_FILENO, input)) {
    std::fputs("ostravo-fetch: the request could not be read\n", stderr);
    return 2;
  }
  auto request = platform::fetchwire::decodeRequest(input);
  if (!request) {
    std::fputs("ostravo-fetch: the request is malformed\n", stderr);
    return 2;
  }
  input.clear();
  input.shrink_to_fit();

  std::string answer = platform::fetchwire::encode(fetch::transfer(*request));
  curl_global_cleanup();
  if (!writeAll(STDOUT_FILENO, answer)) return 3;
  return 0;
}
