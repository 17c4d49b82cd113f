#include "Ostravo_Pro/Database/Database.h"

#include <sqlite3.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>
#include <mutex>
#include <random>
#include <string_view>
#include <tuple>

#include "Ostravo_Pro/Database/Folders.h"
#include "platform/core/AtomicFile.h"
#include "platform/core/Calendar.h"
#include "platform/core/Clock.h"
#include "platform/core/Locale.h"
#include "platform/core/Log.h"
#include "platform/core/PrivateFiles.h"

namespace fs = std::filesystem;

namespace Ostravo {
namespace {

constexpr const char* kCategory = "Ostravo/database";

constexpr const char* kSelectAll = "SELECT name, day, month, year, download, upload FROM Traffic;";
constexpr const char* kSelectKeys = "SELECT rowid, name, day, month, year FROM Traffic;";
constexpr const char* kDeleteRow = "DELETE FROM Traffic WHERE rowid = ?;";
constexpr const char* kInsert =
    "INSERT INTO Traffic (day, month, year, name, download, upload) VALUES (?, ?, ?, ?, ?, ?);";
constexpr const char* kCreateIndex =
    "CREATE UNIQUE INDEX IF NOT EXISTS TrafficDay ON Traffic (name, day, month, year);";
// Rows per upsert statement: one statement for many rows costs far less
// than one statement per row.
constexpr int kBatchRows = 64;
constexpr const char* kRowExists =
    "SELECT name FROM Traffic WHERE name = ? AND day = ? AND month = ? AND year = ? LIMIT 1;";

// The upsert of `rows` rows: unique per (name, day, month, year), a row of an
// existing day gets the new totals.
std::string upsertStatement(int rows) {
  std::string sql = "INSERT INTO Traffic (day, month, year, name, download, upload) VALUES ";
  for (int i = 0; i < rows; ++i) sql += i == 0 ? "(?, ?, ?, ?, ?, ?)" : ", (?, ?, ?, ?, ?, ?)";
  sql += " ON CONFLICT (name, day, month, year) DO UPDATE SET download = excluded.download, upload = excluded.upload;";
  return sql;
}

// The kept file: this line, then per set of changes a line "changes <id>"
// and one line per day: "add" or "set", day, month, year, download,
// upload and the interface's name in hexadecimal, separated by blanks.
constexpr std::string_view kUnsavedHeader = "Ostravo unsaved traffic 1";

std::mutex sharedMutex;
std::shared_ptr<Database> sharedDatabase;

bool isDamage(int rc) {
  int primary = rc & 0xff;
  return primary == SQLITE_CORRUPT || primary == SQLITE_NOTADB;
}

// Another connection holds the file locked.
bool isBusy(int rc) {
  int primary = rc & 0xff;
  return primary == SQLITE_BUSY || primary == SQLITE_LOCKED;
}

// A prepared statement, finalized with the object.
class Statement {
 public:
  Statement(sqlite3* connection, const char* sql) {
    rc_ = sqlite3_prepare_v2(connection, sql, -1, &statement_, nullptr);
  }
  ~Statement() { sqlite3_finalize(statement_); }
  Statement(const Statement&) = delete;
  Statement& operator=(const Statement&) = delete;
  int prepareResult() const { return rc_; }
  sqlite3_stmt* get() const { return statement_; }

 private:
  sqlite3_stmt* statement_ = nullptr;
  int rc_ = SQLITE_OK;
};

// Totals are unsigned; the file keeps signed 64-bit integers, so a total
// beyond their range is written as the largest one.
std::int64_t storedValue(std::uint64_t value) {
  return value > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())
             ? std::numeric_limits<std::int64_t>::max()
             : static_cast<std::int64_t>(value);
}

// Binds one row's six values (day, month, year, name, download, upload)
// from parameter `first` on.
int bindRow(sqlite3_stmt* statement, const CacheData& key, const TrafficTotals& totals, int first = 1) {
  int rc = sqlite3_bind_int(statement, first, key.day);
  if (rc == SQLITE_OK) rc = sqlite3_bind_int(statement, first + 1, key.month);
  if (rc == SQLITE_OK) rc = sqlite3_bind_int(statement, first + 2, key.year);
  if (rc == SQLITE_OK)
    rc = sqlite3_bind_text(statement, first + 3, key.identifier.data(), static_cast<int>(key.identifier.size()),
                           SQLITE_STATIC);
  if (rc == SQLITE_OK) rc = sqlite3_bind_int64(statement, first + 4, storedValue(totals.download));
  if (rc == SQLITE_OK) rc = sqlite3_bind_int64(statement, first + 5, storedValue(totals.upload));
  return rc;
}

std::string columnText(sqlite3_stmt* statement, int column) {
  const auto* text = sqlite3_column_text(statement, column);
  return text ? std::string(reinterpret_cast<const char*>(text), sqlite3_column_bytes(statement, column))
              : std::string();
}

bool isLeapYear(std::int64_t year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

// Whether day, month and year name a day of the Gregorian calendar whose
// year fits the cache's 32 bits.
bool isCalendarDay(std::int64_t day, std::int64_t month, std::int64_t year) {
  static constexpr std::int64_t kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (year < std::numeric_limits<std::int32_t>::min() || year > std::numeric_limits<std::int32_t>::max()) return false;
  if (month < 1 || month > 12 || day < 1) return false;
  return day <= kDays[month - 1] + (month == 2 && isLeapYear(year) ? 1 : 0);
}

// A day of `replaced` becomes its value in `data`, any other day of `data`
// grows by it.
void applyChanges(DatabaseCache::Map& base, const DatabaseCache::Map& data, const DatabaseCache::Keys& replaced) {
  for (const auto& [key, totals] : data) {
    if (replaced.contains(key)) {
      base[key] = totals;
    } else {
      base[key].add(totals.download, totals.upload);
    }
  }
}

// A number for kept changes: not 0 (a history's user_version before any),
// not `other`.
std::int32_t newChangesId(std::int32_t other) {
  std::random_device device;
  std::int32_t id = 0;
  while (id == 0 || id == other) id = static_cast<std::int32_t>(device());
  return id;
}

std::string hexText(std::string_view bytes) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string out;
  out.reserve(bytes.size() * 2);
  for (unsigned char c : bytes) {
    out += kDigits[c >> 4];
    out += kDigits[c & 0xf];
  }
  return out;
}

std::optional<std::string> fromHexText(std::string_view hex) {
  if (hex.size() % 2 != 0) return std::nullopt;
  std::string out;
  for (std::size_t i = 0; i < hex.size(); i += 2) {
    unsigned value = 0;
    auto [end, ec] = std::from_chars(hex.data() + i, hex.data() + i + 2, value, 16);
    if (ec != std::errc() || end != hex.data() + i + 2) return std::nullopt;
    out += static_cast<char>(value);
  }
  return out;
}

template <class T>
bool parseNumber(std::string_view text, T& value) {
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  return ec == std::errc() && end == text.data() + text.size();
}

std::vector<std::string_view> splitBlanks(std::string_view line) {
  std::vector<std::string_view> fields;
  for (std::size_t start = 0; start <= line.size();) {
    std::size_t blank = std::min(line.find(' ', start), line.size());
    fields.push_back(line.substr(start, blank - start));
    start = blank + 1;
  }
  return fields;
}

enum class RowKey { ok, noName, noDay };

// The key of a row from its name and the day, month and year after it, in
// the columns from `nameColumn` on. A row without a name, or whose day,
// month and year are not integers naming a calendar day, has none: such a
// row is not counted, and the program never writes or deletes it.
RowKey rowKey(sqlite3_stmt* row, int nameColumn, CacheData& key) {
  if (sqlite3_column_type(row, nameColumn) == SQLITE_NULL) return RowKey::noName;
  std::int64_t date[3];
  for (int i = 0; i < 3; ++i) {
    if (sqlite3_column_type(row, nameColumn + 1 + i) != SQLITE_INTEGER) return RowKey::noDay;
    date[i] = sqlite3_column_int64(row, nameColumn + 1 + i);
  }
  if (!isCalendarDay(date[0], date[1], date[2])) return RowKey::noDay;
  key = CacheData{columnText(row, nameColumn), static_cast<std::int32_t>(date[0]), static_cast<std::int32_t>(date[1]),
                  static_cast<std::int32_t>(date[2])};
  return RowKey::ok;
}

}  // namespace

// ---- Calendar days ----

std::optional<CalendarDay> CalendarDay::of(double timestamp) {
  if (!std::isfinite(timestamp)) return std::nullopt;
  platform::Calendar calendar(platform::Calendar::Kind::gregorian);
  auto c = calendar.components(timestamp);
  if (!c.day || !c.month || !c.year) return std::nullopt;
  return CalendarDay{static_cast<std::int32_t>(*c.day), static_cast<std::int32_t>(*c.month),
                     static_cast<std::int32_t>(*c.year)};
}

std::optional<CalendarDay> CalendarDay::today() { return of(platform::clock().now()); }

std::vector<std::pair<std::int32_t, std::int32_t>> lastTwelveMonths() {
  auto today = CalendarDay::today();
  if (!today) return {};
  std::vector<std::pair<std::int32_t, std::int32_t>> months;
  std::int32_t month = today->month, year = today->year;
  for (int i = 0; i < 12; ++i) {
    months.emplace_back(month, year);
    if (--month == 0) {
      month = 12;
      --year;
    }
  }
  return months;
}

// ---- Shared instance ----

std::shared_ptr<Database> Database::shared() {
  std::lock_guard lock(sharedMutex);
  if (!sharedDatabase) sharedDatabase = std::make_shared<Database>(defaultPath());
  return sharedDatabase;
}

void Database::setShared(std::shared_ptr<Database> database) {
  std::lock_guard lock(sharedMutex);
  sharedDatabase = std::move(database);
}

std::optional<fs::path> Database::defaultPath() {
  auto folder = dataFolder();
  if (!folder) return std::nullopt;
  return *folder / fileName;
}

// ---- Opening ----

Database::Database(std::optional<fs::path> file) : file_(std::move(file)) {
  if (!file_) {
    platform::logError(kCategory, "No home folder was found; the traffic history is not kept in this run");
    status_ = Status::failed;
    failureLogged_ = true;
    return;
  }
  readUnsaved();
  openAndLoad();
}

std::optional<fs::path> Database::unsavedPath() const {
  if (!file_) return std::nullopt;
  return fs::path(file_->string() + unsavedSuffix);
}

// ---- What a save could not write ----

void Database::readUnsaved() {
  const fs::path path = *unsavedPath();
  std::string error;
  auto bytes = platform::readPrivateFile(path, maximumUnsavedBytes, error);
  if (!bytes && errno == ENOENT) return;
  std::vector<Changes> sections;
  std::size_t skipped = 0;
  if (bytes) {
    std::string_view text = *bytes;
    bool first = true, known = false;
    while (!text.empty()) {
      std::size_t end = std::min(text.find('\n'), text.size());
      std::string_view line = text.substr(0, end);
      text.remove_prefix(std::min(end + 1, text.size()));
      if (first) {
        first = false;
        known = line == kUnsavedHeader;
        if (!known) break;
        continue;
      }
      auto fields = splitBlanks(line);
      std::int32_t id = 0;
      if (fields.size() == 2 && fields[0] == "changes" && parseNumber(fields[1], id) && id != 0) {
        sections.push_back(Changes{id, {}, {}});
        continue;
      }
      std::int64_t day = 0, month = 0, year = 0;
      TrafficTotals totals;
      std::optional<std::string> name;
      if (sections.empty() || fields.size() != 7 || (fields[0] != "add" && fields[0] != "set") ||
          !parseNumber(fields[1], day) || !parseNumber(fields[2], month) || !parseNumber(fields[3], year) ||
          !isCalendarDay(day, month, year) || !parseNumber(fields[4], totals.download) ||
          !parseNumber(fields[5], totals.upload) || !(name = fromHexText(fields[6])) || name->empty()) {
        ++skipped;
        continue;
      }
      CacheData key{std::move(*name), static_cast<std::int32_t>(day), static_cast<std::int32_t>(month),
                    static_cast<std::int32_t>(year)};
      if (fields[0] == "set") sections.back().replaced.insert(key);
      sections.back().data[std::move(key)] = totals;
    }
    if (!known) error = path.string() + " is not a file of unsaved traffic";
  }
  if (!error.empty()) {
    // Kept for whoever wants to look at it, never overwritten.
    std::error_code ec;
    const std::string stem =
        path.string() + fmt::format(".damaged-{}", static_cast<long long>(platform::clock().now()));
    fs::path aside = stem;
    for (int n = 1; fs::exists(fs::symlink_status(aside, ec)); ++n) aside = fmt::format("{}-{}", stem, n);
    fs::rename(path, aside, ec);
    platform::logError(kCategory, "The unsaved traffic cannot be read ({}); {}", error,
                       ec ? "it is left as it is" : "it was moved to " + aside.string());
    return;
  }
  if (skipped > 0)
    platform::logWarning(kCategory, "{} lines of the unsaved traffic in {} were skipped", skipped, path.string());
  std::erase_if(sections, [](const Changes& changes) { return changes.data.empty(); });
  if (sections.empty()) return;
  unsaved_ = std::move(sections);
  unsavedOnDisk_ = unsaved_.back().id;
  platform::logInfo(kCategory, "Traffic an earlier run could not save was found in {}; it is added to the history",
                    path.string());
}

void Database::keepUnsaved() {
  if (status_ != Status::waiting && status_ != Status::open) return;
  std::vector<Changes> sections;
  if (status_ == Status::waiting) {
    // The file was not read: earlier kept changes, then this run's.
    sections = unsaved_;
    if (!cache_.data_.empty()) sections.push_back(Changes{0, cache_.data_, cache_.replaced_});
  } else {
    // The cache holds the whole totals: each day the file lacks is set.
    Changes changes;
    for (const auto& [key, totals] : cache_.data_) {
      auto it = stored_.find(&key);
      if (it != stored_.end() && it->second == totals) continue;
      changes.data.emplace(key, totals);
      changes.replaced.insert(key);
    }
    if (!changes.data.empty()) sections.push_back(std::move(changes));
  }
  if (sections.empty()) return;
  // A file already holding exactly these is left as it is.
  if (sections.back().id != 0 && unsavedOnDisk_ == sections.back().id) return;
  sections.back().id = newChangesId(unsavedOnDisk_.value_or(0));

  std::string bytes(kUnsavedHeader);
  bytes += '\n';
  for (const Changes& changes : sections) {
    bytes += fmt::format("changes {}\n", changes.id);
    for (const auto& [key, totals] : changes.data) {
      bytes += fmt::format("{} {} {} {} {} {} {}\n", changes.replaced.contains(key) ? "set" : "add", key.day, key.month,
                           key.year, totals.download, totals.upload, hexText(key.identifier));
    }
  }
  const fs::path path = *unsavedPath();
  if (!platform::writeFileAtomically(path, bytes, 0600)) {
    platform::logError(kCategory, "This run's traffic could not be kept in {} either ({}); it is lost at quit",
                       path.string(), std::strerror(errno));
    return;
  }
  unsavedOnDisk_ = sections.back().id;
  if (!keptLogged_) {
    platform::logWarning(kCategory,
                         "What the traffic history {} does not hold yet is kept in {} and added to it as soon as it "
                         "can be written",
                         file_->string(), path.string());
    keptLogged_ = true;
  }
}

void Database::forgetUnsaved() {
  cache_.replaced_.clear();
  if (!unsavedOnDisk_) return;
  unsavedOnDisk_.reset();
  std::error_code ec;
  fs::remove(*unsavedPath(), ec);
  if (ec) {
    platform::logWarning(kCategory, "{} could not be removed ({}); the history already holds it",
                         unsavedPath()->string(), ec.message());
  }
}

Database::~Database() { closeConnection(); }

Database::Outcome Database::check(int rc, const char* what) {
  if (rc == SQLITE_OK || rc == SQLITE_DONE || rc == SQLITE_ROW) return Outcome::ok;
  lastError_ = fmt::format("{}: {}", what, connection_ ? sqlite3_errmsg(connection_) : sqlite3_errstr(rc));
  if (isBusy(rc)) return Outcome::busy;
  return isDamage(rc) ? Outcome::damaged : Outcome::failed;
}

bool Database::openAndLoad() {
  // What this run counted while the file was held by another program; the
  // file's rows are added to it once they are read.
  const DatabaseCache::Map counted = cache_.data_;
  auto forgetFile = [&] {
    cache_.data_ = counted;
    stored_.clear();
    duplicateKeys_.clear();
  };
  Outcome outcome = openConnection();
  if (outcome == Outcome::ok) outcome = load();
  if (outcome == Outcome::ok) outcome = mergeDuplicates();
  if (outcome == Outcome::ok) outcome = prepareWriting();

  if (outcome == Outcome::busy) {
    closeConnection();
    forgetFile();
    if (status_ != Status::waiting) {
      platform::logWarning(kCategory,
                           "The traffic history {} is held by another program ({}); this run's traffic is counted and "
                           "saved once the file is free",
                           file_->string(), lastError_);
    }
    status_ = Status::waiting;
    return false;
  }
  if (outcome == Outcome::damaged) {
    closeConnection();
    forgetFile();
    std::string reason = lastError_;
    if (!moveAside()) {
      platform::logError(kCategory,
                         "The traffic history {} is damaged ({}) and could not be moved aside ({}); it is left as "
                         "it is and this run's traffic is not saved",
                         file_->string(), reason, lastError_);
      fail();
      return false;
    }
    platform::logError(kCategory,
                       "The traffic history {} is damaged ({}); it was moved to {} and a new, empty history was "
                       "started",
                       file_->string(), reason, movedAside_->string());
    outcome = openConnection();
    // Reading the new, empty file puts the kept changes into the cache.
    if (outcome == Outcome::ok) outcome = load();
    if (outcome == Outcome::ok) outcome = prepareWriting();
  }
  if (outcome != Outcome::ok) {
    platform::logError(kCategory,
                       "The traffic history {} could not be read ({}); it is left as it is and this run's traffic "
                       "is not saved",
                       file_->string(), lastError_);
    closeConnection();
    forgetFile();
    fail();
    return false;
  }
  if (status_ == Status::waiting) {
    platform::logInfo(kCategory, "The traffic history {} is free again; this run's traffic is added to it",
                      file_->string());
  }
  // The cache holds the kept changes now, and the days set meanwhile hold
  // their whole totals.
  unsaved_.clear();
  cache_.replaced_.clear();
  status_ = Status::open;
  return true;
}

void Database::fail() {
  closeConnection();
  status_ = Status::failed;
  failureLogged_ = true;
}

Database::Outcome Database::openConnection() {
  // The history is the user's alone; a link at its place is not followed.
  if (!platform::makePrivateFolder(file_->parent_path(), lastError_) ||
      !platform::preparePrivateFile(*file_, lastError_)) {
    return Outcome::failed;
  }
  int rc = sqlite3_open_v2(file_->c_str(), &connection_,
                           SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_FULLMUTEX | SQLITE_OPEN_NOFOLLOW,
                           nullptr);
  if (rc != SQLITE_OK) return check(rc, "open");
  sqlite3_extended_result_codes(connection_, 1);
  sqlite3_busy_timeout(connection_, busyTimeoutMilliseconds);
  // The file is data, not code: a trigger or view stored in it must not run
  // on our statements, nor may its schema reach functions with side effects
  // or write to the schema itself.
  for (auto [option, value] :
       {std::pair{SQLITE_DBCONFIG_DEFENSIVE, 1}, std::pair{SQLITE_DBCONFIG_TRUSTED_SCHEMA, 0},
        std::pair{SQLITE_DBCONFIG_ENABLE_TRIGGER, 0}, std::pair{SQLITE_DBCONFIG_ENABLE_VIEW, 0}}) {
    rc = sqlite3_db_config(connection_, option, value, nullptr);
    if (rc != SQLITE_OK) return check(rc, "configure");
  }

  {
    // A quick structural check: damage inside the file shows here rather
    // than half-way through reading or writing it.
    Statement quickCheck(connection_, "PRAGMA quick_check(1);");
    if (quickCheck.prepareResult() != SQLITE_OK) return check(quickCheck.prepareResult(), "check");
    rc = sqlite3_step(quickCheck.get());
    if (rc != SQLITE_ROW) return check(rc, "check");
    std::string verdict = columnText(quickCheck.get(), 0);
    if (verdict != "ok") {
      lastError_ = fmt::format("check: {}", verdict);
      return Outcome::damaged;
    }
  }
  return check(sqlite3_exec(connection_, createTableStatement, nullptr, nullptr, nullptr), "create table");
}

Database::Outcome Database::load() {
  Statement select(connection_, kSelectAll);
  if (select.prepareResult() != SQLITE_OK) return check(select.prepareResult(), "read");
  std::size_t skipped = 0, negative = 0, noDay = 0;
  // The file's rows (duplicates summed); the cache takes them once all are read.
  DatabaseCache::Map rows;
  int rc;
  while ((rc = sqlite3_step(select.get())) == SQLITE_ROW) {
    sqlite3_stmt* row = select.get();
    CacheData key;
    if (RowKey found = rowKey(row, 0, key); found != RowKey::ok) {
      ++(found == RowKey::noName ? skipped : noDay);
      continue;
    }
    std::int64_t download = sqlite3_column_int64(row, 4);
    std::int64_t upload = sqlite3_column_int64(row, 5);
    if (download < 0 || upload < 0) {
      ++negative;
      download = std::max<std::int64_t>(download, 0);
      upload = std::max<std::int64_t>(upload, 0);
    }
    auto [entry, inserted] = rows.try_emplace(std::move(key));
    if (!inserted) duplicateKeys_.insert(entry->first);
    entry->second.add(static_cast<std::uint64_t>(download), static_cast<std::uint64_t>(upload));
  }
  if (rc != SQLITE_DONE) return check(rc, "read");
  // The number of the last kept changes the file holds.
  std::int32_t held = 0;
  {
    Statement version(connection_, "PRAGMA user_version;");
    if (version.prepareResult() != SQLITE_OK) return check(version.prepareResult(), "read");
    rc = sqlite3_step(version.get());
    if (rc != SQLITE_ROW) return check(rc, "read");
    held = sqlite3_column_int(version.get(), 0);
  }
  // On the file's rows: the kept changes it does not hold yet, then what
  // this run counted and deleted before the file could be read.
  DatabaseCache::Map totals = rows;
  std::size_t first = 0;
  for (std::size_t i = 0; i < unsaved_.size(); ++i) {
    if (unsaved_[i].id == held) first = i + 1;
  }
  for (std::size_t i = first; i < unsaved_.size(); ++i) applyChanges(totals, unsaved_[i].data, unsaved_[i].replaced);
  applyChanges(totals, cache_.data_, cache_.replaced_);
  cache_.data_ = std::move(totals);
  // Duplicates end up as one row holding the sum (mergeDuplicates).
  for (const auto& [key, sum] : rows) stored_[&cache_.data_.find(key)->first] = sum;
  if (skipped > 0)
    platform::logWarning(kCategory, "{} rows of the traffic history without a name were skipped", skipped);
  if (negative > 0)
    platform::logWarning(kCategory, "{} rows of the traffic history held negative totals, read as 0", negative);
  if (noDay > 0)
    platform::logWarning(kCategory,
                         "{} rows of the traffic history name no calendar day; they are not counted and left in the "
                         "file as they are",
                         noDay);
  return Outcome::ok;
}

// Rows that share one (name, day, month, year) were read as one entry
// holding their sum; the file gets that one row in their place, once.
Database::Outcome Database::mergeDuplicates() {
  if (duplicateKeys_.empty()) return Outcome::ok;
  Outcome outcome = check(sqlite3_exec(connection_, "BEGIN IMMEDIATE;", nullptr, nullptr, nullptr), "merge");
  if (outcome != Outcome::ok) return outcome;

  auto run = [&]() -> Outcome {
    // Every row that was read as one of those days.
    std::vector<std::int64_t> rowIds;
    {
      Statement keys(connection_, kSelectKeys);
      if (keys.prepareResult() != SQLITE_OK) return check(keys.prepareResult(), "merge");
      int rc;
      while ((rc = sqlite3_step(keys.get())) == SQLITE_ROW) {
        sqlite3_stmt* row = keys.get();
        CacheData key;
        if (rowKey(row, 1, key) == RowKey::ok && duplicateKeys_.contains(key))
          rowIds.push_back(sqlite3_column_int64(row, 0));
      }
      if (rc != SQLITE_DONE) return check(rc, "merge");
    }
    Statement remove(connection_, kDeleteRow);
    if (remove.prepareResult() != SQLITE_OK) return check(remove.prepareResult(), "merge");
    for (std::int64_t rowId : rowIds) {
      sqlite3_reset(remove.get());
      sqlite3_bind_int64(remove.get(), 1, rowId);
      if (Outcome o = check(sqlite3_step(remove.get()), "merge"); o != Outcome::ok) return o;
    }
    Statement insert(connection_, kInsert);
    if (insert.prepareResult() != SQLITE_OK) return check(insert.prepareResult(), "merge");
    for (const auto& key : duplicateKeys_) {
      sqlite3_reset(insert.get());
      // The sum of the file's rows: what was counted besides is written
      // by the next save, with the mark of what it holds.
      const TrafficTotals& sum = stored_.at(&cache_.data_.find(key)->first);
      if (Outcome o = check(bindRow(insert.get(), key, sum), "merge"); o != Outcome::ok) return o;
      if (Outcome o = check(sqlite3_step(insert.get()), "merge"); o != Outcome::ok) return o;
    }
    return check(sqlite3_exec(connection_, "COMMIT;", nullptr, nullptr, nullptr), "merge");
  };
  outcome = run();
  if (outcome != Outcome::ok) {
    sqlite3_exec(connection_, "ROLLBACK;", nullptr, nullptr, nullptr);
    return outcome;
  }
  platform::logInfo(kCategory, "Merged the duplicate rows of {} days of the traffic history into one row each",
                    duplicateKeys_.size());
  duplicateKeys_.clear();
  return Outcome::ok;
}

Database::Outcome Database::prepareWriting() {
  Outcome outcome = check(sqlite3_exec(connection_, kCreateIndex, nullptr, nullptr, nullptr), "create index");
  if (outcome != Outcome::ok) return outcome;
  outcome = check(sqlite3_prepare_v2(connection_, upsertStatement(kBatchRows).c_str(), -1, &upsertBatch_, nullptr),
                  "prepare");
  if (outcome != Outcome::ok) return outcome;
  return check(sqlite3_prepare_v2(connection_, upsertStatement(1).c_str(), -1, &upsertOne_, nullptr), "prepare");
}

bool Database::moveAside() {
  std::error_code ec;
  std::string stamp = fmt::format("{}", static_cast<long long>(platform::clock().now()));
  fs::path target;
  for (int n = 0;; ++n) {
    std::string suffix = n == 0 ? ".damaged-" + stamp : fmt::format(".damaged-{}-{}", stamp, n);
    target = file_->string() + suffix;
    if (!fs::exists(target, ec) && !fs::exists(target.string() + "-journal", ec) &&
        !fs::exists(target.string() + "-wal", ec))
      break;
  }
  fs::rename(*file_, target, ec);
  if (ec) {
    lastError_ = ec.message();
    return false;
  }
  // The journal belongs to the damaged file; left behind, SQLite would play
  // it back into the new one.
  for (const char* companion : {"-journal", "-wal", "-shm"}) {
    fs::path from = file_->string() + companion;
    if (fs::exists(from, ec)) fs::rename(from, target.string() + companion, ec);
  }
  movedAside_ = target;
  return true;
}

void Database::closeConnection() {
  for (sqlite3_stmt** statement : {&upsertBatch_, &upsertOne_}) {
    sqlite3_finalize(*statement);
    *statement = nullptr;
  }
  if (connection_) {
    sqlite3_close_v2(connection_);
    connection_ = nullptr;
  }
}

// ---- Saving ----

Database::Outcome Database::writeCache() {
  // The entries whose totals differ from the file's, in the index's order.
  std::vector<const DatabaseCache::Map::value_type*> changes;
  for (const auto& entry : cache_.data_) {
    auto it = stored_.find(&entry.first);
    if (it == stored_.end() || it->second != entry.second) changes.push_back(&entry);
  }
  if (changes.empty()) {
    forgetUnsaved();  // the file holds everything
    return Outcome::ok;
  }
  std::sort(changes.begin(), changes.end(), [](const auto* a, const auto* b) {
    const CacheData& x = a->first;
    const CacheData& y = b->first;
    return std::tie(x.identifier, x.day, x.month, x.year) < std::tie(y.identifier, y.day, y.month, y.year);
  });

  Outcome outcome = check(sqlite3_exec(connection_, "BEGIN IMMEDIATE;", nullptr, nullptr, nullptr), "save");
  if (outcome != Outcome::ok) return outcome;
  // Batches of kBatchRows rows, then the rest one by one.
  auto write = [&](sqlite3_stmt* statement, std::size_t first, std::size_t count) {
    sqlite3_reset(statement);
    int rc = SQLITE_OK;
    for (std::size_t i = 0; i < count && rc == SQLITE_OK; ++i) {
      rc = bindRow(statement, changes[first + i]->first, changes[first + i]->second, static_cast<int>(i) * 6 + 1);
    }
    if (rc == SQLITE_OK) rc = sqlite3_step(statement);
    sqlite3_reset(statement);
    return rc;
  };
  std::size_t next = 0;
  int rc = SQLITE_DONE;
  for (; rc == SQLITE_DONE && next + kBatchRows <= changes.size(); next += kBatchRows) {
    rc = write(upsertBatch_, next, kBatchRows);
  }
  for (; rc == SQLITE_DONE && next < changes.size(); ++next) rc = write(upsertOne_, next, 1);
  // The file now holds the kept changes too: it says so in the same step.
  if (rc == SQLITE_DONE && unsavedOnDisk_) {
    rc = sqlite3_exec(connection_, fmt::format("PRAGMA user_version = {};", *unsavedOnDisk_).c_str(), nullptr, nullptr,
                      nullptr);
    if (rc == SQLITE_OK) rc = SQLITE_DONE;
  }
  if (rc == SQLITE_DONE) rc = sqlite3_exec(connection_, "COMMIT;", nullptr, nullptr, nullptr);
  if (rc != SQLITE_DONE && rc != SQLITE_OK) {
    outcome = check(rc, "save");
    sqlite3_exec(connection_, "ROLLBACK;", nullptr, nullptr, nullptr);
    return outcome;
  }
  for (const auto* entry : changes) stored_[&entry->first] = entry->second;
  forgetUnsaved();
  return Outcome::ok;
}

bool Database::save() {
  if (status_ == Status::waiting && !openAndLoad()) {
    keepUnsaved();
    return false;
  }
  if (status_ != Status::open) {
    if (!failureLogged_) {
      platform::logWarning(kCategory, "The traffic history is {}; nothing was saved",
                           status_ == Status::closed ? "closed" : "not available");
      failureLogged_ = true;
    }
    return false;
  }
  Outcome outcome = writeCache();
  if (outcome == Outcome::damaged) {
    // The cache holds everything the file held: a new file loses nothing.
    closeConnection();
    stored_.clear();
    std::string reason = lastError_;
    if (!moveAside()) {
      platform::logError(kCategory, "The traffic history {} is damaged ({}) and could not be moved aside ({})",
                         file_->string(), reason, lastError_);
      fail();
      return false;
    }
    platform::logError(kCategory, "The traffic history {} is damaged ({}); it was moved to {} and written anew",
                       file_->string(), reason, movedAside_->string());
    outcome = openConnection();
    if (outcome == Outcome::ok) outcome = prepareWriting();
    if (outcome == Outcome::ok) outcome = writeCache();
    if (outcome != Outcome::ok) {
      platform::logError(kCategory, "A new traffic history could not be written ({})", lastError_);
      fail();
      return false;
    }
    return true;
  }
  if (outcome != Outcome::ok) {
    platform::logError(kCategory, "The traffic history was not saved ({}); it is kept for the next save", lastError_);
    keepUnsaved();
    return false;
  }
  return true;
}

void Database::close() {
  closeConnection();
  status_ = Status::closed;
}

// ---- Questions ----

bool Database::rowExists(const CacheData& key) {
  if (!connection_) return false;
  Statement query(connection_, kRowExists);
  if (query.prepareResult() != SQLITE_OK) return false;
  sqlite3_bind_text(query.get(), 1, key.identifier.data(), static_cast<int>(key.identifier.size()), SQLITE_STATIC);
  sqlite3_bind_int(query.get(), 2, key.day);
  sqlite3_bind_int(query.get(), 3, key.month);
  sqlite3_bind_int(query.get(), 4, key.year);
  return sqlite3_step(query.get()) == SQLITE_ROW;
}

TrafficTotals Database::dayTotal(const std::string& identifier) const {
  auto today = CalendarDay::today();
  return today ? cache_.dayTotal(identifier, today->day, today->month, today->year) : TrafficTotals{};
}

TrafficTotals Database::monthTotal(const std::string& identifier) const {
  auto today = CalendarDay::today();
  return today ? cache_.monthTotal(identifier, today->month, today->year) : TrafficTotals{};
}

LastYear Database::lastYear(const std::string& identifier) const {
  LastYear result;
  const auto months = lastTwelveMonths();
  if (months.empty()) return result;
  platform::Calendar calendar(platform::Calendar::Kind::gregorian);
  platform::DateFormatter formatter(platform::Calendar::currentLocaleIdForCalendar(), platform::currentTimeZoneId(),
                                    platform::Calendar::Kind::gregorian);
  formatter.setPattern("MMMM");
  for (const auto& [month, year] : months) {
    result.values.push_back(cache_.monthTotal(identifier, month, year));
    platform::DateComponents middle;
    middle.year = year;
    middle.month = month;
    middle.day = 15;
    middle.hour = 12;
    auto date = calendar.date(middle);
    result.labels.push_back(date ? formatter.string(*date) : std::string());
  }
  return result;
}

std::vector<TrafficTotals> Database::trafficForDates(const std::string& identifier,
                                                     const std::vector<double>& dates) const {
  std::vector<TrafficTotals> result;
  result.reserve(dates.size());
  for (double date : dates) {
    auto day = CalendarDay::of(date);
    result.push_back(day ? cache_.dayTotal(identifier, day->day, day->month, day->year) : TrafficTotals{});
  }
  return result;
}

}  // namespace Ostravo
