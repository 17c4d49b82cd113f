#pragma once
// A published number and the rules that turn it into display text.

#include <cstdint>
#include <optional>
#include <string>

#include "Baselith/DataProvider/NumberValue.h"
#include "platform/core/Number.h"

namespace Baselith {

// How a value is shown.
enum class IdentifierCategory {
  raw,         // a plain number (Value::rawString)
  size,        // a byte size with a unit (DiskUtilities::sizeString)
  percentage,  // a number, a blank and "%" (Value::percentString)
};

// A raw number that can be read and set, and a display string. Every setter
// keeps the width and kind of its argument; an absent optional clears the
// number. Word-sized numbers: setValue(platform::Number::fromInt(n)).
class IValueProvider {
 public:
  virtual ~IValueProvider() = default;

  virtual std::optional<platform::Number> rawValue() const = 0;
  virtual std::string description() const = 0;

  template <NumberValue T>
  void setValue(T value) {
    setNumber(makeNumber(value));
  }
  template <NumberValue T>
  void setValue(std::optional<T> value) {
    setNumber(value ? std::optional(makeNumber(*value)) : std::nullopt);
  }
  void setValue(const platform::Number& value) { setNumber(value); }
  void setValue(const std::optional<platform::Number>& value) { setNumber(value); }
  void setValue(std::nullopt_t) { setNumber(std::nullopt); }

 protected:
  // What every setter comes down to.
  virtual void setNumber(std::optional<platform::Number> number) = 0;
};

// Not synchronised: its owner keeps reads and writes on one thread or guards
// them (NumberIdentifier does).
class Value final : public IValueProvider {
 public:
  Value(IdentifierCategory category, bool isSigned, std::optional<std::int64_t> decimals);

  std::optional<platform::Number> rawValue() const override { return rawValue_; }

  IdentifierCategory category() const { return category_; }
  void setCategory(IdentifierCategory category) { category_ = category; }
  // Fraction digits to show; absent shows a whole integer.
  std::optional<std::int64_t> decimals() const { return decimals_; }
  void setDecimals(std::optional<std::int64_t> decimals) { decimals_ = decimals; }
  // Whole integers read the signed view (true) or the unsigned view (false).
  bool isSigned() const { return isSigned_; }
  void setIsSigned(bool isSigned) { isSigned_ = isSigned; }

  // By category: rawString, a byte size ("-" without number) or percentString.
  std::string description() const override;
  // "-" without number; "%ld"/"%lu" of the signed/unsigned view without
  // decimals; otherwise exactly `decimals` digits in the current locale,
  // rounded toward zero.
  std::string rawString() const;
  // "-" without number; the whole number and " %" without decimals;
  // otherwise at most `decimals` digits in the current locale (ties to even)
  // and " %".
  std::string percentString() const;

 protected:
  void setNumber(std::optional<platform::Number> number) override { rawValue_ = number; }

 private:
  std::optional<platform::Number> rawValue_;
  IdentifierCategory category_;
  std::optional<std::int64_t> decimals_;
  bool isSigned_;
};

}  // namespace Baselith
