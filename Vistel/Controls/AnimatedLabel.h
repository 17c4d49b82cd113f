#pragma once
// A text label whose text, when changed through `title`, cross-fades from
// the old text to the new one over `duration` seconds (ease in, ease out).
// The fade needs the label to be layer-backed; without a layer, and with a
// duration of zero or one that is not finite, the text changes at once. A
// later title replaces a running fade, starting from what is shown.
// Setting the text through setStringValue changes it at once.

#include <optional>
#include <string>

#include "platform/ui/Controls.h"

namespace Vistel {

class AnimatedLabel : public platform::TextField {
 public:
  static constexpr const char* fadeKey = "kCATransitionFade";

  explicit AnimatedLabel(const platform::Rect& frame = {}, std::string text = {});

  // Seconds; a fade already running keeps its own.
  double duration() const { return duration_; }
  void setDuration(double seconds) { duration_ = seconds; }
  const std::optional<std::string>& title() const { return title_; }
  // Stores the title and shows it with the fade (none shows an empty text).
  void setTitle(std::optional<std::string> title);
  void showTitle();

 private:
  double duration_ = 0.75;
  std::optional<std::string> title_;
};

}  // namespace Vistel
