/*
 * Flattens the widget row into parallel lists of texts and numeric readings plus one guide string.
 * Each non-empty text adds one entry to both lists and one piece to the guide, so equal indices in
 * texts and readings belong together.
 */
#include "Ostravo_Pro/MenuBar/RowTexts.h"

#include "Ostravo_Pro/Core/DisplayText.h"
#include "Ostravo_Pro/MenuBar/IMenuBarController.h"
#include "Ostravo_Pro/MenuBar/Widget.h"

namespace Ostravo {

std::string directionSign(const std::string& key) {
  // The length is tested first, because size() - 2 would wrap around for a shorter key.
  auto endsWith = [&](const char* suffix) { return key.size() >= 2 && key.compare(key.size() - 2, 2, suffix) == 0; };
  if (endsWith("UL")) return "↑";
  if (endsWith("DL")) return "↓";
  return {};
}

RowTexts rowTexts(const IMenuBarController& row) {
  RowTexts out;
  for (const IMenuBarWidget* widget : row.widgets()) {
    for (const IMenuBarWidget::ShownText& shown : widget->shownTexts()) {
      if (shown.text.empty()) continue;
      const std::string sign = directionSign(shown.key);
      const std::string prefix = sign.empty() ? std::string() : sign + " ";
      out.texts.push_back(prefix + shown.text);
      platform::IconReading reading;
      if (sign == "↑") reading.direction = platform::IconReading::Direction::Up;
      if (sign == "↓") reading.direction = platform::IconReading::Direction::Down;
      reading.value = shown.parts.value;
      reading.decimals = shown.parts.decimals;
      reading.unit = shown.parts.unit;
      // The text is passed on only when there is no number.
      reading.text = shown.parts.value ? std::string() : shown.text;
      out.readings.push_back(std::move(reading));
      std::string widest = shown.text;
      if (DisplayText::isRate(shown.key)) {
        widest = "888.88 MB/s";
      } else {
        // A text "412" adds "888" to the guide; characters other than digits stay.
        for (char& c : widest) {
          if (c >= '0' && c <= '9') c = '8';
        }
      }
      if (!out.guide.empty()) out.guide += " ";
      out.guide += prefix + widest;
    }
  }
  return out;
}

}  // namespace Ostravo
