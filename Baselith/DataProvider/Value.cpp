/*
 * Turns an optional number into display text, with the category choosing the route. Without a
 * number each route ends in the placeholder. Without decimals the plain and percentage routes
 * share one integer formatter; with decimals they part, one using localizedString and the other a
 * platform formatter.
 */
#include "Baselith/DataProvider/Value.h"

#include <fmt/format.h>

#include "Baselith/Foundation/DiskUtilities.h"
#include "Baselith/Foundation/NumberFormatting.h"
#include "Baselith/Foundation/String.h"
#include "platform/core/Locale.h"

namespace Baselith {

Value::Value(IdentifierCategory category, bool isSigned, std::optional<std::int64_t> decimals)
    : category_(category), decimals_(decimals), isSigned_(isSigned) {}

std::string Value::description() const {
  switch (category_) {
    case IdentifierCategory::raw:
      return rawString();
    case IdentifierCategory::size:
      // Sizes read the unsigned view whatever isSigned_ says, and decimals_ plays no part.
      return rawValue_ ? DiskUtilities::sizeString(rawValue_->unsignedLongLongValue()) : String::placeholder();
    case IdentifierCategory::percentage:
      return percentString();
  }
  return String::placeholder();
}

namespace {
std::string wholeNumber(const platform::Number& number, bool isSigned) {
  return isSigned ? fmt::format("{}", number.longLongValue()) : fmt::format("{}", number.unsignedLongLongValue());
}
}  // namespace

std::string Value::rawString() const {
  if (!rawValue_) return String::placeholder();
  // Absent decimals and 0 decimals take different paths: absent prints the integer without locale
  // grouping, 0 still goes through localizedString as a double.
  if (!decimals_) return wholeNumber(*rawValue_, isSigned_);
  return localizedString(rawValue_->doubleValue(), *decimals_);
}

std::string Value::percentString() const {
  if (!rawValue_) return String::placeholder();
  if (!decimals_) return wholeNumber(*rawValue_, isSigned_) + " %";
  platform::NumberFormatter formatter;
  formatter.maximumFractionDigits = fractionDigits(*decimals_);
  auto text = formatter.format(rawValue_->doubleValue());
  // A failed format gives the bare placeholder, with no percent sign after it.
  return text ? *text + " %" : String::placeholder();
}

}  // namespace Baselith
