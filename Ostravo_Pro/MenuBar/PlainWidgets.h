#pragma once
// The three widgets without an identifier:
// - SeparatorView (kind "4", 16 points): a hairline in the text colour
//   between its neighbours, one point short of the top and bottom.
// - MarginView (kind "5", 8 points): empty space.
// - FlagView (kind "6", 20 points): the flag of the public address's
//   country, "-" until the lookup answered or when it found none.

#include <memory>
#include <string>

#include "Ostravo_Pro/MenuBar/Widget.h"
#include "Vistel/Text/VerticallyAlignedTextLayer.h"
#include "platform/ui/Layer.h"

namespace Ostravo {

class SeparatorView final : public IMenuBarWidget {
 public:
  explicit SeparatorView(const platform::Rect& frame);

  std::string viewIdentifier() const override;
  // Takes the current text colour for the line.
  void update() override;
  std::string serialize() const override;
  void layout() override;

  const std::shared_ptr<platform::ShapeLayer>& lineLayer() const { return lineLayer_; }
  void drawLine();

 private:
  std::shared_ptr<platform::ShapeLayer> lineLayer_ = platform::ShapeLayer::make();
};

class MarginView final : public IMenuBarWidget {
 public:
  explicit MarginView(const platform::Rect& frame);

  std::string viewIdentifier() const override;
  void update() override {}
  std::string serialize() const override;
};

class FlagView final : public IMenuBarWidget {
 public:
  explicit FlagView(const platform::Rect& frame);

  std::string viewIdentifier() const override;
  // Layer-backed, then the flag.
  void update() override;
  std::string serialize() const override;
  void layout() override;

  const std::shared_ptr<Vistel::VerticallyAlignedTextLayer>& textLayer() const { return textLayer_; }
  void drawFlag();

 private:
  std::shared_ptr<Vistel::VerticallyAlignedTextLayer> textLayer_ = Vistel::VerticallyAlignedTextLayer::make();
};

}  // namespace Ostravo
