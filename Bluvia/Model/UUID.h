#pragma once
// The identity object every battery-device record carries in its `id`: an
// empty object whose only property is that it is itself. It has no value and
// no text form; two instances are never the same. (Peripheral identifiers and
// default serials are texts, not this class.)

#include <memory>

namespace Bluvia {

class UUID {
 public:
  UUID() = default;
  UUID(const UUID&) = delete;
  UUID& operator=(const UUID&) = delete;
  // A new instance, shared by whoever holds the record's id.
  static std::shared_ptr<const UUID> make() { return std::make_shared<const UUID>(); }
};

}  // namespace Bluvia
