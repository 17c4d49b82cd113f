#pragma once
// An x axis of a graph view that shows given texts under the plot, one per
// category or sample, in its band at the bottom of the view's flipped layer
// (24 points, 36 with fillLabel). Two layouts:
// - evenly: labels spread from the left edge (left-aligned) to the right
//   edge (right-aligned), the others centred on i x W / (n - 1);
// - centered: the width is cut into n slots, each label centred in its own,
//   with an optional smaller detail line under it, a filled rectangle behind
//   it (fillLabel) and a selected slot whose fill and text colours change
//   with a 0.4-second animation.
//
// The slots are those of the bar plotters, in whole points: slot i runs from
// segmentEnd(i - 1) (0 for the first) to segmentEnd(i), where segmentEnd(i)
// is (i + 1) x W / n rounded down and the last slot ends at W. Labels and
// fills share these boundaries, so a label sits on its fill however wide the
// axis. An empty text keeps its place but gets no layers.
//
// The axis keeps one record per index (text, detail, fill), so a selection
// recolours the label it names; a negative index selects nothing. No more
// labels are made than there are points of width (every k-th one beyond
// that). Main thread only.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Vistel/Graphs/PlotterInterfaces.h"
#include "Vistel/Graphs/PlotterSupport.h"
#include "Vistel/Look/Modes.h"
#include "platform/core/Color.h"
#include "platform/ui/Font.h"
#include "platform/ui/Layer.h"

namespace Vistel {

class TextAxis : public IAxis {
 public:
  TextAxis();

  // IAxis.
  double height() const override { return fillLabel ? 36 : 24; }
  void draw(const platform::LayerRef& layer, double gridLineWidth) override;
  void remove() override;

  // The layers of the last draw for the label at an index (absent ones for
  // an empty text, an index beyond the texts, or a label left out).
  struct Label {
    std::shared_ptr<platform::TextLayer> text;
    std::shared_ptr<platform::TextLayer> detail;
    std::shared_ptr<platform::ShapeLayer> fill;
  };
  const Label* label(std::size_t index) const;
  // All text and detail layers (text first, then its detail), and all fills,
  // in label order.
  std::vector<std::shared_ptr<platform::TextLayer>> layers() const;
  std::vector<std::shared_ptr<platform::ShapeLayer>> fillLayers() const;

  std::vector<std::string> texts;
  // Second lines, used only in the centered layout and only when there are
  // as many as texts.
  std::vector<std::optional<std::string>> details;
  double fontSize = 12.0;
  double detailFontSize = 10.0;
  platform::Font::Weight fontWeight = platform::Font::Weight::Regular;
  TextAlignMode alignMode = TextAlignMode::evenly;
  bool fillLabel = false;
  double fillOffset = 4.0;  // each fill is moved right by half of it
  platform::Color fillColor;
  platform::Color selectedColor;
  platform::Color selectedTextColor;

  std::optional<int> selectedIndex() const { return selectedIndex_; }
  // Stores the index (a negative one as none) and animates the change.
  void setSelectedIndex(std::optional<int> index);

  void layoutEvenly(const platform::LayerRef& layer, double gridLineWidth);
  void layoutCentered(const platform::LayerRef& layer);
  // The right edge of slot i in the rectangle (see above).
  double segmentEnd(int index, const platform::Rect& rect) const;
  void selectedIndexDidChange(std::optional<int> oldIndex, std::optional<int> newIndex);

 private:
  void recolor(std::optional<int> index, const platform::Color& fill, const platform::Color& text);

  std::vector<Label> labels_;
  std::optional<int> selectedIndex_;
  LabelSizes labelSizes_;
};

}  // namespace Vistel
