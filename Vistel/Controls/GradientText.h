#pragma once
// GradientText: a text whose glyphs are filled with a horizontal colour
// gradient instead of a flat colour. The colours are spread evenly from the
// leading (left) edge of the text to its trailing edge, at the vertical
// middle; one colour fills flat, none shows nothing. The text is shown as it
// stands (not looked up for translation), in `font`; lines split at newlines
// are centred one under the other. The view's natural size is the text's
// (it does not grow to the space offered); a larger frame shows the text in
// its middle.
//
// At first: the empty text (nothing shows), red then orange, the bold
// system font of 24 points. Main thread only.

#include <string>
#include <vector>

#include "Vistel/Look/Gradients.h"
#include "platform/core/Color.h"
#include "platform/ui/Font.h"
#include "platform/ui/View.h"

namespace Vistel {

class GradientText : public platform::View {
 public:
  // The initial text of gradient texts and the initial unit of graphs: empty.
  static const std::string& defaultText();
  static std::vector<platform::Color> defaultColors();
  static platform::Font defaultFont();

  GradientText(std::string text, std::vector<platform::Color> colors);
  GradientText(std::string text, std::vector<platform::Color> colors, platform::Font font);
  // The gradient's colours in order (its start and end are not used).
  GradientText(std::string text, const ColorGradient& gradient);
  GradientText(std::string text, const ColorGradient& gradient, platform::Font font);

  const std::string& text() const { return text_; }
  void setText(std::string text);
  const std::vector<platform::Color>& colors() const { return colors_; }
  void setColors(std::vector<platform::Color> colors);
  const platform::Font& font() const { return font_; }
  void setFont(platform::Font font);

  // The text's lines, each with its width, and the size of them all.
  struct Line {
    std::string text;
    double width = 0;
  };
  std::vector<Line> lines() const;
  // The rectangle the text takes in the view (centred), in the view's
  // top-down coordinates.
  platform::Rect textRect() const;

  bool isFlipped() const override { return true; }
  platform::Size intrinsicContentSize() const override;
  void draw(platform::GraphicsContext& context, const platform::Rect& dirty) override;

 private:
  void contentChanged();

  std::string text_ = defaultText();
  std::vector<platform::Color> colors_ = defaultColors();
  platform::Font font_ = defaultFont();
};

}  // namespace Vistel
