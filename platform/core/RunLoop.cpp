#include "platform/core/RunLoop.h"

#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <utility>

namespace platform {

namespace {

// The installed loop. Never destroyed: threads may still post while the
// process's statics are destroyed at exit.
struct Installed {
  std::mutex mutex;
  std::shared_ptr<RunLoop> loop;
};
Installed& installed() {
  static auto* state = new Installed;
  return *state;
}

std::shared_ptr<RunLoop> currentLoop() {
  auto& state = installed();
  std::lock_guard lock(state.mutex);
  return state.loop;
}

// What mainRunLoop() hands out: each call holds the loop installed at that
// moment for its duration, so a loop replaced or uninstalled meanwhile is
// never used after it was destroyed.
class MainRunLoop final : public RunLoop {
 public:
  void post(std::function<void()> fn) override {
    if (auto loop = currentLoop()) loop->post(std::move(fn));
  }
  void postDelayed(double seconds, std::function<void()> fn) override {
    if (auto loop = currentLoop()) loop->postDelayed(seconds, std::move(fn));
  }
  std::shared_ptr<Timer> scheduleRepeating(double seconds, std::function<void()> fn) override {
    auto loop = currentLoop();
    if (!loop) return std::make_shared<EndedTimer>(seconds);
    return loop->scheduleRepeating(seconds, std::move(fn));
  }
  bool isLoopThread() const override {
    auto loop = currentLoop();
    return loop && loop->isLoopThread();
  }
  void end() override {
    if (auto loop = currentLoop()) loop->end();
  }

 private:
  struct EndedTimer final : Timer {
    explicit EndedTimer(double seconds) : seconds(seconds) {}
    void invalidate() override {}
    bool isValid() const override { return false; }
    double interval() const override { return seconds; }
    double seconds;
  };
};

}  // namespace

RunLoop& mainRunLoop() {
  static auto* proxy = new MainRunLoop;
  if (!hasMainRunLoop()) {
    std::fputs("Ostravo: no main run loop installed\n", stderr);
    std::abort();
  }
  return *proxy;
}

bool hasMainRunLoop() { return currentLoop() != nullptr; }

void setMainRunLoop(std::shared_ptr<RunLoop> loop) {
  std::shared_ptr<RunLoop> previous;  // destroyed after the lock is released
  auto& state = installed();
  std::lock_guard lock(state.mutex);
  previous = std::exchange(state.loop, std::move(loop));
}

void endMainRunLoop() {
  if (auto loop = currentLoop()) loop->end();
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
