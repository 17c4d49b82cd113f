#pragma once
// The records the helper program writes into the shared store (see
// HelperDataModel.h): per-process traffic, sensor readings and fans.
//
// Coded form: one dictionary per record, fields under their coding keys,
// integers as integers, reals as reals, texts as strings; an absent optional
// is left out. Every key but "Value" of a sensor and "started" of a process
// is required. Decoding
// refuses (absent) a record with a missing key, a value of the wrong kind, a
// negative number for an unsigned field, or a text longer than
// kMaximumTextBytes (a peer writes these, so what it can make us hold is
// capped). Reading accepts any integer for a real.

#include <cstdint>
#include <optional>
#include <string>

#include "Baselith/Foundation/Coding.h"
#include "platform/core/Image.h"

namespace Auxilo {

enum class SensorType : std::uint8_t;

// The longest text a decoded record may hold, in bytes.
inline constexpr std::size_t kMaximumTextBytes = 1024;
// The largest integer the stored form gives back (property-list integers
// read back as signed 64-bit numbers); larger counts are written as this.
inline constexpr std::uint64_t kMaximumCodedInteger = INT64_MAX;

// One process as the helper program counted it: running totals of the TCP
// payload bytes the process sent and received, and when the process started
// (clock ticks after the machine's boot, as in /proc/<pid>/stat), which with
// the pid tells one process from a later one of the same pid. A reader that
// knows when it started itself can tell whether the process started after it.
//   "pid" unsigned, "name" text, "sent" unsigned, "received" unsigned,
//   "started" unsigned (optional)
struct ProcessTrafficInfo {
  std::uint64_t pid = 0;
  std::string name;
  std::uint64_t sent = 0;
  std::uint64_t received = 0;
  std::optional<std::uint64_t> started;

  ProcessTrafficInfo() = default;
  ProcessTrafficInfo(std::uint64_t pid, std::string name, std::uint64_t sent, std::uint64_t received,
                     std::optional<std::uint64_t> started = std::nullopt)
      : pid(pid), name(std::move(name)), sent(sent), received(received), started(started) {}

  // sent + received, saturating.
  std::uint64_t total() const;

  Baselith::CodingNode encoded() const;
  static std::optional<ProcessTrafficInfo> decoded(const Baselith::CodingNode& node);
  friend bool operator==(const ProcessTrafficInfo&, const ProcessTrafficInfo&) = default;
};

// One sensor reading. Its kind, symbol and decimals follow from the first
// letter and the words of its identifier (SensorType.h).
//   "Identifier" text, "Description" text, "Value" real (optional)
struct Sensor {
  std::string identifier;
  std::string description;
  std::optional<double> value;

  Sensor() = default;
  Sensor(std::string identifier, std::string description, std::optional<double> value)
      : identifier(std::move(identifier)), description(std::move(description)), value(value) {}

  SensorType type() const;
  // The kind's symbol image.
  platform::ImageRef image() const;
  std::uint8_t decimals() const;

  Baselith::CodingNode encoded() const;
  static std::optional<Sensor> decoded(const Baselith::CodingNode& node);
  friend bool operator==(const Sensor&, const Sensor&) = default;
};

// One fan.
//   "identifier" text, "name" text, "rpm", "min", "max", "target" signed
struct Fan {
  std::string identifier;
  std::string name;
  std::int64_t rpm = 0;
  std::int64_t min = 0;
  std::int64_t max = 0;
  std::int64_t target = 0;

  // An empty name becomes the localized "FAN".
  Fan(std::string identifier, std::string name, std::int64_t rpm, std::int64_t min, std::int64_t max,
      std::int64_t target);

  // Where rpm lies between min and max, from 0 to 1, computed in double
  // precision; 0 when max is not above min.
  float fillFraction() const;

  Baselith::CodingNode encoded() const;
  static std::optional<Fan> decoded(const Baselith::CodingNode& node);
  friend bool operator==(const Fan&, const Fan&) = default;

 private:
  Fan() = default;
};

}  // namespace Auxilo
