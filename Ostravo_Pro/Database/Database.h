#pragma once
// The traffic history: a SQLite file with one row per interface and day,
// read whole into a DatabaseCache when it opens and written back whole by
// save(). Everything between two saves happens in the cache.
//
// - The file is "Persistence.sqlite" in dataFolder() (created when missing).
// - Rows are unique per (name, day, month, year): a unique index, and saves
//   are upserts. Duplicate rows left by older versions are summed into one
//   row once, when the file is opened.
// - Every save is one transaction: the file holds either the previous save
//   or this one, never a mix.
// - A file SQLite reports as damaged is renamed aside (never overwritten or
//   deleted), with a log line naming both files, and a new history begins.
// - A file another program holds locked when it is to be read is waited
//   for a moment; still locked, the history counts as waiting: the cache
//   counts this run's traffic, and every save first tries to read the file
//   again, adding what it holds to what was counted, then writes. A day set
//   meanwhile (a deletion) keeps the value it was set to plus what was
//   counted after it: the file's row for it is not added.
// - What a save could not write (the file still locked, or the write
//   failed) is kept in a private file beside it, "Persistence.sqlite.unsaved",
//   replaced whole at every such save: the traffic added and the days set
//   that the file does not hold. The next start adds it to the history once
//   the file can be read. The first write of the file that holds it also
//   stores the kept file's number in the history's user_version, in the
//   same transaction, and then removes the kept file: a kept file whose
//   number the history already holds is not added again.
// - Rows whose day, month and year are not integers naming a Gregorian
//   calendar day (31 November, a year beyond 32 bits) are not counted and
//   stay in the file as they are.
// - When the history could not be read for another reason (a folder that
//   cannot be made, an unreadable file, a table of another shape, a link at
//   the file's place) nothing is ever written to the file during this run;
//   the cache starts empty.
// - The file is the user's alone (mode 0600, its folder 0700) and is opened
//   as data, not code: links are not followed, and triggers and views
//   stored in it never run (SQLite's defensive mode, an untrusted schema).
// Day keys are Gregorian dates in the current time zone. Main thread only.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "Ostravo_Pro/Database/DatabaseCache.h"

struct sqlite3;
struct sqlite3_stmt;

namespace Ostravo {

// A calendar day: Gregorian, in the current time zone.
struct CalendarDay {
  std::int32_t day = 0;
  std::int32_t month = 0;
  std::int32_t year = 0;

  // The day of the instant (seconds since 1970); absent when the calendar
  // cannot tell.
  static std::optional<CalendarDay> of(double timestamp);
  // The day of platform::clock().now().
  static std::optional<CalendarDay> today();
  friend bool operator==(const CalendarDay&, const CalendarDay&) = default;
};

// The twelve (month 1-12, year) pairs of the Gregorian months up to and
// including the month of platform::clock().now(), newest first; empty when
// the calendar cannot place now.
std::vector<std::pair<std::int32_t, std::int32_t>> lastTwelveMonths();

// Twelve monthly totals of one interface, newest month first.
struct LastYear {
  std::vector<TrafficTotals> values;
  std::vector<std::string> labels;  // full month names, current locale
};

class Database {
 public:
  static constexpr const char* fileName = "Persistence.sqlite";
  // Appended to the file's name: what a save could not write.
  static constexpr const char* unsavedSuffix = ".unsaved";
  // The kept file is read up to this size.
  static constexpr std::size_t maximumUnsavedBytes = 64 * 1024 * 1024;
  // How long a statement waits for another program's lock on the file.
  static constexpr int busyTimeoutMilliseconds = 1000;
  // The table as every version of the program has made it.
  static constexpr const char* createTableStatement =
      "CREATE TABLE IF NOT EXISTS Traffic (id INT PRIMARY KEY, day INT NOT NULL, month INT NOT NULL, year INT NOT "
      "NULL, name CHAR[16] NOT NULL, download INT NOT NULL, upload INT NOT NULL);";

  enum class Status {
    open,     // read; saves write to the file
    waiting,  // another program held the file locked: the next save reads it first
    failed,   // the history could not be read: saves write nothing
    closed,   // close() was called
  };

  // The shared history at defaultPath(), opened on first use.
  static std::shared_ptr<Database> shared();
  // Replaces the shared history (tests; nullptr: the next shared() opens
  // the default file again).
  static void setShared(std::shared_ptr<Database> database);
  // dataFolder()/Persistence.sqlite; absent without a home folder.
  static std::optional<std::filesystem::path> defaultPath();

  // Opens the file (creating its folder and the file when missing), checks
  // it, and reads every row into the cache. Without a path the history
  // starts empty and is not kept.
  explicit Database(std::optional<std::filesystem::path> file);
  // Closes the file without saving.
  ~Database();
  Database(const Database&) = delete;
  Database& operator=(const Database&) = delete;

  Status status() const { return status_; }
  const std::optional<std::filesystem::path>& databaseUrl() const { return file_; }
  // Where a damaged file was moved, when that happened during this run.
  const std::optional<std::filesystem::path>& movedAsideTo() const { return movedAside_; }
  // The file beside the history that keeps what a save could not write.
  std::optional<std::filesystem::path> unsavedPath() const;

  // Brings the file up to the cache in one transaction: every entry whose
  // totals differ from what the file holds is written (its full totals).
  // A waiting history is read first. False when nothing was written (the
  // history could not be read, or the transaction failed and was rolled
  // back; the next save tries again); what was not written is then kept
  // beside the file, unless the history failed.
  bool save();
  // Closes the file; later saves write nothing.
  void close();

  // Whether the file holds a row for that interface and day.
  bool rowExists(const CacheData& key);
  // Today's totals of the interface.
  TrafficTotals dayTotal(const std::string& identifier) const;
  // This month's totals of the interface.
  TrafficTotals monthTotal(const std::string& identifier) const;
  // The twelve months up to and including this one, newest first.
  LastYear lastYear(const std::string& identifier) const;
  // The totals of each date's day (seconds since 1970), one entry per date
  // in their order; a date the calendar cannot place gives zeros.
  std::vector<TrafficTotals> trafficForDates(const std::string& identifier, const std::vector<double>& dates) const;

  DatabaseCache& cache() { return cache_; }
  const DatabaseCache& cache() const { return cache_; }

 private:
  enum class Outcome { ok, damaged, busy, failed };

  // Changes to the history that the file does not hold: a day of
  // `replaced` becomes its value in `data`, any other day grows by it.
  struct Changes {
    std::int32_t id = 0;  // the kept file's number for them, never 0
    DatabaseCache::Map data;
    DatabaseCache::Keys replaced;
  };

  // Opens and reads the file; true when the history is open afterwards.
  bool openAndLoad();
  Outcome openConnection();
  Outcome load();
  Outcome mergeDuplicates();
  Outcome prepareWriting();
  Outcome writeCache();
  bool moveAside();
  void closeConnection();
  Outcome check(int rc, const char* what);
  void fail();
  void readUnsaved();
  // Writes what the file does not hold beside it (after a failed save).
  void keepUnsaved();
  // After a write that brought the file up to the cache.
  void forgetUnsaved();

  std::optional<std::filesystem::path> file_;
  std::optional<std::filesystem::path> movedAside_;
  sqlite3* connection_ = nullptr;
  sqlite3_stmt* upsertBatch_ = nullptr;  // many rows per statement
  sqlite3_stmt* upsertOne_ = nullptr;
  Status status_ = Status::failed;
  DatabaseCache cache_;
  // The totals the file holds for each entry as far as this object knows
  // (read or last written), so that a save writes only what changed.
  std::unordered_map<const CacheData*, TrafficTotals> stored_;  // keys point into cache_
  // Keys that more than one row held when the file was read.
  std::unordered_set<CacheData, CacheDataHash> duplicateKeys_;
  std::string lastError_;
  bool failureLogged_ = false;
  // Kept changes of an earlier run, oldest first, until the file is read.
  std::vector<Changes> unsaved_;
  // The number of the last changes in the kept file on disk; the cache
  // holds them (or will once the file is read).
  std::optional<std::int32_t> unsavedOnDisk_;
  bool keptLogged_ = false;
};

}  // namespace Ostravo
