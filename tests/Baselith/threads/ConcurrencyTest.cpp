// Many threads at once on the queue primitives, the thread-safe dictionary,
// the data store and the identifiers. Also run under ThreadSanitizer.

#include <gtest/gtest.h>

#include <atomic>
#include <barrier>
#include <future>
#include <stdexcept>
#include <thread>

#include "Baselith/DataProvider/BLDictionary.h"
#include "Baselith/DataProvider/DataStore.h"
#include "Baselith/DataProvider/NumberIdentifier.h"
#include "Baselith/DataProvider/StringIdentifier.h"
#include "Baselith/DataProvider/WrappedIdentifier.h"
#include "platform/core/SerialQueue.h"
#include "tests/support/Threads.h"

using namespace Baselith;
using platform::Number;

namespace {

using testing_support::kThreads;
using testing_support::onThreads;

}  // namespace

TEST(ThreadedObjectThreads, EveryThreadReadsItsOwnAsynchronousWrites) {
  BLDictionary<int, int> map;
  std::atomic<int> misses{0};
  onThreads([&](int t) {
    for (int i = 0; i < 2000; ++i) {
      const int key = t * 100000 + i;
      map.set(key, i);
      if (map.get(key) != i) ++misses;
      if (i % 3 == 0) map.set(key, std::nullopt);
      if (i % 3 == 0 && map.contains(key)) ++misses;
    }
  });
  EXPECT_EQ(misses.load(), 0);
  EXPECT_EQ(map.count(), static_cast<size_t>(kThreads * (2000 - 667)));
}

TEST(ThreadedObjectThreads, ExclusiveWritesAreNeverLost) {
  for (auto type : {ThreadingType::concurrent, ThreadingType::serial}) {
    ThreadedObject<long> counter(0, type);
    onThreads([&](int t) {
      for (int i = 0; i < 3000; ++i) {
        if (i % 2) {
          counter.writeAsync([](long& v) { ++v; });
        } else {
          counter.write([](long& v) { return ++v; });
        }
        // A callback that queues another write on its own object.
        if (i % 100 == t) {
          counter.read([&](const long&) {
            counter.writeAsync([](long& v) { ++v; });
            return 0;
          });
        }
        counter.read([](const long& v) { return v; });
      }
    });
    const long extra = kThreads * 30;  // i % 100 == t hits 30 times per thread
    EXPECT_EQ(counter.read([](const long& v) { return v; }), kThreads * 3000 + extra);
  }
}

TEST(NumberIdentifierThreads, IncrementsAndHistoryReadsFromManyThreads) {
  auto counter = NumberIdentifier::make("N_TT_DL", {.category = IdentifierCategory::size});
  counter->setValue(std::uint64_t{0});
  std::atomic<int> badLengths{0};
  onThreads([&](int t) {
    for (int i = 0; i < 2000; ++i) {
      if (t % 2 == 0) {
        counter->addValue(Number::fromUInt64(1));
      } else {
        if (counter->history().size() != 60) ++badLengths;
        (void)counter->description();
        (void)counter->min();
        (void)counter->max();
        if (i == 1000) counter->setIcon(nullptr);
      }
    }
  });
  EXPECT_EQ(badLengths.load(), 0);
  EXPECT_EQ(counter->rawValue()->unsignedLongLongValue(), static_cast<std::uint64_t>(kThreads / 2 * 2000));
}

TEST(DataStoreThreads, RegistersAliasesMergesAndLooksUpFromManyThreads) {
  DataStore merged;
  std::vector<std::unique_ptr<DataStore>> own(kThreads);
  for (auto& store : own) store = std::make_unique<DataStore>();
  std::atomic<int> misses{0};

  onThreads([&](int t) {
    DataStore& mine = *own[t];
    for (int i = 0; i < 200; ++i) {
      const std::string key = "T" + std::to_string(t) + "_" + std::to_string(i);
      if (i % 2) {
        mine.add(NumberIdentifier::make(key));
        mine.setValue(key, i);
      } else {
        mine.add(std::make_shared<StringIdentifier>(key, key, "x"));
        mine.setStringWithRawValue(key, std::to_string(i), Number::fromInt(i));
      }
      merged.add(std::make_shared<WrappedIdentifier>("G" + key, key, key));
      merged.merge(mine);
      // What this thread merged and aliased is visible right away.
      if (merged.valueAs<int>("G" + key) != i) ++misses;
      if (!merged.hasHistory(key)) ++misses;
      // Readers of other threads' entries never see a torn state.
      const std::string other = "GT" + std::to_string((t + 1) % kThreads) + "_" + std::to_string(i / 2);
      (void)merged.stringValue(other);
      (void)merged.history(other);
      if (i % 50 == 0) merged.removeForKey("nothing");
    }
  });
  EXPECT_EQ(misses.load(), 0);
  EXPECT_EQ(merged.data().count(), static_cast<size_t>(kThreads * 200 * 2));

  // Resizing histories while values keep arriving.
  onThreads([&](int t) {
    for (int i = 0; i < 200; ++i) {
      if (t == 0 && i % 20 == 0) merged.setHistorySize(30 + i % 7);
      merged.setValue("T" + std::to_string(t) + "_1", i);
      merged.addValue("T" + std::to_string(t) + "_1", 1);
    }
  });
  EXPECT_EQ(merged.valueAs<int>("T3_1"), 200);
}

TEST(SerialQueue, RunsBlocksInOrderOnItsOwnThread) {
  platform::SerialQueue queue("processes");
  EXPECT_EQ(queue.label(), "processes");
  EXPECT_FALSE(queue.isCurrent());
  std::vector<int> order;  // touched only on the queue's thread
  std::atomic<bool> onQueueThread{true};
  for (int i = 0; i < 100; ++i) {
    queue.async([&, i] {
      if (!queue.isCurrent()) onQueueThread = false;
      order.push_back(i);
    });
  }
  queue.waitUntilIdle();
  const auto seen = queue.sync([&] { return order; });
  std::vector<int> expected(100);
  for (int i = 0; i < 100; ++i) expected[i] = i;
  EXPECT_EQ(seen, expected);
  EXPECT_TRUE(onQueueThread);

  // sync from inside a block runs at once instead of waiting for itself.
  EXPECT_EQ(queue.sync([&] { return queue.sync([] { return 7; }); }), 7);
  EXPECT_THROW(queue.sync([]() -> int { throw std::runtime_error("failed"); }), std::runtime_error);
}

// An idle queue runs a sync block on the caller's thread and is held for it:
// a block queued meanwhile runs after it, never beside it (ThreadSanitizer
// sees the plain counter touched by both).
TEST(SerialQueue, SyncOnAnIdleQueueRunsOnTheCallersThreadAndHoldsTheQueue) {
  platform::SerialQueue queue("held");
  queue.waitUntilIdle();
  int counter = 0;
  std::thread::id ranOn;
  bool currentInside = false;
  queue.sync([&] {
    ranOn = std::this_thread::get_id();
    currentInside = queue.isCurrent();
    queue.async([&] { counter = counter * 2; });
    for (int i = 0; i < 10000; ++i) ++counter;
    EXPECT_EQ(queue.sync([] { return 3; }), 3);  // nested: at once
  });
  EXPECT_EQ(ranOn, std::this_thread::get_id());
  EXPECT_TRUE(currentInside);
  EXPECT_FALSE(queue.isCurrent());
  queue.waitUntilIdle();
  EXPECT_EQ(counter, 20000);  // the queued block ran after the held one
}

TEST(SerialQueue, ManyProducersAndDestructionRunsWhatIsQueued) {
  std::atomic<int> ran{0};
  {
    platform::SerialQueue queue("producers");
    onThreads([&](int) {
      for (int i = 0; i < 500; ++i) queue.async([&] { ran.fetch_add(1, std::memory_order_relaxed); });
    });
  }
  EXPECT_EQ(ran.load(), kThreads * 500);
}

TEST(SerialQueue, AQueueReleasedByItsOwnBlockEndsCleanly) {
  auto queue = std::make_shared<platform::SerialQueue>("self-release");
  std::weak_ptr<platform::SerialQueue> weak = queue;
  std::promise<void> released;
  std::promise<void> done;
  queue->async([keep = queue, go = released.get_future().share(), &done]() mutable {
    go.wait();
    keep.reset();  // the last holder lets go, on the queue's own thread
    done.set_value();
  });
  queue.reset();
  released.set_value();
  done.get_future().wait();
  EXPECT_TRUE(weak.expired());
}
