#pragma once
// The traffic history in memory: one pair of byte totals (download, upload)
// per interface and calendar day. The database fills it when it opens and
// writes it back when it saves; in between every change happens here. Sums
// and additions saturate at the top of the 64-bit range. Main thread only.

#include <cstdint>
#include <string>
#include <unordered_map>
#include <unordered_set>

#include "platform/core/Saturating.h"

namespace Ostravo {

// Bytes downloaded and uploaded.
struct TrafficTotals {
  std::uint64_t download = 0;
  std::uint64_t upload = 0;

  void add(std::uint64_t moreDownload, std::uint64_t moreUpload) {
    download = platform::saturatingAdd(download, moreDownload);
    upload = platform::saturatingAdd(upload, moreUpload);
  }
  friend bool operator==(const TrafficTotals&, const TrafficTotals&) = default;
};

// The key of one entry: an interface and a calendar day.
struct CacheData {
  std::string identifier;  // the interface's name, e.g. "en0"
  std::int32_t day = 0;    // 1-31
  std::int32_t month = 0;  // 1-12
  std::int32_t year = 0;

  // "en0::7.3.2024"
  std::string key() const;
  friend bool operator==(const CacheData&, const CacheData&) = default;
};

struct CacheDataHash {
  std::size_t operator()(const CacheData& key) const noexcept;
};

class DatabaseCache {
 public:
  using Map = std::unordered_map<CacheData, TrafficTotals, CacheDataHash>;
  using Keys = std::unordered_set<CacheData, CacheDataHash>;

  // The day's entry becomes exactly these values (inserted when missing).
  // The day is remembered as replaced until the database has brought the
  // file up to it, so that rows of the file read later do not bring back
  // what was deleted (replaced()).
  void set(const std::string& identifier, std::int32_t day, std::int32_t month, std::int32_t year,
           std::uint64_t download, std::uint64_t upload);
  // The day's entry grows by these values (inserted when missing).
  void add(const std::string& identifier, std::int32_t day, std::int32_t month, std::int32_t year,
           std::uint64_t download, std::uint64_t upload);

  // Sums over every day of the interface.
  TrafficTotals total(const std::string& identifier) const;
  // Sums over the interface's days 1 to 31 of that month (one lookup per
  // day: the cost does not grow with the history).
  TrafficTotals monthTotal(const std::string& identifier, std::int32_t month, std::int32_t year) const;
  // The day's entry; (0, 0) without one.
  TrafficTotals dayTotal(const std::string& identifier, std::int32_t day, std::int32_t month, std::int32_t year) const;

  // Every entry. Entries are changed only through set and add and never
  // removed, so references to them stay valid.
  const Map& data() const { return data_; }
  // The days set since the database last read or wrote the file: their
  // entries hold the whole total, whatever the file says.
  const Keys& replaced() const { return replaced_; }

 private:
  friend class Database;  // fills the cache when it reads the file
  Map data_;
  Keys replaced_;
};

}  // namespace Ostravo
