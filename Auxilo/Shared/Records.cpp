/*
 * Turns traffic, sensor and fan records into coding dictionaries and back. Encoding builds a
 * dictionary of tagged nodes; decoding wraps the node in Fields, checks that it is a dictionary,
 * reads the fields through typed getters and gives up when one is unfit. The keys are spelled out
 * once for each direction and must match to the letter: Sensor capitalises its keys, the other two
 * records do not.
 */
#include "Auxilo/Shared/Records.h"

#include <algorithm>
#include <variant>

#include "Auxilo/Sensors/SensorType.h"
#include "Auxilo/Shared/Resources.h"
#include "Baselith/Foundation/Images.h"
#include "platform/core/Saturating.h"

namespace Auxilo {

using Baselith::CodingNode;

namespace {

// Reads the fields of one coded dictionary; any failure makes the record absent.
class Fields {
 public:
  // Borrows the dictionary inside the node, so the node must outlive this reader. Any other kind
  // of node leaves the pointer null.
  explicit Fields(const CodingNode& node) : object_(std::get_if<CodingNode::Object>(&node.value)) {}
  bool isRecord() const { return object_ != nullptr; }

  // Dereferences object_ unchecked, as do the getters built on it, so callers test isRecord()
  // first.
  const CodingNode* find(const char* key) const {
    auto it = object_->find(key);
    return it == object_->end() ? nullptr : &it->second;
  }
  std::optional<std::string> text(const char* key) const {
    const CodingNode* node = find(key);
    auto* s = node ? std::get_if<std::string>(&node->value) : nullptr;
    if (!s || s->size() > kMaximumTextBytes) return std::nullopt;
    return *s;
  }
  // An integer may arrive in the signed or the unsigned alternative. An unsigned one above
  // INT64_MAX is refused, because the cast would turn it into a negative number.
  std::optional<std::int64_t> integer(const char* key) const {
    const CodingNode* node = find(key);
    if (!node) return std::nullopt;
    if (auto* i = std::get_if<std::int64_t>(&node->value)) return *i;
    if (auto* u = std::get_if<std::uint64_t>(&node->value); u && *u <= kMaximumCodedInteger) {
      return static_cast<std::int64_t>(*u);
    }
    return std::nullopt;
  }
  // Goes through integer(), so the accepted range is 0 to INT64_MAX, not the full unsigned range.
  std::optional<std::uint64_t> unsignedInteger(const char* key) const {
    auto value = integer(key);
    if (!value || *value < 0) return std::nullopt;
    return static_cast<std::uint64_t>(*value);
  }
  // Tries double, then float, then the integer forms. Integers beyond 2^53 may be rounded on the
  // way to double.
  std::optional<double> real(const char* key) const {
    const CodingNode* node = find(key);
    if (!node) return std::nullopt;
    if (auto* d = std::get_if<double>(&node->value)) return *d;
    if (auto* f = std::get_if<float>(&node->value)) return *f;
    if (auto i = integer(key)) return static_cast<double>(*i);
    return std::nullopt;
  }

 private:
  const CodingNode::Object* object_;
};

// Caps before the cast: UINT64_MAX is written as 9223372036854775807. Uncapped it would become -1,
// which unsignedInteger() refuses when the record is read back.
CodingNode codedUnsigned(std::uint64_t value) {
  return CodingNode{static_cast<std::int64_t>(std::min(value, kMaximumCodedInteger))};
}

}  // namespace

// ---- ProcessTrafficInfo ----

std::uint64_t ProcessTrafficInfo::total() const { return platform::saturatingAdd(sent, received); }

CodingNode ProcessTrafficInfo::encoded() const {
  CodingNode::Object object{{"pid", codedUnsigned(pid)},
                            {"name", CodingNode{name}},
                            {"sent", codedUnsigned(sent)},
                            {"received", codedUnsigned(received)}};
  if (started) object.emplace("started", codedUnsigned(*started));
  return CodingNode{std::move(object)};
}

std::optional<ProcessTrafficInfo> ProcessTrafficInfo::decoded(const CodingNode& node) {
  Fields fields(node);
  if (!fields.isRecord()) return std::nullopt;
  auto pid = fields.unsignedInteger("pid");
  auto name = fields.text("name");
  auto sent = fields.unsignedInteger("sent");
  auto received = fields.unsignedInteger("received");
  if (!pid || !name || !sent || !received) return std::nullopt;
  std::optional<std::uint64_t> started;
  // The getter returns nothing both for a missing key and for a bad value, so presence is tested
  // separately: without the key the record is still good, with a negative or non-integer value the
  // whole record is refused.
  if (fields.find("started")) {
    started = fields.unsignedInteger("started");
    if (!started) return std::nullopt;
  }
  return ProcessTrafficInfo(*pid, std::move(*name), *sent, *received, started);
}

// ---- Sensor ----

SensorType Sensor::type() const { return sensorTypeFromIdentifier(identifier); }

platform::ImageRef Sensor::image() const { return Baselith::Images::symbol(symbolName(type())); }

// The qualification is needed because the member function hides the free function of the same
// name.
std::uint8_t Sensor::decimals() const { return Auxilo::decimals(type()); }

CodingNode Sensor::encoded() const {
  CodingNode::Object object{{"Identifier", CodingNode{identifier}}, {"Description", CodingNode{description}}};
  if (value) object.emplace("Value", CodingNode{*value});
  return CodingNode{std::move(object)};
}

std::optional<Sensor> Sensor::decoded(const CodingNode& node) {
  Fields fields(node);
  if (!fields.isRecord()) return std::nullopt;
  auto identifier = fields.text("Identifier");
  auto description = fields.text("Description");
  if (!identifier || !description) return std::nullopt;
  std::optional<double> value;
  // Same rule as for "started": a missing value is accepted, a value that is not a number refuses
  // the record.
  if (fields.find("Value")) {
    value = fields.real("Value");
    if (!value) return std::nullopt;
  }
  return Sensor(std::move(*identifier), std::move(*description), value);
}

// ---- Fan ----

Fan::Fan(std::string identifier, std::string name, std::int64_t rpm, std::int64_t min, std::int64_t max,
         std::int64_t target)
    : identifier(std::move(identifier)),
      name(name.empty() ? localized("FAN") : std::move(name)),
      rpm(rpm),
      min(min),
      max(max),
      target(target) {}

// With rpm 2000, min 1000 and max 5000 the result is 1000 / 4000 = 0.25; rpm 500 gives a negative
// fraction, which is clamped to 0. Each operand is widened before subtracting, so extreme 64-bit
// values cannot overflow.
float Fan::fillFraction() const {
  // Also keeps the division below from having a zero divisor.
  if (max <= min) return 0;
  double fraction =
      (static_cast<double>(rpm) - static_cast<double>(min)) / (static_cast<double>(max) - static_cast<double>(min));
  return static_cast<float>(std::clamp(fraction, 0.0, 1.0));
}

CodingNode Fan::encoded() const {
  return CodingNode{CodingNode::Object{{"identifier", CodingNode{identifier}},
                                       {"name", CodingNode{name}},
                                       {"rpm", CodingNode{rpm}},
                                       {"min", CodingNode{min}},
                                       {"max", CodingNode{max}},
                                       {"target", CodingNode{target}}}};
}

std::optional<Fan> Fan::decoded(const CodingNode& node) {
  Fields fields(node);
  if (!fields.isRecord()) return std::nullopt;
  auto identifier = fields.text("identifier");
  auto name = fields.text("name");
  auto rpm = fields.integer("rpm");
  auto min = fields.integer("min");
  auto max = fields.integer("max");
  auto target = fields.integer("target");
  if (!identifier || !name || !rpm || !min || !max || !target) return std::nullopt;
  // A decoded fan keeps its name as stored, even an empty one.
  Fan fan;
  fan.identifier = std::move(*identifier);
  fan.name = std::move(*name);
  fan.rpm = *rpm;
  fan.min = *min;
  fan.max = *max;
  fan.target = *target;
  return fan;
}

}  // namespace Auxilo
