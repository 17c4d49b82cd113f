/*
 * Changes a label's text under a fade: setTitle stores the title, and showTitle puts the
 * transition on the layer before replacing the string.
 */
#include "Vistel/Controls/AnimatedLabel.h"

#include "Vistel/Look/Constants.h"
#include "platform/ui/Animation.h"

namespace Vistel {

AnimatedLabel::AnimatedLabel(const platform::Rect& frame, std::string text)
    : platform::TextField(frame, std::move(text)) {}

void AnimatedLabel::setTitle(std::optional<std::string> title) {
  title_ = std::move(title);
  showTitle();
}

void AnimatedLabel::showTitle() {
  auto fade = platform::Transition::make(platform::Transition::Type::Fade);
  fade->timingFunction = platform::TimingFunction::named(platform::TimingFunction::Kind::EaseInEaseOut);
  fade->duration = duration_;
  // Must precede the text change, which is what the transition blends; reusing the key replaces a
  // running fade.
  if (layer()) layer()->addAnimation(*fade, fadeKey);
  setStringValue(title_.value_or(Constants::emptyString()));
}

}  // namespace Vistel
