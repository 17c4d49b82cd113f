#pragma once
// User defaults: named suites of settings, one property-list file per suite
// below a root folder ($XDG_CONFIG_HOME/Ostravo/, else ~/.config/Ostravo/;
// tests set their own). Each suite is "<root>/<name>.plist".
//
// - Reads see the file as it is on disk: a file changed by another process
//   is read again when its size or time stamp changes. Files larger than
//   kMaximumFileBytes (counted while reading, never taken from the file's
//   size), nested deeper than kMaximumDepth or holding more than
//   kMaximumEntries values are not read.
// - Only a regular file at the suite's place is read, opened without
//   following a link and without waiting. A link, pipe or device there is
//   not read (logged once): the suite reads as empty and the next write
//   replaces it.
// - A file that cannot be read as a property list (or breaks the limits)
//   is logged and the suite starts empty; it is left as it is until the
//   next write, which first copies at most kMaximumFileBytes of it aside to
//   a new file "<name>.plist.broken-<seconds since 1970>[-n]" (never over
//   another).
// - A suite in a folder of a place others can write to (Folder::shared)
//   makes that folder with mode 0700 and uses it only while it belongs to
//   the user and nobody else may write to it (the user's own folder open to
//   others is closed first); a file there is read only when it is the
//   user's and closed to others' writing. A refused folder or file is logged
//   once; the suite then reads as empty, and a refused folder is not written.
// - Log lines about one suite's file are limited per cause (an unreadable
//   file rewritten by another program every second logs a few lines, not
//   one a second).
// - Every write replaces the whole file atomically: a temporary file in the
//   same folder, flushed, then renamed over the old one.
// - Typed getters return absent for a missing key or a value of another type.
// Suites are shared per name within the process and safe to use from any thread.

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "platform/core/Log.h"

namespace platform {

struct PlistValue;
using PlistArray = std::vector<PlistValue>;
using PlistDictionary = std::map<std::string, PlistValue>;
using PlistData = std::vector<std::uint8_t>;

// A property-list value: boolean, integer, real, text, data, array or
// dictionary. Integers are std::int64_t; one above that range (a file may
// hold up to 2^64 - 1) is a std::uint64_t, so it is never taken for a
// negative number.
struct PlistValue {
  std::variant<bool, std::int64_t, std::uint64_t, double, std::string, PlistData, PlistArray, PlistDictionary> value;

  PlistValue() : value(false) {}
  PlistValue(bool v) : value(v) {}
  PlistValue(int v) : value(std::int64_t{v}) {}
  PlistValue(std::int64_t v) : value(v) {}
  PlistValue(std::uint64_t v) {
    if (v <= static_cast<std::uint64_t>(INT64_MAX)) {
      value = static_cast<std::int64_t>(v);
    } else {
      value = v;
    }
  }
  PlistValue(double v) : value(v) {}
  PlistValue(const char* v) : value(std::string(v)) {}
  PlistValue(std::string v) : value(std::move(v)) {}
  PlistValue(PlistData v) : value(std::move(v)) {}
  PlistValue(PlistArray v) : value(std::move(v)) {}
  PlistValue(PlistDictionary v) : value(std::move(v)) {}

  template <typename T>
  const T* get() const {
    return std::get_if<T>(&value);
  }
  friend bool operator==(const PlistValue&, const PlistValue&) = default;
};

// Property-list text (XML) of a dictionary, and back. Reading detects XML
// and binary property lists; it fails on anything else, on a top level that
// is not a dictionary and beyond the limits above.
std::string plistToXml(const PlistDictionary& dictionary);
std::optional<PlistDictionary> plistFromBytes(const std::string& bytes);

class UserDefaults {
 public:
  static constexpr std::uintmax_t kMaximumFileBytes = 4 * 1024 * 1024;
  static constexpr int kMaximumDepth = 32;
  static constexpr std::size_t kMaximumEntries = 100'000;
  // The application's own suite.
  static constexpr const char* kStandardSuiteName = "com.kelvane.Ostravo";

  static std::shared_ptr<UserDefaults> standard();
  // The suite of that name; absent for a name that cannot be a file name
  // (empty, ".", "..", containing "/" or a NUL, longer than 200 bytes).
  static std::shared_ptr<UserDefaults> suite(const std::string& name);

  // Root folder of all suite files. Setting it (tests) drops the shared suites.
  static std::filesystem::path rootFolder();
  static void setRootFolder(std::filesystem::path folder);  // empty: back to the XDG folder

  const std::string& name() const { return name_; }
  std::filesystem::path filePath() const;

  std::optional<PlistValue> object(const std::string& key) const;
  std::optional<bool> boolValue(const std::string& key) const;
  // Absent too for an integer above the signed range (object() has it).
  std::optional<std::int64_t> integerValue(const std::string& key) const;
  // An integer stored value is returned as a double too.
  std::optional<double> doubleValue(const std::string& key) const;
  std::optional<std::string> stringValue(const std::string& key) const;
  std::optional<PlistData> dataValue(const std::string& key) const;
  std::optional<PlistArray> arrayValue(const std::string& key) const;
  std::optional<PlistDictionary> dictionaryValue(const std::string& key) const;
  PlistDictionary dictionaryRepresentation() const;

  // Each write goes to disk at once; false (and a log line) when it failed.
  bool set(const std::string& key, PlistValue value);
  bool remove(const std::string& key);
  bool removeAll();

  enum class Folder { ordinary, shared };
  explicit UserDefaults(std::string name, std::filesystem::path file, Folder folder = Folder::ordinary);

 private:
  void reloadIfChanged() const;      // with mutex_ held
  bool write(PlistDictionary next);  // with mutex_ held
  // For a shared folder: whether it may be used (false and logged when not;
  // a missing folder is made when `make`).
  bool folderUsable(bool make) const;  // with mutex_ held

  std::string name_;
  std::filesystem::path file_;
  Folder folder_;
  mutable std::mutex mutex_;
  // One limit per cause of the log lines about the file.
  mutable LogLimit unreadable_{3}, notRegular_{1}, foreignFile_{1}, foreignFolder_{1}, writeFailed_{3};
  mutable PlistDictionary values_;
  mutable bool loaded_ = false;
  mutable bool broken_ = false;  // the file on disk could not be read
  // What the file looked like when it was last read or written. A file
  // replaced in one step is a new file (another inode, a new change time),
  // so a rewrite of the same size within one tick of the file-system clock
  // is seen too.
  // Times are kept as seconds and nanoseconds apart: a time stamp may lie
  // any number of years ahead.
  struct FileStamp {
    enum class Kind { missing, regular, other } kind = Kind::missing;  // other: a link, pipe, device, folder
    std::uintmax_t size = 0;
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    std::int64_t modifiedSeconds = 0;
    long modifiedNanoseconds = 0;
    std::int64_t changedSeconds = 0;
    long changedNanoseconds = 0;
    friend bool operator==(const FileStamp&, const FileStamp&) = default;
  };
  static FileStamp stampOf(const std::filesystem::path& file);
  mutable FileStamp seen_;
};

// Points every suite at a folder for the lifetime of the guard (tests).
class ScopedDefaultsRoot {
 public:
  explicit ScopedDefaultsRoot(std::filesystem::path folder);
  ~ScopedDefaultsRoot();
  ScopedDefaultsRoot(const ScopedDefaultsRoot&) = delete;
  ScopedDefaultsRoot& operator=(const ScopedDefaultsRoot&) = delete;

 private:
  std::filesystem::path previous_;
};

}  // namespace platform
