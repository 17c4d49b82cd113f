/*
 * Checks the ordering rules of ThreadedObject, which guards a value behind a labelled queue, and
 * of BLDictionary, the keyed store offered with it. Asynchronous writes return at once, while read
 * and write wait and hand back the callback's result. The tests rely on a read seeing the writes
 * submitted before it, so they need no sleeps or extra locks.
 */
#include <gtest/gtest.h>

#include <stdexcept>

#include "Baselith/DataProvider/BLDictionary.h"

using namespace Baselith;

namespace {
// Returns the number after the fixed prefix, so labels can be compared by distance.
std::int64_t labelNumber(const std::string& label) {
  const std::string prefix = "com.threading.dispatchqueue_";
  EXPECT_EQ(label.rfind(prefix, 0), 0u) << label;
  return std::stoll(label.substr(prefix.size()));
}
}  // namespace

TEST(ThreadedObject, LabelsCountUpAcrossAllKinds) {
  BLDictionary<int, int> first;
  BLDictionary<std::string, double> second;
  ThreadedObject<int> third(0, ThreadingType::serial);
  // The counter is shared by the whole process and earlier objects may have used numbers, so only
  // the steps from n are checked.
  const auto n = labelNumber(first.label());
  EXPECT_EQ(labelNumber(second.label()), n + 1);
  EXPECT_EQ(labelNumber(third.label()), n + 2);
  EXPECT_EQ(third.threadingType(), ThreadingType::serial);
  EXPECT_EQ(first.threadingType(), ThreadingType::concurrent);
}

TEST(ThreadedObject, ReadsSeeEarlierAsynchronousWrites) {
  ThreadedObject<std::vector<int>> object;
  object.writeAsync([](std::vector<int>& v) { v.push_back(1); });
  object.writeAsync([](std::vector<int>& v) { v.push_back(2); });
  EXPECT_EQ(object.read([](const std::vector<int>& v) { return v; }), (std::vector<int>{1, 2}));
  // A synchronous write passes on what its callback returns: two elements from the queued writes
  // plus this one make 3.
  EXPECT_EQ(object.write([](std::vector<int>& v) {
    v.push_back(3);
    return v.size();
  }),
            3u);
  // An exception thrown in the callback reaches the caller of read, and must not leave the queue
  // blocked for the next call.
  EXPECT_THROW(object.read([](const std::vector<int>&) -> int { throw std::runtime_error("callback failed"); }),
               std::runtime_error);
  EXPECT_EQ(object.read([](const std::vector<int>& v) { return v.size(); }), 3u);  // still usable
}

TEST(ThreadedObject, SerialObjectRunsEverythingInSubmissionOrder) {
  ThreadedObject<std::vector<int>> object({}, ThreadingType::serial);
  std::vector<size_t> seenByReads;
  for (int i = 0; i < 5; ++i) {
    object.writeAsync([i](std::vector<int>& v) { v.push_back(i); });
    // Each read waits for the write just queued, so round i sees i + 1 elements.
    seenByReads.push_back(object.read([](const std::vector<int>& v) { return v.size(); }));
  }
  EXPECT_EQ(seenByReads, (std::vector<size_t>{1, 2, 3, 4, 5}));
  EXPECT_EQ(object.read([](const std::vector<int>& v) { return v; }), (std::vector<int>{0, 1, 2, 3, 4}));
}

TEST(ThreadedObject, WriteAsyncFromInsideACallbackRunsAfterIt) {
  ThreadedObject<std::vector<int>> object;
  object.read([&](const std::vector<int>&) {
    // Only queues the write and does not wait for it, which is why it may be called from inside a
    // callback. Here 1 is appended after the read ends.
    object.writeAsync([](std::vector<int>& v) { v.push_back(1); });
    return 0;
  });
  object.write([&](std::vector<int>& v) {
    // Queued while the outer write is still running, so 2 goes in first and 3 follows.
    object.writeAsync([](std::vector<int>& w) { w.push_back(3); });
    v.push_back(2);
    return 0;
  });
  object.writeAsync([&](std::vector<int>& v) {
    v.push_back(4);
    object.writeAsync([](std::vector<int>& w) { w.push_back(5); });
  });
  EXPECT_EQ(object.read([](const std::vector<int>& v) { return v; }), (std::vector<int>{1, 2, 3, 4, 5}));
}

TEST(ThreadedObject, PendingWritesAreAppliedBeforeTheValueGoesAway) {
  auto tracked = std::make_shared<int>(0);
  {
    ThreadedObject<std::shared_ptr<int>> object;
    object.writeAsync([tracked](std::shared_ptr<int>& v) { v = tracked; });
    // Relies on the write before it having stored the pointer; run the other way round, it would
    // dereference null.
    object.writeAsync([](std::shared_ptr<int>& v) { *v = 7; });
  }
  EXPECT_EQ(*tracked, 7);
  // A count of 1 shows that the stored value and the copy captured by the queued write are both
  // gone.
  EXPECT_EQ(tracked.use_count(), 1);
}

TEST(ThreadedObjectDeathTest, ReadingFromInsideOwnCallbackStops) {
  ThreadedObject<int> object;
  // The inner read would wait for the outer one, which cannot end before it. The process stops
  // with a message instead of hanging; the death test runs this in a child process.
  EXPECT_DEATH(object.read([&](const int&) { return object.read([](const int& v) { return v; }); }),
               "would wait for itself");
}

TEST(BLDictionary, KeyedReadWriteRemoveAndSnapshots) {
  BLDictionary<std::string, int> map;
  EXPECT_FALSE(map.get("missing"));
  EXPECT_TRUE(map.isEmpty());
  EXPECT_TRUE(map.entries().empty());

  map.set("a", 1);
  EXPECT_EQ(map.get("a"), 1);  // visible right after, though written asynchronously
  map.set("a", 2);
  map.set("b", 3);
  map.set("c", std::nullopt);  // absent key: nothing changes
  EXPECT_EQ(map.count(), 2u);

  // A copy, so removing "a" on the next line leaves 2 and 3 in it. It is sorted before comparing
  // so that the check does not depend on the order of the entries.
  auto snapshot = map.values();
  map.set("a", std::nullopt);
  EXPECT_FALSE(map.get("a"));
  EXPECT_FALSE(map.contains("a"));
  std::sort(snapshot.begin(), snapshot.end());
  EXPECT_EQ(snapshot, (std::vector<int>{2, 3}));

  // The callback gets the stored value as an optional, here 3, which becomes 13. For an absent key
  // it is empty, and assigning to it adds the entry, as "new" shows; dereferencing it first would
  // be undefined.
  map.modify("b", [](std::optional<int>& v) { *v += 10; });
  EXPECT_EQ(map.get("b"), 13);
  map.modify("new", [](std::optional<int>& v) { v = 1; });
  EXPECT_EQ(map.get("new"), 1);
  EXPECT_THROW(map.modify("new",
                          [](std::optional<int>& v) {
                            v = 5;
                            throw std::runtime_error("stopped early");
                          }),
               std::runtime_error);
  EXPECT_EQ(map.get("new"), 5);  // written back all the same

  map.set("late", 1);
  // Takes its place in the same order as the writes: "late", set before it, is cleared, while
  // "after" survives.
  map.removeAll();
  EXPECT_TRUE(map.isEmpty());
  map.set("after", 1);
  EXPECT_EQ(map.entries(), (std::vector<std::pair<std::string, int>>{{"after", 1}}));
}
