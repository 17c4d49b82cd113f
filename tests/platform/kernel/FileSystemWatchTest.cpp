/*
 * Checks which inotify events count as a change of a watched folder, first as a pure table of
 * masks and then with a real folder that is filled and removed. The second part shows that read()
 * does not block and gathers all waiting events into one result.
 */
#include <gtest/gtest.h>
#include <sys/inotify.h>

#include <cstdint>
#include <fstream>

#include "platform/kernel/fs/FileSystemWatch.h"
#include "tests/support/TempFolder.h"

using platform::kernel::FileSystemWatch;

TEST(FileSystemWatch, WhichEventsCount) {
  struct Case {
    std::uint32_t mask;
    std::uint32_t nameLength;
    bool counts;
  };
  // IN_ATTRIB and IN_MODIFY count only with name length 0, when they concern the watched object
  // itself; with a name they concern an entry inside it.
  const Case cases[] = {
      {IN_CREATE, 8, true},      {IN_DELETE, 8, true},       {IN_MOVED_FROM, 8, true}, {IN_MOVED_TO, 8, true},
      {IN_DELETE_SELF, 0, true}, {IN_MOVE_SELF, 0, true},    {IN_UNMOUNT, 0, true},    {IN_Q_OVERFLOW, 0, true},
      {IN_ATTRIB, 0, true},      {IN_MODIFY, 0, true},       {IN_ATTRIB, 8, false},    {IN_MODIFY, 8, false},
      {IN_IGNORED, 0, false},    {IN_CLOSE_WRITE, 8, false}, {IN_OPEN, 0, false},
  };
  for (const auto& c : cases) EXPECT_EQ(FileSystemWatch::isChange(c.mask, c.nameLength), c.counts) << c.mask;
}

TEST(FileSystemWatch, ReadsABurstOfEventsAndTheEndOfTheWatchedFolder) {
  testing_support::TempFolder dir;
  std::filesystem::create_directories(dir.path() / "watched");
  FileSystemWatch watch(dir.path() / "watched");
  ASSERT_TRUE(watch.isOpen());
  EXPECT_FALSE(watch.read().changed);  // nothing waiting: returns at once
  std::ofstream(dir.path() / "watched" / "a") << "x";
  std::ofstream(dir.path() / "watched" / "b") << "y";
  auto events = watch.read();
  EXPECT_TRUE(events.changed);
  EXPECT_FALSE(events.ended);
  std::filesystem::remove_all(dir.path() / "watched");
  events = watch.read();
  EXPECT_TRUE(events.changed);
  EXPECT_TRUE(events.ended);

  FileSystemWatch missing(dir.path() / "missing");
  EXPECT_FALSE(missing.isOpen());
  // The constructor does not throw; the errno value stays with the object.
  EXPECT_EQ(missing.error(), ENOENT);
}
