// The Qt run loop at the program's end: once ended (by the program, or when
// its application object starts to go), work posted from any thread is
// dropped, never run and never a crash, also after the application object
// is gone; timers stop and delayed calls never come.

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <atomic>
#include <chrono>
#include <memory>
#include <thread>
#include <vector>

#include "platform/qt/QtRunLoop.h"

namespace {

using Clock = std::chrono::steady_clock;

// Counts the calls made and the call-backs destroyed: a dropped call-back is
// destroyed without being called.
struct Tally {
  std::atomic<int> made{0}, ran{0}, released{0};
};

std::function<void()> counted(const std::shared_ptr<Tally>& tally) {
  ++tally->made;
  auto token = std::shared_ptr<void>(nullptr, [tally](void*) { ++tally->released; });
  return [tally, token] { ++tally->ran; };
}

// Turns the Qt loop until the condition holds or five seconds have passed.
template <class F>
bool processUntil(F condition) {
  auto deadline = Clock::now() + std::chrono::seconds(5);
  while (!condition() && Clock::now() < deadline) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
  return condition();
}

class QtRunLoopEnd : public testing::Test {
 protected:
  void SetUp() override { app_ = std::make_unique<QCoreApplication>(argc_, argv_); }
  void TearDown() override {
    platform::setMainRunLoop(nullptr);
    app_.reset();
  }

  // Workers that post through the main run loop until told to stop, each
  // also asking whether it runs on the loop's thread.
  void startPosting(const std::shared_ptr<Tally>& tally, int threads) {
    for (int i = 0; i < threads; ++i) {
      workers_.emplace_back([this, tally, i] {
        while (!stopPosting_) {
          EXPECT_FALSE(platform::mainRunLoop().isLoopThread());
          if (i % 2) {
            platform::runOnMain(counted(tally));
          } else {
            platform::mainRunLoop().post(counted(tally));
          }
          platform::mainRunLoop().postDelayed(0.001, counted(tally));
          std::this_thread::yield();
        }
      });
    }
  }
  void stopWorkers() {
    stopPosting_ = true;
    for (auto& worker : workers_) worker.join();
    workers_.clear();
  }

  int argc_ = 1;
  char name_[12] = "qt-run-loop";
  char* argv_[2] = {name_, nullptr};
  std::unique_ptr<QCoreApplication> app_;
  std::vector<std::thread> workers_;
  std::atomic<bool> stopPosting_{false};
};

TEST_F(QtRunLoopEnd, PostsFromOtherThreadsAfterTheEndAreDroppedAlsoOnceTheApplicationIsGone) {
  platform::installQtMainRunLoop();
  auto tally = std::make_shared<Tally>();
  startPosting(tally, 4);
  ASSERT_TRUE(processUntil([&] { return tally->ran > 100; })) << "posted work never ran";

  // The program's end: the loop ends while the workers keep posting, then
  // the application object goes, and they post on.
  platform::endMainRunLoop();
  const int ranAtEnd = tally->ran;
  app_.reset();
  const int madeAfterApp = tally->made;
  auto deadline = Clock::now() + std::chrono::seconds(5);
  while (tally->made < madeAfterApp + 1000 && Clock::now() < deadline) std::this_thread::yield();
  EXPECT_GE(tally->made, madeAfterApp + 1000) << "the workers stopped posting";
  EXPECT_TRUE(platform::hasMainRunLoop());
  EXPECT_TRUE(platform::mainRunLoop().isLoopThread());
  stopWorkers();

  EXPECT_EQ(tally->ran, ranAtEnd) << "work ran after the loop had ended";
  // Every call-back is let go: run, dropped on posting or dropped at the end.
  EXPECT_EQ(tally->released, tally->made);
}

TEST_F(QtRunLoopEnd, TheLoopEndsWhenItsApplicationObjectGoes) {
  platform::installQtMainRunLoop();
  auto tally = std::make_shared<Tally>();
  startPosting(tally, 2);
  ASSERT_TRUE(processUntil([&] { return tally->ran > 10; }));
  app_.reset();  // without an explicit end
  const int ranAtEnd = tally->ran;
  const int madeAfterApp = tally->made;
  auto deadline = Clock::now() + std::chrono::seconds(5);
  while (tally->made < madeAfterApp + 1000 && Clock::now() < deadline) std::this_thread::yield();
  stopWorkers();
  EXPECT_EQ(tally->ran, ranAtEnd);
  EXPECT_EQ(tally->released, tally->made);
}

TEST_F(QtRunLoopEnd, TimersAndDelayedCallsStopAtTheEnd) {
  auto loop = std::make_shared<platform::QtRunLoop>(app_.get());
  auto tally = std::make_shared<Tally>();
  int ticks = 0;
  auto timer = loop->scheduleRepeating(0.001, [&] { ++ticks; });
  loop->postDelayed(0.05, counted(tally));  // due after the end
  ASSERT_TRUE(processUntil([&] { return ticks >= 3; })) << "the timer never fired";

  loop->post(counted(tally));  // queued, not run yet
  loop->end();
  EXPECT_FALSE(timer->isValid());
  EXPECT_FALSE(loop->scheduleRepeating(0.001, [&] { ++ticks; })->isValid());
  loop->post(counted(tally));
  loop->postDelayed(0, counted(tally));
  const int ticksAtEnd = ticks;
  // Turns the Qt loop past the delayed call's time.
  auto until = Clock::now() + std::chrono::milliseconds(200);
  while (Clock::now() < until) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
  EXPECT_EQ(ticks, ticksAtEnd);
  EXPECT_EQ(tally->ran, 0);
  timer->invalidate();  // after the end: nothing to do, no crash
  app_.reset();
  EXPECT_EQ(tally->released, tally->made);
}

}  // namespace
