#pragma once
// Finding and running the fetch program (ostravo-fetch, fetch/), which makes
// UrlSession's transfers so that this process never loads libcurl and the
// TLS libraries behind it. One run is one child process: its input is
// written, its output and error output read, and it is reaped, all on the
// calling thread; nothing of it outlives the call.

#include <chrono>
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

inline constexpr std::string_view kFetchProgramName = "ostravo-fetch";

// The command line that runs the fetch program: the program beside the
// running one (/proc/self/exe) or else the one in the build's bin folder
// (for test programs, which live elsewhere), with "--parent <our pid>".
// Empty when neither exists; `lookedIn` then names the places tried.
std::vector<std::string> fetchCommand(std::string* lookedIn = nullptr);

// Tests: run this command line instead of the fetch program (an empty one
// restores the search above).
void setFetchCommandForTesting(std::vector<std::string> command);

struct ChildRun {
  enum class Outcome {
    finished,       // the output was read to its end and the program ended
    couldNotStart,  // `detail` says why
    timedOut,       // no end of output within the limit: the program was killed
    outputTooLong,  // more output than the cap: the program was killed
    cancelled,      // the cancel descriptor was signalled: the program was killed
  };
  Outcome outcome = Outcome::couldNotStart;
  std::string output;
  std::string errorOutput;  // its beginning only
  std::string detail;
  // How the program ended (when it was started): an exit status, or the
  // signal that ended it.
  bool exited = false;
  int status = 0;
};

// Starts the command (a path and its arguments; no shell, no search of PATH)
// with `input` on its standard input, and collects at most `outputCap`
// bytes of its standard output. Only the three standard descriptors are
// passed on, every signal is at its default and none is blocked. After
// `limit` without the end of its output, the child is killed (SIGKILL).
// When `cancelFd` (if not -1) becomes readable or hangs up, the child is
// killed and reaped at once and the run ends as cancelled; one signalled
// before the call starts nothing.
ChildRun runChild(const std::vector<std::string>& command, std::string_view input, std::chrono::milliseconds limit,
                  std::size_t outputCap, int cancelFd = -1);

}  // namespace platform
