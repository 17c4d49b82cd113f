/*
 * Adds two numbers in the arithmetic of the amount's kind. addNumbers picks the C++ type from that
 * kind, and the add template reads both operands through that type's view, so the base's own kind
 * has no influence on the result's kind.
 */
#include "Baselith/DataProvider/NumberValue.h"

#include "platform/core/Saturating.h"

namespace Baselith {

namespace {

template <NumberValue T>
platform::Number add(const platform::Number& base, const platform::Number& amount) {
  if constexpr (std::is_floating_point_v<T>) {
    return makeNumber<T>(numberAs<T>(base) + numberAs<T>(amount));
  } else {
    // With Int8 operands 120 and 10 the result is 127, not a wrapped -126.
    return makeNumber<T>(platform::saturatingAdd(numberAs<T>(base), numberAs<T>(amount)));
  }
}

}  // namespace

platform::Number addNumbers(const platform::Number& base, const platform::Number& amount) {
  using platform::Number;
  using platform::NumberKind;
  switch (amount.kind()) {
    case NumberKind::Int8:
      return add<std::int8_t>(base, amount);
    case NumberKind::Int16:
      return add<std::int16_t>(base, amount);
    case NumberKind::Int32:
      return add<std::int32_t>(base, amount);
    case NumberKind::Int64:
      return add<std::int64_t>(base, amount);
    case NumberKind::Int:
      // The sum is computed in 64 bits and comes back as Int64, so it is wrapped again to keep the
      // word-sized kind.
      return Number::fromInt(add<std::int64_t>(base, amount).longLongValue());
    case NumberKind::UInt8:
      return add<std::uint8_t>(base, amount);
    case NumberKind::UInt16:
      return add<std::uint16_t>(base, amount);
    case NumberKind::UInt32:
      return add<std::uint32_t>(base, amount);
    case NumberKind::UInt64:
      return add<std::uint64_t>(base, amount);
    case NumberKind::UInt:
      return Number::fromUInt(add<std::uint64_t>(base, amount).unsignedLongLongValue());
    case NumberKind::Float:
      return add<float>(base, amount);
    case NumberKind::Double:
      return add<double>(base, amount);
  }
  // Reached only when the kind matches none of the cases above; the base is then ignored.
  return amount;
}

}  // namespace Baselith
