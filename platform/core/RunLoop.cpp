#include "platform/core/RunLoop.h"

#include <cstdio>
#include <cstdlib>
#include <mutex>

namespace platform {

namespace {
std::mutex loopMutex;
std::shared_ptr<RunLoop> mainLoop;
}  // namespace

RunLoop& mainRunLoop() {
  std::lock_guard lock(loopMutex);
  if (!mainLoop) {
    std::fputs("Ostravo: no main run loop installed\n", stderr);
    std::abort();
  }
  return *mainLoop;
}

bool hasMainRunLoop() {
  std::lock_guard lock(loopMutex);
  return mainLoop != nullptr;
}

void setMainRunLoop(std::shared_ptr<RunLoop> loop) {
  std::lock_guard lock(loopMutex);
  mainLoop = std::move(loop);
}

void runOnMain(std::function<void()> fn) {
  RunLoop& loop = mainRunLoop();
  if (loop.isLoopThread()) {
    fn();
  } else {
    loop.post(std::move(fn));
  }
}

}  // namespace platform
