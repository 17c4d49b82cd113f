/*
 * Watches temporary folders and counts how often the observer calls its handler. The calls come
 * from a thread other than the main one, so the tests wait for a count to be reached or to stop
 * moving before they judge it. One change may lead to more than one call, so a settled count
 * serves as the baseline for the next change, and at least one further call is required.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <thread>

#include "Baselith/Foundation/DirectoryObserver.h"
#include "tests/support/CallCounter.h"
#include "tests/support/LogCapture.h"
#include "tests/support/TempFolder.h"

using namespace Baselith;
using namespace std::chrono_literals;
namespace fs = std::filesystem;

namespace {

using Calls = testing_support::CallCounter;

// Waits until no call has come for a while, then returns the count.
int settledCount(Calls& calls) {
  // No count is ever -1, so the loop sleeps at least once. It ends when two readings 300 ms apart
  // agree, so a result of 0 means that nothing came during that time.
  int last = -1;
  while (calls.count() != last) {
    last = calls.count();
    std::this_thread::sleep_for(300ms);
  }
  return last;
}

}  // namespace

TEST(DirectoryObserver, EntriesCreatedDeletedAndRenamedCallTheHandler) {
  testing_support::TempFolder dir;
  Calls calls;
  DirectoryObserver observer(dir.path(), calls.handler());
  ASSERT_TRUE(observer.isWatching());

  dir.write("new.txt", "x");
  ASSERT_TRUE(calls.waitFor(1));
  // Without settling first, a late call caused by the creation could pass for the one expected
  // from the rename.
  int seen = settledCount(calls);
  fs::rename(dir.path() / "new.txt", dir.path() / "renamed.txt");
  ASSERT_TRUE(calls.waitFor(seen + 1));
  seen = settledCount(calls);
  fs::remove(dir.path() / "renamed.txt");
  ASSERT_TRUE(calls.waitFor(seen + 1));
  seen = settledCount(calls);
  fs::create_directory(dir.path() / "sub");
  ASSERT_TRUE(calls.waitFor(seen + 1));
  EXPECT_FALSE(calls.ranOnMainThread());
}

TEST(DirectoryObserver, WritingIntoAFileInsideIsNoChangeOfTheFolder) {
  testing_support::TempFolder dir;
  const auto file = dir.write("existing.txt", "before");
  Calls calls;
  DirectoryObserver observer(dir.path(), calls.handler());
  {
    // Opening for both reading and writing keeps the file from being truncated. "after!" is as
    // long as "before", so only the content changes. The block closes the stream, which flushes
    // the text before the count is taken.
    std::ofstream out(file, std::ios::in | std::ios::out);
    out << "after!";
  }
  fs::permissions(file, fs::perms::owner_read, fs::perm_options::replace);
  EXPECT_EQ(settledCount(calls), 0);

  // The folder's own attributes do count.
  fs::permissions(dir.path(), fs::perms::owner_all | fs::perms::group_read, fs::perm_options::replace);
  EXPECT_TRUE(calls.waitFor(1));
}

TEST(DirectoryObserver, NoCallAfterDestruction) {
  testing_support::TempFolder dir;
  Calls calls;
  { DirectoryObserver observer(dir.path(), calls.handler()); }
  // The observer is already gone when this change is made, so any call would mean that the watch
  // outlived its destructor.
  dir.write("after.txt", "x");
  EXPECT_EQ(settledCount(calls), 0);
}

TEST(DirectoryObserver, AVanishedFolderEndsTheWatchCleanly) {
  testing_support::TempFolder dir;
  const auto watched = dir.path() / "watched";
  fs::create_directory(watched);
  Calls calls;
  testing_support::LogCapture log;
  DirectoryObserver observer(watched, calls.handler());
  ASSERT_TRUE(observer.isWatching());

  // A rename of the folder itself is a change; the watch follows it.
  fs::rename(watched, dir.path() / "moved");
  ASSERT_TRUE(calls.waitFor(1));
  EXPECT_TRUE(observer.isWatching());

  fs::remove_all(dir.path() / "moved");
  // The watch ends on another thread some time after the removal, so the state is polled with a
  // limit of 10 s.
  const auto deadline = std::chrono::steady_clock::now() + 10s;
  while (observer.isWatching() && std::chrono::steady_clock::now() < deadline) std::this_thread::sleep_for(10ms);
  EXPECT_FALSE(observer.isWatching());
  EXPECT_GE(calls.count(), 2);
  EXPECT_TRUE(log.contains("the watch has ended"));
}

TEST(DirectoryObserver, ALocationThatCannotBeWatchedIsLoggedAndInert) {
  testing_support::TempFolder dir;
  testing_support::LogCapture log;
  Calls calls;
  DirectoryObserver observer(dir.path() / "missing", calls.handler());
  EXPECT_FALSE(observer.isWatching());
  EXPECT_TRUE(log.contains("cannot watch"));
}

TEST(DirectoryObserver, DestroyingFromInsideTheHandlerDoesNotDeadlock) {
  testing_support::TempFolder dir;
  Calls calls;
  std::mutex mutex;
  std::unique_ptr<DirectoryObserver> observer;
  auto inner = calls.handler();
  {
    // The lock covers construction and assignment together. A handler that fires early waits here
    // and then finds the pointer set, instead of moving out an empty one.
    std::lock_guard lock(mutex);
    observer = std::make_unique<DirectoryObserver>(dir.path(), [&] {
      std::unique_ptr<DirectoryObserver> self;
      {
        std::lock_guard lock(mutex);
        self = std::move(observer);
      }
      // The observer is destroyed on the thread that is running its handler, so its destructor
      // must not wait for that handler to finish. The mutex has been released by then.
      self.reset();
      // Counting comes after the reset, so a successful wait below shows that the destructor
      // returned.
      inner();
    });
  }
  dir.write("trigger", "x");
  EXPECT_TRUE(calls.waitFor(1));
  std::lock_guard lock(mutex);
  EXPECT_FALSE(observer);
}
