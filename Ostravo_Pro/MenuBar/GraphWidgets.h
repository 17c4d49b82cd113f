#pragma once
// The two graphic widgets of the row, each bound to one identifier (in
// practice the upload or download rate).
// - HistoryView (kind "2", 64 points): the identifier's recent history as a
//   small area graph, scaled to the identifier's largest value: white on a
//   dark bar; on a light bar (where white cannot be seen) in the bar's text
//   colour.
// - VerticalView (kind "3", 32 points): the current value as a white bar
//   inside a faint rounded track, its height the value's share of the
//   identifier's largest value.

#include <memory>
#include <string>
#include <vector>

#include "Ostravo_Pro/MenuBar/Widget.h"
#include "platform/ui/Layer.h"

namespace Ostravo {

class HistoryView final : public IMenuBarWidget {
 public:
  explicit HistoryView(const platform::Rect& frame);

  std::string viewIdentifier() const override;
  void update() override;
  std::string serialize() const override;
  std::vector<std::string> shownKeys() const override { return {id_}; }
  void layout() override;

  const std::string& id() const { return id_; }
  // Draws the graph, then saves the layout through the delegate.
  void setId(std::string id);

  const std::shared_ptr<platform::ShapeLayer>& shapeLayer() const { return shapeLayer_; }
  // White on a dark bar, the bar's text colour on a light one; read at
  // every redraw.
  platform::Color color() const;

  // Draws the graph from the store; without data the graph is removed.
  void drawGraph();

 private:
  void storeChanged() override { drawGraph(); }

  std::shared_ptr<platform::ShapeLayer> shapeLayer_ = platform::ShapeLayer::make();
  std::string id_ = "N_S_DL";
};

class VerticalView final : public IMenuBarWidget {
 public:
  static constexpr double barWidth = 8;

  explicit VerticalView(const platform::Rect& frame);

  std::string viewIdentifier() const override;
  void update() override;
  std::string serialize() const override;
  std::vector<std::string> shownKeys() const override { return {id_}; }
  void layout() override;

  const std::string& id() const { return id_; }
  // Saves the layout through the delegate, then draws.
  void setId(std::string id);

  // The bar colour: red, green and blue (each 0...1) as whole 8-bit values.
  platform::Color color() const;

  const std::shared_ptr<platform::ShapeLayer>& borderLayer() const { return borderLayer_; }
  const std::shared_ptr<platform::ShapeLayer>& frameLayer() const { return frameLayer_; }

  // Layer-backed, then the bar, then the track around it.
  void draw();

 private:
  void storeChanged() override { draw(); }
  void drawBar();
  void drawBorder();
  platform::Path trackPath() const;

  std::shared_ptr<platform::ShapeLayer> borderLayer_ = platform::ShapeLayer::make();
  std::shared_ptr<platform::ShapeLayer> frameLayer_ = platform::ShapeLayer::make();
  std::string id_ = "N_S_DL";
  double red_ = 1.0;
  double green_ = 1.0;
  double blue_ = 1.0;
};

}  // namespace Ostravo
