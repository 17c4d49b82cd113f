/*
 * Runs the traffic history against real SQLite files in a temporary folder. The usual path is to
 * open a Database, which fills its cache from the file, change the cache, save, and look at the
 * result through a second Database or a plain connection. Other tests first plant a damaged,
 * locked, linked or oddly shaped file and check the status, which decides whether a later save may
 * write. Changes that a locked file keeps out go to a neighbouring .unsaved file for the next
 * start. Inner scopes matter, since leaving one closes its connections before the next step.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <fmt/format.h>

#include <cmath>
#include <fstream>
#include <functional>
#include <sstream>

#include "Ostravo_Pro/Database/Database.h"
#include "tests/support/DateTestSupport.h"
#include "tests/support/LogCapture.h"
#include "tests/support/TempFolder.h"

using namespace Ostravo;
namespace fs = std::filesystem;

namespace {

// A second, plain connection to the file, to look at what was written and
// to prepare files as older versions left them.
class RawFile {
 public:
  // SQLite creates a missing file but no folders, so the parent folder has to exist before this
  // runs. That is why the tests that plant a file call create_directories first.
  explicit RawFile(const fs::path& file) { sqlite3_open(file.c_str(), &db_); }
  // Closing also rolls back a transaction that is still open, and so releases a lock taken with
  // BEGIN EXCLUSIVE.
  ~RawFile() { sqlite3_close(db_); }
  // ASSERT_EQ returns from this function only. A failed statement marks the test as failed, but
  // the calling test goes on with its next line.
  void exec(const std::string& sql) {
    char* error = nullptr;
    ASSERT_EQ(sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, &error), SQLITE_OK) << (error ? error : "");
  }
  // Gives the first column of the first row, or -1 if the query finds no row. The tests expect no
  // negative number, so a missing row cannot pass for a right answer. A NULL in the column reads
  // as 0.
  std::int64_t integer(const std::string& sql) {
    sqlite3_stmt* statement = nullptr;
    EXPECT_EQ(sqlite3_prepare_v2(db_, sql.c_str(), -1, &statement, nullptr), SQLITE_OK) << sqlite3_errmsg(db_);
    std::int64_t value = -1;
    if (sqlite3_step(statement) == SQLITE_ROW) value = sqlite3_column_int64(statement, 0);
    sqlite3_finalize(statement);
    return value;
  }
  sqlite3* get() { return db_; }

 private:
  sqlite3* db_ = nullptr;
};

// Binary mode keeps the bytes as they are stored, so two results can be compared to show that a
// file was left untouched. A file that cannot be opened gives an empty string.
std::string readBytes(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

class DatabaseTest : public testing::Test {
 protected:
  // The fixture makes neither of the two folders. A test that starts with a Database therefore
  // leaves their creation to it.
  fs::path file() const { return folder_.path() / "data" / "Ostravo" / "Persistence.sqlite"; }
  // A history as an earlier run saved it.
  void saveEarlierRun(const DatabaseCache::Map& days) {
    // This connection ends when the function returns, so a caller can lock the file straight
    // afterwards without meeting it.
    Database earlier(file());
    for (const auto& [day, totals] : days) {
      earlier.cache().add(day.identifier, day.day, day.month, day.year, totals.download, totals.upload);
    }
    ASSERT_TRUE(earlier.save());
  }
  // The locals of a test body are destroyed before the members of the fixture, so the connections
  // are closed before the folder object goes.
  testing_support::TempFolder folder_;
};

TEST_F(DatabaseTest, FirstStartCreatesFolderFileAndTable) {
  Database database(file());
  EXPECT_EQ(database.status(), Database::Status::open);
  EXPECT_TRUE(database.cache().data().empty());
  ASSERT_TRUE(fs::exists(file()));
  // owner_all is 0700: the group and others get no access, not even to list the folder.
  EXPECT_EQ(fs::status(file().parent_path()).permissions() & fs::perms::all, fs::perms::owner_all);
  RawFile raw(file());
  EXPECT_EQ(raw.integer("SELECT COUNT(*) FROM Traffic;"), 0);
  EXPECT_EQ(raw.integer("SELECT COUNT(*) FROM sqlite_master WHERE type = 'index' AND name = 'TrafficDay';"), 1);
}

TEST_F(DatabaseTest, RoundTripKeepsEveryTotalAndUpdatesRowsInPlace) {
  {
    Database database(file());
    database.cache().add("en0", 7, 3, 2024, 1000, 100);
    database.cache().add("en0", 8, 3, 2024, 2000, 200);
    database.cache().add("wlan0", 7, 3, 2024, 5, 6);
    ASSERT_TRUE(database.save());
    database.cache().add("en0", 8, 3, 2024, 1, 1);  // more traffic on a saved day
    ASSERT_TRUE(database.save());
    EXPECT_TRUE(database.rowExists({"en0", 8, 3, 2024}));
    EXPECT_FALSE(database.rowExists({"en0", 9, 3, 2024}));
  }
  // The first Database is gone by now, so these totals can only come from the file.
  Database reopened(file());
  EXPECT_EQ(reopened.cache().data().size(), 3u);
  EXPECT_EQ(reopened.cache().dayTotal("en0", 7, 3, 2024), (TrafficTotals{1000, 100}));
  EXPECT_EQ(reopened.cache().dayTotal("en0", 8, 3, 2024), (TrafficTotals{2001, 201}));
  EXPECT_EQ(reopened.cache().total("wlan0"), (TrafficTotals{5, 6}));
  RawFile raw(file());
  EXPECT_EQ(raw.integer("SELECT COUNT(*) FROM Traffic;"), 3);  // saved twice, one row per day
  // Saved rows carry no id. A row is told from the others by its day, month, year and name, not by
  // the primary key.
  EXPECT_EQ(raw.integer("SELECT COUNT(*) FROM Traffic WHERE id IS NOT NULL;"), 0);
}

TEST_F(DatabaseTest, ManyDaysRoundTripExactly) {
  DatabaseCache::Map written;
  {
    Database database(file());
    for (int i = 0; i < 3; ++i) {
      for (int day = 1; day <= 70; ++day) {
        // Counting in months of 28 days keeps every date valid: 29 becomes 1 February, and 70
        // becomes 14 March.
        database.cache().set("eth" + std::to_string(i), (day - 1) % 28 + 1, (day - 1) / 28 + 1, 2024,
                             1'000'000ULL * day + i, 7ULL * day);
      }
    }
    ASSERT_TRUE(database.save());
    // A second save after a few changes writes them among the rest.
    database.cache().add("eth1", 5, 2, 2024, 1, 1);
    database.cache().add("eth9", 1, 1, 2025, 2, 2);
    ASSERT_TRUE(database.save());
    written = database.cache().data();
  }
  Database reopened(file());
  EXPECT_EQ(reopened.cache().data(), written);
  RawFile raw(file());
  // Three interfaces with 70 days each make 210 rows, and eth9 adds one. The change to eth1 on 5
  // February falls on an existing day (number 33 of the loop), so it must update a row and not
  // insert one.
  EXPECT_EQ(raw.integer("SELECT COUNT(*) FROM Traffic;"), 211);
}

TEST_F(DatabaseTest, NamesAreBoundNotPastedIntoStatements) {
  // Pasted into an INSERT, the quote would end the name and the rest would run as SQL and drop the
  // table. Bound as a parameter, it is a name like any other.
  const std::string hostile = "x', 0, 0); DROP TABLE Traffic; --";
  {
    Database database(file());
    database.cache().add(hostile, 1, 1, 2024, 3, 4);
    ASSERT_TRUE(database.save());
    EXPECT_TRUE(database.rowExists({hostile, 1, 1, 2024}));
  }
  Database reopened(file());
  EXPECT_EQ(reopened.cache().dayTotal(hostile, 1, 1, 2024), (TrafficTotals{3, 4}));
}

TEST_F(DatabaseTest, DuplicateRowsOfAnOlderFileAreMergedOnceAtOpen) {
  fs::create_directories(file().parent_path());
  {
    RawFile raw(file());
    raw.exec(Database::createTableStatement);
    // The three rows of 7 March for en0 stand for one day and have to be summed: 100 + 200 + 300 =
    // 600 and 10 + 20 + 30 = 60. The same day for wlan0 is no duplicate, as the name belongs to
    // the key.
    raw.exec(
        "INSERT INTO Traffic (day, month, year, name, download, upload) VALUES "
        "(7, 3, 2024, 'en0', 100, 10), (7, 3, 2024, 'en0', 200, 20), (7, 3, 2024, 'en0', 300, 30), "
        "(8, 3, 2024, 'en0', 5, 5), (7, 3, 2024, 'wlan0', 1, 1);");
  }
  testing_support::LogCapture log;
  {
    Database database(file());
    EXPECT_EQ(database.status(), Database::Status::open);
    EXPECT_EQ(database.cache().dayTotal("en0", 7, 3, 2024), (TrafficTotals{600, 60}));
    EXPECT_TRUE(log.contains("Merged the duplicate rows of 1 days"));
    RawFile raw(file());
    // This is read before the save below, so the merge must already have reached the file at open.
    // Five rows less the two surplus ones leave three.
    EXPECT_EQ(raw.integer("SELECT COUNT(*) FROM Traffic;"), 3);
    EXPECT_EQ(raw.integer("SELECT download FROM Traffic WHERE name = 'en0' AND day = 7;"), 600);
    database.cache().add("en0", 7, 3, 2024, 1, 1);
    ASSERT_TRUE(database.save());
  }
  for (int run = 0; run < 2; ++run) {  // opening again does not add the old rows once more
    Database database(file());
    // 600 from the merge plus the 1 added afterwards. Had the old rows stayed beside the merged
    // one, each opening would count them again and the total would grow.
    EXPECT_EQ(database.cache().dayTotal("en0", 7, 3, 2024), (TrafficTotals{601, 61}));
    EXPECT_EQ(database.cache().dayTotal("en0", 8, 3, 2024), (TrafficTotals{5, 5}));
    EXPECT_TRUE(database.save());
  }
  RawFile raw(file());
  EXPECT_EQ(raw.integer("SELECT COUNT(*) FROM Traffic;"), 3);
}

TEST_F(DatabaseTest, RowsNoVersionWritesAreReadSafely) {
  fs::create_directories(file().parent_path());
  {
    RawFile raw(file());
    // A table without the NOT NULL constraints, as a hand-edited file may have.
    raw.exec(
        "CREATE TABLE Traffic (id INT PRIMARY KEY, day INT, month INT, year INT, name CHAR[16], "
        "download INT, upload INT);");
    // Both rows leave id out and so hold NULL there. SQLite accepts this even twice in an INT
    // PRIMARY KEY, as only INTEGER PRIMARY KEY stands for the rowid. The row without a name is
    // dropped; the other keeps its upload of 7, while its download of -5 is read as 0.
    raw.exec(
        "INSERT INTO Traffic (day, month, year, name, download, upload) VALUES "
        "(1, 1, 2024, NULL, 5, 5), (2, 1, 2024, 'en0', -5, 7);");
  }
  testing_support::LogCapture log;
  Database database(file());
  EXPECT_EQ(database.status(), Database::Status::open);
  EXPECT_EQ(database.cache().data().size(), 1u);
  EXPECT_EQ(database.cache().dayTotal("en0", 2, 1, 2024), (TrafficTotals{0, 7}));
  EXPECT_TRUE(log.contains("1 rows of the traffic history without a name were skipped"));
  EXPECT_TRUE(log.contains("1 rows of the traffic history held negative totals"));
}

TEST_F(DatabaseTest, TotalsBeyondTheFilesRangeAreStoredAsTheLargest) {
  {
    Database database(file());
    database.cache().add("en0", 1, 1, 2024, UINT64_MAX, 1);
    ASSERT_TRUE(database.save());
  }
  Database reopened(file());
  // SQLite integers are signed with 64 bits, so INT64_MAX is the largest total a row can hold. A
  // plain cast would turn UINT64_MAX into -1, and since negative totals are read as 0, the day
  // would look empty at the next start.
  EXPECT_EQ(reopened.cache().dayTotal("en0", 1, 1, 2024).download, static_cast<std::uint64_t>(INT64_MAX));
}

TEST_F(DatabaseTest, AFileThatIsNoDatabaseIsMovedAsideAndANewOneStarted) {
  fs::create_directories(file().parent_path());
  const std::string garbage(4096, 'x');
  // The unnamed stream is destroyed at the end of this statement, which writes out and closes the
  // file before the Database opens it.
  std::ofstream(file(), std::ios::binary) << garbage;

  testing_support::LogCapture log;
  Database database(file());
  EXPECT_EQ(database.status(), Database::Status::open);
  ASSERT_TRUE(database.movedAsideTo().has_value());
  EXPECT_EQ(readBytes(*database.movedAsideTo()), garbage);  // kept as it was
  EXPECT_TRUE(log.contains("is damaged"));
  EXPECT_TRUE(log.contains(database.movedAsideTo()->string()));

  // The replacement has to be a working history, not just an empty file, so it is filled, saved
  // and read back.
  database.cache().add("en0", 1, 1, 2024, 9, 9);
  EXPECT_TRUE(database.save());
  Database reopened(file());
  EXPECT_EQ(reopened.cache().total("en0"), (TrafficTotals{9, 9}));
}

TEST_F(DatabaseTest, ADatabaseWithDamagedPagesIsMovedAside) {
  {
    Database database(file());
    for (int day = 1; day <= 28; ++day) {
      for (int i = 0; i < 40; ++i) database.cache().add("interface" + std::to_string(i), day, 2, 2024, day, i);
    }
    ASSERT_TRUE(database.save());
  }
  const auto size = fs::file_size(file());
  // Above 16384 bytes, half the size is more than 8192. The 8192 bytes of noise written from there
  // on end inside the file, so its length does not change and the damage lies in the pages alone.
  ASSERT_GT(size, 16384u);
  {
    // Scribble over the middle of the file, past the first pages.
    std::fstream io(file(), std::ios::binary | std::ios::in | std::ios::out);
    // Opening for reading and writing together kept the old contents; opening for writing alone
    // would have emptied the file.
    io.seekp(static_cast<std::streamoff>(size / 2));
    const std::string noise(8192, '\x5a');
    io.write(noise.data(), static_cast<std::streamsize>(noise.size()));
  }
  const std::string damaged = readBytes(file());
  testing_support::LogCapture log;
  Database database(file());
  EXPECT_EQ(database.status(), Database::Status::open);
  ASSERT_TRUE(database.movedAsideTo().has_value());
  EXPECT_EQ(readBytes(*database.movedAsideTo()), damaged);
  // None of the 28 * 40 = 1120 saved days may remain, not even those on pages the noise did not
  // touch. The new history starts from nothing.
  EXPECT_TRUE(database.cache().data().empty());
  EXPECT_TRUE(log.contains("is damaged"));
}

TEST_F(DatabaseTest, NothingIsWrittenBackWhenTheHistoryCouldNotBeRead) {
  fs::create_directories(file().parent_path());
  {
    RawFile raw(file());
    raw.exec("CREATE TABLE Traffic (day INT, month INT, year INT, name TEXT);");  // another shape
    raw.exec("INSERT INTO Traffic VALUES (1, 1, 2024, 'en0');");
  }
  const std::string before = readBytes(file());
  testing_support::LogCapture log;
  Database database(file());
  // The file is sound SQLite, but its table lacks the two columns for the totals. That is not
  // damage, so the file stays where it is. The status failed makes save refuse, because a cache
  // that never received the old rows must not be written over them.
  EXPECT_EQ(database.status(), Database::Status::failed);
  EXPECT_FALSE(database.movedAsideTo().has_value());
  EXPECT_TRUE(log.contains("could not be read"));
  database.cache().add("en0", 1, 1, 2024, 1, 1);
  EXPECT_FALSE(database.save());
  EXPECT_EQ(readBytes(file()), before);
}

TEST_F(DatabaseTest, AFolderThatCannotBeMadeLeavesTheHistoryUnkept) {
  // A regular file now has the name of the upper folder, so no folder can be created below it.
  std::ofstream(folder_.path() / "data") << "a file where the folder should be";
  testing_support::LogCapture log;
  Database database(file());
  EXPECT_EQ(database.status(), Database::Status::failed);
  EXPECT_TRUE(log.contains("cannot create the folder"));
  // The cache still takes additions without a file behind it; only saving is refused.
  database.cache().add("en0", 1, 1, 2024, 1, 1);
  EXPECT_FALSE(database.save());

  // With no path at all the constructor still completes and reports the failure through the
  // status.
  Database withoutHome(std::nullopt);
  EXPECT_EQ(withoutHome.status(), Database::Status::failed);
}

TEST_F(DatabaseTest, AFailedSaveIsRolledBackAndTheNextOneWritesEverything) {
  Database database(file());
  database.cache().add("en0", 1, 1, 2024, 1, 1);
  ASSERT_TRUE(database.save());
  database.cache().add("en0", 2, 1, 2024, 2, 2);
  {
    RawFile other(file());
    // EXCLUSIVE takes the lock at once and not at the first write, so the save below is sure to
    // meet it.
    other.exec("BEGIN EXCLUSIVE;");  // another writer holds the file
    testing_support::LogCapture log;
    EXPECT_FALSE(database.save());
    EXPECT_TRUE(log.contains("was not saved"));
    other.exec("ROLLBACK;");
  }
  // The failed save must not have marked 2 January as written. If it had, this save would skip
  // that day and the reopened total would be 1 instead of 1 + 2 = 3.
  ASSERT_TRUE(database.save());
  Database reopened(file());
  EXPECT_EQ(reopened.cache().total("en0"), (TrafficTotals{3, 3}));
}

TEST_F(DatabaseTest, AHistoryHeldByAnotherProgramAtStartIsReadAtALaterSaveAndNothingCountedIsLost) {
  {
    Database earlier(file());
    earlier.cache().add("en0", 1, 1, 2024, 100, 10);
    ASSERT_TRUE(earlier.save());
  }
  RawFile other(file());
  other.exec("BEGIN EXCLUSIVE;");  // a backup program, say, reads the file
  testing_support::LogCapture log;
  Database database(file());
  // Waiting is not failed: the file could not be read yet, and each save tries again.
  EXPECT_EQ(database.status(), Database::Status::waiting);
  EXPECT_TRUE(log.contains("held by another program"));
  // Counting goes on meanwhile.
  database.cache().add("en0", 1, 1, 2024, 5, 5);
  database.cache().add("en0", 2, 1, 2024, 7, 7);
  // The lock is still held, so this save can neither read nor write. It returns false and leaves
  // the status as it was.
  EXPECT_FALSE(database.save());
  EXPECT_EQ(database.status(), Database::Status::waiting);

  other.exec("ROLLBACK;");
  // The save has to read the file before it writes. Writing the cache as it stands would replace
  // the stored 100 by 5; reading first gives 100 + 5 = 105 and 10 + 5 = 15.
  ASSERT_TRUE(database.save());
  EXPECT_EQ(database.status(), Database::Status::open);
  EXPECT_EQ(database.cache().dayTotal("en0", 1, 1, 2024), (TrafficTotals{105, 15}));
  EXPECT_TRUE(log.contains("free again"));
  Database reopened(file());
  EXPECT_EQ(reopened.cache().dayTotal("en0", 1, 1, 2024), (TrafficTotals{105, 15}));
  EXPECT_EQ(reopened.cache().dayTotal("en0", 2, 1, 2024), (TrafficTotals{7, 7}));
}

TEST_F(DatabaseTest, ADayDeletedWhileTheHistoryWaitsStaysDeletedWhenTheFileIsRead) {
  saveEarlierRun({{{"en0", 7, 3, 2024}, {100, 10}}, {{"en0", 6, 3, 2024}, {50, 5}}, {{"en0", 5, 3, 2024}, {20, 2}}});
  RawFile other(file());
  other.exec("BEGIN EXCLUSIVE;");
  Database database(file());
  ASSERT_EQ(database.status(), Database::Status::waiting);
  // The reference is used again after the save that reads the file, so the stored rows have to
  // come into this same cache object.
  auto& cache = database.cache();
  // Traffic, then the user deletes today and the day before (as the week
  // page does), then more traffic today.
  cache.add("en0", 7, 3, 2024, 5, 5);
  // While the history waits, a set and an add must be remembered as different things. The set
  // overrules whatever the file holds, so its 100 is dropped and only the 1 added later counts. A
  // day with additions alone is summed with the file: 20 + 3 = 23 and 2 + 3 = 5.
  cache.set("en0", 7, 3, 2024, 0, 0);
  cache.set("en0", 6, 3, 2024, 0, 0);
  cache.add("en0", 7, 3, 2024, 1, 1);
  cache.add("en0", 5, 3, 2024, 3, 3);
  EXPECT_EQ(cache.dayTotal("en0", 7, 3, 2024), (TrafficTotals{1, 1}));
  EXPECT_FALSE(database.save());

  other.exec("ROLLBACK;");
  ASSERT_TRUE(database.save());
  EXPECT_EQ(database.status(), Database::Status::open);
  EXPECT_EQ(cache.dayTotal("en0", 7, 3, 2024), (TrafficTotals{1, 1}));
  EXPECT_EQ(cache.dayTotal("en0", 6, 3, 2024), (TrafficTotals{0, 0}));
  EXPECT_EQ(cache.dayTotal("en0", 5, 3, 2024), (TrafficTotals{23, 5}));  // not deleted: added up
  // Once the file is read, a deletion is an ordinary change again.
  cache.add("en0", 6, 3, 2024, 4, 4);
  ASSERT_TRUE(database.save());
  Database reopened(file());
  EXPECT_EQ(reopened.cache().dayTotal("en0", 7, 3, 2024), (TrafficTotals{1, 1}));
  // The day was 0 after the deletion and got 4 afterwards. A result of 54 would mean that the
  // stored 50 had come back.
  EXPECT_EQ(reopened.cache().dayTotal("en0", 6, 3, 2024), (TrafficTotals{4, 4}));
  EXPECT_EQ(reopened.cache().dayTotal("en0", 5, 3, 2024), (TrafficTotals{23, 5}));
}

TEST_F(DatabaseTest, WhatAHistoryLockedAtQuitMissedIsAddedAtTheNextStartOnce) {
  // The kept file lies beside the history, with the suffix added to the full file name.
  const fs::path unsaved = file().string() + ".unsaved";
  saveEarlierRun({{{"en0", 7, 3, 2024}, {100, 10}}, {{"en0", 6, 3, 2024}, {50, 5}}});
  ASSERT_FALSE(fs::exists(unsaved));
  // Held by a pointer so that the lock can outlast both runs below and then be released in the
  // middle of the test.
  auto other = std::make_unique<RawFile>(file());
  other->exec("BEGIN EXCLUSIVE;");
  testing_support::LogCapture log;
  {
    // A run that quits with the file still locked.
    Database run(file());
    ASSERT_EQ(run.status(), Database::Status::waiting);
    EXPECT_EQ(run.unsavedPath(), unsaved);
    run.cache().add("en0", 7, 3, 2024, 5, 5);
    run.cache().set("en0", 6, 3, 2024, 0, 0);
    run.cache().add("wlan0", 8, 3, 2024, 9, 9);
    EXPECT_FALSE(run.save());
    run.close();
  }
  ASSERT_TRUE(fs::exists(unsaved));
  // symlink_status looks at the entry itself and would not follow a link, so the mode 0600 is that
  // of the kept file.
  EXPECT_EQ(fs::symlink_status(unsaved).permissions() & fs::perms::all, fs::perms(0600));
  EXPECT_TRUE(log.contains(unsaved.string()));
  {
    // The next run starts and quits while the file is still locked.
    Database run(file());
    ASSERT_EQ(run.status(), Database::Status::waiting);
    // This run starts with a kept file from the run before it. Its own changes have to join those
    // already there; replacing them would lose the first run's traffic.
    run.cache().add("en0", 7, 3, 2024, 1, 1);
    run.cache().add("en0", 6, 3, 2024, 2, 2);
    EXPECT_FALSE(run.save());
  }
  other.reset();  // the lock is released

  // For 7 March the stored 100 gets 5 from the first run and 1 from the second, and the upload
  // grows from 10 to 16. For 6 March the first run's set removes the stored 50, and the second
  // run's 2 comes after it, so the order of the runs must survive in the kept file.
  const DatabaseCache::Map expected = {
      {{"en0", 7, 3, 2024}, {106, 16}},
      {{"en0", 6, 3, 2024}, {2, 2}},  // deleted in the first run, counted in the second
      {{"wlan0", 8, 3, 2024}, {9, 9}},
  };
  std::string kept;
  {
    Database run(file());
    ASSERT_EQ(run.status(), Database::Status::open);
    EXPECT_EQ(run.cache().data(), expected);
    // Opening has taken the changes into the cache but left the kept file in place. It goes only
    // after a save has put them into the history, so a program that ends in between loses nothing.
    // The copy is needed for the replay below.
    kept = readBytes(unsaved);
    ASSERT_TRUE(run.save());
    EXPECT_FALSE(fs::exists(unsaved));
  }
  {
    Database run(file());
    EXPECT_EQ(run.cache().data(), expected);
  }
  // A kept file the history already holds (the program ended between the
  // write and the removal) is not added again.
  std::ofstream(unsaved, std::ios::binary) << kept;
  Database run(file());
  // The history has to recognise changes it already took. Added a second time, the 5 + 1 of 7
  // March would make 112 out of 106.
  EXPECT_EQ(run.cache().data(), expected);
  ASSERT_TRUE(run.save());
  EXPECT_FALSE(fs::exists(unsaved));
}

TEST_F(DatabaseTest, ASaveThatFailsOnAnOpenHistoryKeepsItsTotalsForTheNextStart) {
  const fs::path unsaved = file().string() + ".unsaved";
  {
    Database database(file());
    database.cache().add("en0", 1, 1, 2024, 10, 10);
    database.cache().add("en0", 2, 1, 2024, 20, 20);
    ASSERT_TRUE(database.save());
    database.cache().add("en0", 1, 1, 2024, 1, 1);
    database.cache().set("en0", 2, 1, 2024, 0, 0);
    RawFile other(file());
    other.exec("BEGIN EXCLUSIVE;");
    EXPECT_FALSE(database.save());  // the quit's save
    // The Database is still alive here, so the failed save itself wrote the kept file, without
    // waiting for the close.
    EXPECT_TRUE(fs::exists(unsaved));
    other.exec("ROLLBACK;");
  }
  Database database(file());
  // The kept file must carry both kinds of change for a history that was already open: 10 + 1 = 11
  // for the addition, and the set to 0 in place of the stored 20.
  EXPECT_EQ(database.cache().dayTotal("en0", 1, 1, 2024), (TrafficTotals{11, 11}));
  EXPECT_EQ(database.cache().dayTotal("en0", 2, 1, 2024), (TrafficTotals{0, 0}));
  ASSERT_TRUE(database.save());
  EXPECT_FALSE(fs::exists(unsaved));
}

TEST_F(DatabaseTest, AnUnreadableKeptFileIsMovedAsideNotRead) {
  const fs::path unsaved = file().string() + ".unsaved";
  const fs::path elsewhere = folder_.path() / "elsewhere";
  // This content is valid on purpose. If the link planted below were followed, 1 January would
  // appear in the cache and the check for an empty one would fail.
  std::ofstream(elsewhere) << "Ostravo unsaved traffic 1\nchanges 5\nadd 1 1 2024 7 7 656e30\n";
  struct Case {
    const char* what;
    std::function<void()> plant;
  } cases[] = {
      {"not such a file", [&] { std::ofstream(unsaved) << "hello\n"; }},
      {"a link", [&] { fs::create_symlink(elsewhere, unsaved); }},
  };
  fs::create_directories(file().parent_path());
  for (const auto& c : cases) {
    // Each pass relies on the one before it having cleared the path, since create_symlink throws
    // if something is still there.
    c.plant();
    testing_support::LogCapture log;
    Database database(file());
    EXPECT_EQ(database.status(), Database::Status::open) << c.what;
    EXPECT_TRUE(database.cache().data().empty()) << c.what;
    EXPECT_TRUE(log.contains("unsaved traffic cannot be read")) << c.what;
    // Asked through symlink_status, as a plain exists would follow a link and answer for its
    // target.
    EXPECT_FALSE(fs::exists(fs::symlink_status(unsaved))) << c.what;
  }
  // Lines that make no sense are skipped; the rest counts.
  std::ofstream(unsaved) << "Ostravo unsaved traffic 1\nchanges 5\nadd 1 1 2024 7 7 656e30\nadd 31 11 2024 1 1 "
                            "656e30\nset 1 1 2024 x 1 656e30\nadd 2 1 2024 3 3 zz\n";
  testing_support::LogCapture log;
  Database database(file());
  EXPECT_EQ(database.cache().data(), (DatabaseCache::Map{{{"en0", 1, 1, 2024}, {7, 7}}}));
  // The three are 31 November, a download of x and the name zz. Each is skipped alone, so the
  // valid first addition still gives 7.
  EXPECT_TRUE(log.contains("3 lines of the unsaved traffic"));
}

TEST_F(DatabaseTest, RowsThatNameNoCalendarDayAreNotCountedAndLeftInTheFile) {
  fs::create_directories(file().parent_path());
  // All eleven rows have a download of 1000, which no valid row here has, so the queries below can
  // find them by it.
  const std::string badRows =
      "(31, 11, 2024, 'en0', 1000, 1), (29, 2, 2023, 'en0', 1000, 1), (0, 3, 2024, 'en0', 1000, 1), "
      "(32, 1, 2024, 'en0', 1000, 1), (1, 0, 2024, 'en0', 1000, 1), (1, 13, 2024, 'en0', 1000, 1), "
      "(1, 1, 1099511627776, 'en0', 1000, 1), "  // 2^40, read as year 0 when cut to 32 bits
      "(1, 1, 4294969320, 'en0', 1000, 1), "     // 2^32 + 2024, read as 2024 when cut
      "(1, 1, -4294967296, 'en0', 1000, 1), (7.5, 3, 2024, 'en0', 1000, 1), ('x', 3, 2024, 'en0', 1000, 1)";
  {
    RawFile raw(file());
    raw.exec(Database::createTableStatement);
    raw.exec("INSERT INTO Traffic (day, month, year, name, download, upload) VALUES " + badRows + ";");
    // These three days are valid: 2024 is a leap year and has a 29 February, and year 0 is
    // accepted. They also share day and month with bad rows whose years would become 2024 or 0
    // when cut to 32 bits.
    raw.exec(
        "INSERT INTO Traffic (day, month, year, name, download, upload) VALUES (1, 1, 2024, 'en0', 5, 5), "
        "(29, 2, 2024, 'en0', 6, 6), (1, 1, 0, 'en0', 7, 7);");
  }
  auto badDump = [&] {
    RawFile raw(file());
    sqlite3_stmt* statement = nullptr;
    // quote keeps the type visible, so 7.5, 'x' and the large years appear as they are stored. A
    // row rewritten with a converted value would change the text.
    sqlite3_prepare_v2(raw.get(),
                       "SELECT group_concat(quote(day) || ',' || quote(month) || ',' || quote(year) || ',' || "
                       "download, ';') FROM Traffic WHERE download = 1000;",
                       -1, &statement, nullptr);
    std::string text;
    // group_concat gives NULL if no row matches, which leaves the text empty. The text is copied
    // here because SQLite frees its buffer at the finalize.
    if (sqlite3_step(statement) == SQLITE_ROW && sqlite3_column_text(statement, 0))
      text = reinterpret_cast<const char*>(sqlite3_column_text(statement, 0));
    sqlite3_finalize(statement);
    return text;
  };
  const std::string before = badDump();
  testing_support::LogCapture log;
  {
    Database database(file());
    ASSERT_EQ(database.status(), Database::Status::open);
    EXPECT_EQ(database.cache().data(),
              (DatabaseCache::Map{
                  {{"en0", 1, 1, 2024}, {5, 5}}, {{"en0", 29, 2, 2024}, {6, 6}}, {{"en0", 1, 1, 0}, {7, 7}}}));
    // 31 November is no day of its own, but its 1000 must not slip into the month's sum either.
    EXPECT_EQ(database.cache().monthTotal("en0", 11, 2024), (TrafficTotals{0, 0}));
    EXPECT_TRUE(log.contains("11 rows of the traffic history name no calendar day"));
    // Both additions touch days that a cut year would confuse with bad rows. The save must change
    // the valid rows only, to 5 + 1 = 6 and 7 + 1 = 8.
    database.cache().add("en0", 1, 1, 2024, 1, 1);
    database.cache().add("en0", 1, 1, 0, 1, 1);
    ASSERT_TRUE(database.save());
  }
  EXPECT_EQ(badDump(), before);
  RawFile raw(file());
  EXPECT_EQ(raw.integer("SELECT COUNT(*) FROM Traffic WHERE download = 1000;"), 11);
  EXPECT_EQ(raw.integer("SELECT download FROM Traffic WHERE day = 1 AND month = 1 AND year = 2024;"), 6);
  EXPECT_EQ(raw.integer("SELECT download FROM Traffic WHERE year = 0;"), 8);
}

TEST_F(DatabaseTest, TheFileAndItsFolderAreTheUsersAlone) {
  // A folder and a file as an older version (or another tool) left them.
  fs::create_directories(file().parent_path());
  fs::permissions(file().parent_path(), fs::perms(0755), fs::perm_options::replace);
  { RawFile raw(file()); }
  // The modes are set outright because those of new files and folders depend on the umask of
  // whoever runs the test.
  fs::permissions(file(), fs::perms(0644), fs::perm_options::replace);
  {
    Database database(file());
    // The raw connection left an empty file, which SQLite takes for a new database, so opening it
    // is no error.
    ASSERT_EQ(database.status(), Database::Status::open);
  }
  // Opening narrows what it finds: the folder goes from 0755 to 0700 and the file from 0644 to
  // 0600, without a save.
  EXPECT_EQ(fs::status(file().parent_path()).permissions() & fs::perms::all, fs::perms::owner_all);
  EXPECT_EQ(fs::status(file()).permissions() & fs::perms::all, fs::perms(0600));

  // A new history is private from its first byte on.
  const fs::path fresh = folder_.path() / "fresh" / "Persistence.sqlite";
  Database database(fresh);
  database.cache().add("en0", 1, 1, 2024, 1, 1);
  ASSERT_TRUE(database.save());
  EXPECT_EQ(fs::status(fresh).permissions() & fs::perms::all, fs::perms(0600));
}

TEST_F(DatabaseTest, ALinkAtTheHistorysPlaceIsNotFollowed) {
  // Someone planted a link to another database of the user's.
  const fs::path victim = folder_.path() / "victim.sqlite";
  {
    RawFile raw(victim);
    raw.exec("CREATE TABLE Notes (text TEXT);");
  }
  const std::string before = readBytes(victim);
  fs::create_directories(file().parent_path());
  fs::create_symlink(victim, file());
  testing_support::LogCapture log;
  Database database(file());
  EXPECT_EQ(database.status(), Database::Status::failed);
  EXPECT_TRUE(log.contains("symbolic link"));
  database.cache().add("en0", 1, 1, 2024, 1, 1);
  EXPECT_FALSE(database.save());
  // Neither the tables nor a single row of the history may have been created in the target.
  EXPECT_EQ(readBytes(victim), before);
  // The link is refused and left in place, unlike a damaged file, which is moved aside.
  EXPECT_TRUE(fs::is_symlink(file()));
}

TEST_F(DatabaseTest, TriggersAndViewsStoredInTheFileNeverRun) {
  fs::create_directories(file().parent_path());
  {
    RawFile raw(file());
    raw.exec(Database::createTableStatement);
    raw.exec("INSERT INTO Traffic (day, month, year, name, download, upload) VALUES (1, 1, 2024, 'keep', 9, 9);");
    raw.exec("CREATE TABLE Log (text TEXT);");
    // Two triggers are needed because the first save below inserts the en0 row and the second
    // updates it, and each path could set off its own.
    for (const char* event : {"INSERT", "UPDATE"}) {
      raw.exec(
          fmt::format("CREATE TRIGGER On{0} AFTER {0} ON Traffic BEGIN DELETE FROM Traffic WHERE name = 'keep'; "
                      "INSERT INTO Log VALUES ('{0}'); END;",
                      event));
    }
  }
  {
    Database database(file());
    ASSERT_EQ(database.status(), Database::Status::open);
    database.cache().add("en0", 1, 1, 2024, 5, 5);
    ASSERT_TRUE(database.save());
    database.cache().add("en0", 1, 1, 2024, 5, 5);
    ASSERT_TRUE(database.save());
  }
  RawFile raw(file());
  // Had a trigger run, the row would be gone and the query would answer -1.
  EXPECT_EQ(raw.integer("SELECT download FROM Traffic WHERE name = 'keep';"), 9);
  EXPECT_EQ(raw.integer("SELECT download FROM Traffic WHERE name = 'en0';"), 10);
  EXPECT_EQ(raw.integer("SELECT COUNT(*) FROM Log;"), 0);

  // A history whose table is a view (with a trigger doing the writes) is not read.
  const fs::path viewed = folder_.path() / "viewed" / "Persistence.sqlite";
  fs::create_directories(viewed.parent_path());
  {
    RawFile other(viewed);
    other.exec("CREATE TABLE Log (text TEXT);");
    other.exec(
        "CREATE VIEW Traffic AS SELECT 1 AS day, 1 AS month, 2024 AS year, 'en0' AS name, 1 AS download, 1 AS "
        "upload;");
    other.exec("CREATE TRIGGER Instead INSTEAD OF INSERT ON Traffic BEGIN INSERT INTO Log VALUES ('x'); END;");
  }
  {
    Database database(viewed);
    // Accepting the view would send each insert to its trigger, which fills Log and drops the
    // totals. The exact status is left open; what counts is that save refuses.
    EXPECT_NE(database.status(), Database::Status::open);
    database.cache().add("en0", 1, 1, 2024, 5, 5);
    EXPECT_FALSE(database.save());
  }
  RawFile other(viewed);
  EXPECT_EQ(other.integer("SELECT COUNT(*) FROM Log;"), 0);
}

TEST_F(DatabaseTest, CloseEndsWriting) {
  Database database(file());
  database.close();
  EXPECT_EQ(database.status(), Database::Status::closed);
  // The file is free and intact, so it is the close alone that makes this save fail.
  EXPECT_FALSE(database.save());
}

TEST_F(DatabaseTest, QuestionsAboutTodayThisMonthAndTheLastYear) {
  testing_support::PinnedDateEnvironment dates("Europe/Berlin", "en_US");
  // The date is pinned because the questions without a date depend on today. The en_US locale
  // fixes the language of the month names checked below.
  dates.setNow(2024, 3, 7, 23, 30);
  Database database(file());
  auto& cache = database.cache();
  cache.add("en0", 7, 3, 2024, 10, 1);
  cache.add("en0", 1, 3, 2024, 20, 2);
  cache.add("en0", 29, 2, 2024, 40, 4);
  cache.add("en0", 15, 4, 2023, 80, 8);
  cache.add("en0", 15, 3, 2023, 160, 16);  // thirteen months back: not in the year
  cache.add("wlan0", 7, 3, 2024, 1000, 1000);

  EXPECT_EQ(database.dayTotal("en0"), (TrafficTotals{10, 1}));
  EXPECT_EQ(database.monthTotal("en0"), (TrafficTotals{30, 3}));
  EXPECT_EQ(database.dayTotal("eth9"), (TrafficTotals{0, 0}));

  LastYear year = database.lastYear("en0");
  EXPECT_THAT(year.labels, testing::ElementsAre("March", "February", "January", "December", "November", "October",
                                                "September", "August", "July", "June", "May", "April"));
  ASSERT_EQ(year.values.size(), 12u);
  // Index 0 is the current month: 10 + 20 = 30. March 2023 has the same name but another year, and
  // matching by month alone would give 190.
  EXPECT_EQ(year.values[0], (TrafficTotals{30, 3}));
  EXPECT_EQ(year.values[1], (TrafficTotals{40, 4}));
  // The last place is eleven months back, April 2023.
  EXPECT_EQ(year.values[11], (TrafficTotals{80, 8}));

  // Each time is reduced to its local calendar day, so one second before midnight still belongs to
  // 29 February.
  auto days = database.trafficForDates(
      "en0", {dates.at(2024, 3, 7, 0, 0), dates.at(2024, 3, 6, 12), dates.at(2024, 2, 29, 23, 59, 59)});
  EXPECT_THAT(days, testing::ElementsAre(TrafficTotals{10, 1}, TrafficTotals{0, 0}, TrafficTotals{40, 4}));
  // A date the calendar cannot place keeps its place in the answer.
  days = database.trafficForDates("en0", {dates.at(2024, 3, 7, 0, 0), std::nan(""), 1e300, dates.at(2024, 2, 29)});
  // The answers match the dates by position. Leaving out the two impossible ones would move the 40
  // of 29 February from the fourth place to the second.
  EXPECT_THAT(
      days, testing::ElementsAre(TrafficTotals{10, 1}, TrafficTotals{0, 0}, TrafficTotals{0, 0}, TrafficTotals{40, 4}));
}

TEST_F(DatabaseTest, DaysFollowTheLocalCalendarDay) {
  testing_support::PinnedDateEnvironment dates("America/New_York", "en_US");
  // New York is five hours behind UTC in winter, so UTC already shows 04:59:59 of the next year. A
  // day taken from UTC would book the evening's traffic on the wrong date.
  dates.setNow(2024, 12, 31, 23, 59, 59);  // already 1 January in UTC
  auto today = CalendarDay::today();
  ASSERT_TRUE(today.has_value());
  EXPECT_EQ(*today, (CalendarDay{31, 12, 2024}));
}

TEST_F(DatabaseTest, SharedInstanceCanBeReplaced) {
  auto mine = std::make_shared<Database>(file());
  Database::setShared(mine);
  EXPECT_EQ(Database::shared(), mine);
  // The shared instance outlives the test. Without this reset it would keep the Database and its
  // file open after the temporary folder is gone, and later tests would find it.
  Database::setShared(nullptr);
}

}  // namespace
