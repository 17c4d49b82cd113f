/*
 * Keeps a display text and an optional number under the mutex inherited from the base class.
 * Getters return copies made while the lock is held, so a caller's result doesn't change when a
 * later setter runs. Only the paired setter and the number-taking constructor feed the sample
 * history.
 */
#include "Baselith/DataProvider/StringIdentifier.h"

#include "Baselith/Foundation/String.h"

namespace Baselith {

StringIdentifier::StringIdentifier(std::string identifier, std::string name, std::optional<std::string> string,
                                   platform::ImageRef icon)
    : SampledIdentifierBase(std::move(identifier), std::move(name), std::move(icon)), string_(std::move(string)) {}

StringIdentifier::StringIdentifier(std::string identifier, std::string name, std::optional<std::string> string,
                                   std::optional<platform::Number> rawValue)
    : SampledIdentifierBase(std::move(identifier), std::move(name), nullptr),
      string_(std::move(string)),
      rawValue_(rawValue) {
  // No lock is needed here, since no other thread can reach the object before its constructor
  // ends.
  if (rawValue) samples_.record(rawValue->doubleValue());
}

std::optional<platform::Number> StringIdentifier::rawValue() const {
  std::lock_guard lock(mutex());
  return rawValue_;
}

std::string StringIdentifier::description() const {
  std::lock_guard lock(mutex());
  return string_.value_or(String::placeholder());
}

std::optional<std::string> StringIdentifier::string() const {
  std::lock_guard lock(mutex());
  return string_;
}

// rawValue_ and the samples stay as they were, so rawValue() goes on returning the last number
// set.
void StringIdentifier::setString(std::optional<std::string> string) {
  std::lock_guard lock(mutex());
  string_ = std::move(string);
}

void StringIdentifier::setStringWithRawValue(std::optional<std::string> string, const platform::Number& rawValue) {
  // One lock spans text, number and sample, so no single getter runs between the three steps.
  std::lock_guard lock(mutex());
  string_ = std::move(string);
  rawValue_ = rawValue;
  samples_.record(rawValue.doubleValue());
}

}  // namespace Baselith
