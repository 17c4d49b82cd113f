#pragma once
// Deterministic text measurement: every character is half the font size
// wide (bold ones 10 % wider), a line is the font size high (ascent 0.8,
// descent 0.2 of it).

#include <memory>

#include "platform/ui/Font.h"

namespace testing_support {

class FakeTextMeasurer final : public platform::TextMeasurer {
 public:
  platform::FontMetrics metrics(const platform::Font& font) const override;
  platform::Size lineSize(const std::string& utf8, const platform::Font& font) const override;
};

// Installs the fake for the lifetime of the guard.
class ScopedFakeTextMeasurer {
 public:
  ScopedFakeTextMeasurer() : scope_(std::make_shared<FakeTextMeasurer>()) {}

 private:
  platform::ScopedTextMeasurer scope_;
};

}  // namespace testing_support
