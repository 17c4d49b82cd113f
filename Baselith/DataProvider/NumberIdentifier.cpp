/*
 * Keeps a number, its display rules and its sample history in step under the single lock inherited
 * from SampledIdentifierBase. Setting and adding both end in setNumberLocked, so the value and the
 * history change together and a reader of either waits for the whole update.
 */
#include "Baselith/DataProvider/NumberIdentifier.h"

namespace Baselith {

NumberIdentifier::NumberIdentifier(std::string identifier, std::string name, Options options)
    : SampledIdentifierBase(std::move(identifier), std::move(name), std::move(options.icon)),
      value_(options.category, options.isSigned, options.decimals) {}

// The key is copied into both arguments; moving it into one could leave the other empty, since
// argument evaluation order is unspecified.
NumberIdentifier::NumberIdentifier(std::string identifier, Options options)
    : NumberIdentifier(identifier, identifier, std::move(options)) {}

std::shared_ptr<NumberIdentifier> NumberIdentifier::make(std::string identifier, std::string name, Options options) {
  return std::make_shared<NumberIdentifier>(std::move(identifier), std::move(name), std::move(options));
}

std::shared_ptr<NumberIdentifier> NumberIdentifier::make(std::string identifier, Options options) {
  return std::make_shared<NumberIdentifier>(std::move(identifier), std::move(options));
}

std::optional<platform::Number> NumberIdentifier::rawValue() const {
  std::lock_guard lock(mutex());
  return value_.rawValue();
}

std::string NumberIdentifier::description() const {
  Value copy = value();
  return copy.description();  // formatted outside the lock
}

Value NumberIdentifier::value() const {
  std::lock_guard lock(mutex());
  return value_;
}

void NumberIdentifier::appendHistory(std::optional<double> sample) {
  std::lock_guard lock(mutex());
  samples_.append(sample);
}

void NumberIdentifier::setNumber(std::optional<platform::Number> number) {
  std::lock_guard lock(mutex());
  setNumberLocked(number);
}

// The caller must already hold mutex(): it is not recursive, so addValue would deadlock if it went
// through setNumber instead.
void NumberIdentifier::setNumberLocked(std::optional<platform::Number> number) {
  value_.setValue(number);
  if (number) {
    samples_.record(number->doubleValue());
  } else {
    // Clearing drops the oldest sample and adds none, so 60 samples become 59; minimum and maximum
    // stay.
    samples_.append(std::nullopt);
  }
}

bool NumberIdentifier::addValue(const platform::Number& amount) {
  std::lock_guard lock(mutex());
  auto current = value_.rawValue();
  if (!current) return false;
  // Reading and writing under one lock keeps a concurrent increment from slipping in between.
  setNumberLocked(addNumbers(*current, amount));
  return true;
}

}  // namespace Baselith
