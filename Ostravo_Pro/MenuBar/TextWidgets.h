#pragma once
// The two text widgets of the row.
// - SingleLineView (kind "0"): one identifier's icon and display string in
//   the bar's full height.
// - DoubleLineView (kind "1", the default widget): two such lines in the
//   upper and lower half; a line showing "N_G_UL" or "N_G_DL" draws a small
//   filled graph of the upload or download rate history instead.
// Both read their identifiers from the store they were given and follow the
// bold-font and text-alignment settings; rates show in the current unit.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Ostravo_Pro/MenuBar/Widget.h"
#include "Vistel/Text/VerticallyAlignedTextLayer.h"
#include "platform/ui/Layer.h"

namespace Ostravo {

// The width of a text widget: 76 points with the bold font, 74 without,
// decided by the bold setting the first time it is asked and kept for the
// rest of the run.
double defaultTextWidgetWidth();
// Forgets the kept width (tests).
void resetDefaultTextWidgetWidth();

class SingleLineView final : public IMenuBarWidget {
 public:
  static double defaultWidth() { return defaultTextWidgetWidth(); }

  explicit SingleLineView(const platform::Rect& frame);

  std::string viewIdentifier() const override;
  void update() override;
  std::string serialize() const override;
  std::vector<std::string> shownKeys() const override { return {id_}; }
  std::vector<ShownText> shownTexts() const override;

  const std::string& id() const { return id_; }
  // Sets the layers up again for the identifier, then saves the layout
  // through the delegate.
  void setId(std::string id);

  const std::shared_ptr<Vistel::VerticallyAlignedTextLayer>& textLayer() const { return textLayer_; }
  const platform::LayerRef& imageLayer() const { return imageLayer_; }

 private:
  void storeChanged() override;
  void setUp();

  platform::LayerRef imageLayer_ = platform::Layer::make();
  std::shared_ptr<Vistel::VerticallyAlignedTextLayer> textLayer_ = Vistel::VerticallyAlignedTextLayer::make();
  std::string id_ = "N_S_UL";
};

class DoubleLineView final : public IMenuBarWidget {
 public:
  static double defaultWidth() { return defaultTextWidgetWidth(); }

  explicit DoubleLineView(const platform::Rect& frame);

  std::string viewIdentifier() const override;
  void update() override;
  std::string serialize() const override;
  std::vector<std::string> shownKeys() const override { return {upperIdentifier_, lowerIdentifier_}; }
  // The text lines; a graph line shows none.
  std::vector<ShownText> shownTexts() const override;

  const std::string& upperIdentifier() const { return upperIdentifier_; }
  const std::string& lowerIdentifier() const { return lowerIdentifier_; }
  // Each saves the layout through the delegate, then rebuilds the layers.
  void setUpperIdentifier(std::string identifier);
  void setLowerIdentifier(std::string identifier);

  // Rebuilds every layer for the current identifiers, then redraws.
  void setupLayers();

  // One half of the widget.
  struct Line {
    platform::LayerRef image = platform::Layer::make();
    std::shared_ptr<Vistel::VerticallyAlignedTextLayer> text = Vistel::VerticallyAlignedTextLayer::make();
    std::shared_ptr<platform::ShapeLayer> graphStroke = platform::ShapeLayer::make();
    std::shared_ptr<platform::ShapeLayer> graphFill = platform::ShapeLayer::make();
  };
  const Line& upper() const { return upper_; }
  const Line& lower() const { return lower_; }

  // "N_G_UL" or "N_G_DL".
  static bool isGraphIdentifier(const std::string& key);

 private:
  void storeChanged() override;
  void setUpLine(Line& line, const std::string& key, bool isUpper);
  void updateLine(Line& line, const std::string& key, bool isUpper);
  void drawGraph(Line& line, const std::string& key, bool isUpper);

  Line upper_;
  Line lower_;
  std::string upperIdentifier_ = "N_S_UL";
  std::string lowerIdentifier_ = "N_S_DL";
};

}  // namespace Ostravo
