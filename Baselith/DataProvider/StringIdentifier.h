#pragma once
// An identifier that publishes ready-made text, optionally with the number it
// stands for; the numbers form its history, minimum and maximum. Safe to read
// and change from any thread.

#include "Baselith/DataProvider/SampleHistory.h"

namespace Baselith {

class StringIdentifier final : public SampledIdentifierBase {
 public:
  StringIdentifier(std::string identifier, std::string name, std::optional<std::string> string,
                   platform::ImageRef icon = nullptr);
  // Without icon; a present number is recorded as the first sample.
  StringIdentifier(std::string identifier, std::string name, std::optional<std::string> string,
                   std::optional<platform::Number> rawValue);

  std::optional<platform::Number> rawValue() const override;
  // The text, or "-" when there is none.
  std::string description() const override;
  std::optional<std::string> string() const;

  // Replaces the text only.
  void setString(std::optional<std::string> string);
  // Replaces text and number and records the number's 64-bit float view as a
  // sample (history, minimum, maximum).
  void setStringWithRawValue(std::optional<std::string> string, const platform::Number& rawValue);

 private:
  std::optional<std::string> string_;
  std::optional<platform::Number> rawValue_;
};

}  // namespace Baselith
