#pragma once
// A text layer that draws its line vertically centred in its bounds: the
// text is lowered from the top by half the free height less a tenth of the
// font size.

#include <memory>

#include "platform/ui/Layer.h"

namespace Vistel {

class VerticallyAlignedTextLayer : public platform::TextLayer {
 public:
  static std::shared_ptr<VerticallyAlignedTextLayer> make() {
    return std::shared_ptr<VerticallyAlignedTextLayer>(new VerticallyAlignedTextLayer());
  }
  // (bounds height - font size) x 0.5 + font size / -10.
  double textOffset() const override;

 protected:
  VerticallyAlignedTextLayer() = default;
};

}  // namespace Vistel
