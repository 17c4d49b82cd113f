/*
 * Runs bash with a prepared environment and turns the finished run into an output text, a code and
 * an exit flag.
 */
#include "Hostara/Shell/Shell.h"

#include "platform/core/Log.h"
#include "platform/core/Utf8.h"
#include "platform/kernel/process/ProgramRun.h"

namespace Hostara {

std::string Shell::locale() {
  // The locale is looked up once per process and then reused.
  static const std::string chosen = [] {
    for (const char* candidate : {"en_US.UTF-8", "C.UTF-8"}) {
      if (platform::kernel::localeExists(candidate)) return std::string(candidate);
    }
    return std::string("C.UTF-8");
  }();
  return chosen;
}

ShellOutput Shell::run(const std::vector<std::string>& arguments) {
  ShellOutput result;
  std::vector<std::string> environment;
  for (auto& entry : platform::kernel::currentEnvironment()) {
    // An inherited LC_ALL is left out so that the one added below is the single entry of that
    // name.
    if (entry.compare(0, 7, "LC_ALL=") != 0) environment.push_back(std::move(entry));
  }
  environment.push_back("LC_ALL=" + locale());

  // The program path is bash's own argv[0]; the caller's strings follow "-c" unchanged, so {"echo
  // $1", "n", "x"} prints x.
  std::vector<std::string> argv{program, "-c"};
  argv.insert(argv.end(), arguments.begin(), arguments.end());
  auto run = platform::kernel::runProgram(program, argv, environment);
  if (!run.started) {
    platform::logWarning("shell", "could not start {}", program);
    result.exitCode = launchFailureCode;
    result.didExit = false;
    return result;
  }
  if (platform::isValidUtf8(run.output)) result.output = std::move(run.output);
  result.exitCode = run.status;
  result.didExit = run.exited;
  return result;
}

}  // namespace Hostara
