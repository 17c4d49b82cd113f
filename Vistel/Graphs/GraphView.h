#pragma once
// A line and bar chart: a layer-backed view that owns an ordered list of data
// plotters and an optional x axis, keeps one value range for all of them
// (rounded to the step of its scale mode), draws a grid, optional tick marks
// and up to three value labels at its right edge. Each plotter draws its
// series into the view's layer; the view works in flipped geometry by
// default (y grows downward, a band of bottomOffset stays free at the bottom).
//
// The view is its plotters' delegate: new data on a plotter makes it
// recompute the range (with autoCalculateMax) and queue the plotter's draw on
// the main run loop. Plotters reach the view through a link object that the
// view cuts when it is destroyed, so a late call or a queued draw does
// nothing. Main thread only, except IDataPlotter::setData.

#include <memory>
#include <string>
#include <vector>

#include "Vistel/Graphs/GradientLayer.h"
#include "Vistel/Graphs/GraphOptions.h"
#include "Vistel/Graphs/PlotterInterfaces.h"
#include "Vistel/Look/Modes.h"
#include "platform/ui/View.h"

namespace Vistel {

// How value labels are formed: plain values times the text scale with
// `unit`, or byte rates shown in byte or bit units.
enum class AutoGraphMode { none, byteSpeed, bitSpeed };

class GraphView : public platform::View, public PlotterDelegate {
 public:
  explicit GraphView(const platform::Rect& frame = {});
  ~GraphView() override;

  // Layers of the grid, the labels and the tick marks.
  const std::shared_ptr<platform::ShapeLayer>& bottomLineLayer() const { return bottomLineLayer_; }
  const std::shared_ptr<platform::ShapeLayer>& gridLayer() const { return gridLayer_; }
  const std::vector<std::shared_ptr<platform::TextLayer>>& textLayers() const { return textLayers_; }
  const std::shared_ptr<GradientLayer>& smallTickLayer() const { return smallTickLayer_; }
  const std::shared_ptr<GradientLayer>& largeTickLayer() const { return largeTickLayer_; }

  const std::vector<std::shared_ptr<IDataPlotter>>& plotters() const { return plotters_; }
  int plotterCount() const { return static_cast<int>(plotters_.size()); }
  std::shared_ptr<IDataPlotter> firstPlotter() const { return plotterAt(0); }
  std::shared_ptr<IDataPlotter> secondPlotter() const { return plotterAt(1); }
  std::shared_ptr<IDataPlotter> thirdPlotter() const { return plotterAt(2); }
  // What plotters hold as their delegate: it forwards to this view while it exists.
  std::shared_ptr<PlotterDelegate> plotterDelegate() const;

  // Options: stored only; they show at the next redraw (tick marks at the
  // next axis change). The non-const forms change fields in place.
  FontOptions& fontOptions() { return fontOptions_; }
  const FontOptions& fontOptions() const { return fontOptions_; }
  void setFontOptions(FontOptions options) { fontOptions_ = std::move(options); }
  GridOptions& gridOptions() { return gridOptions_; }
  const GridOptions& gridOptions() const { return gridOptions_; }
  void setGridOptions(GridOptions options) { gridOptions_ = std::move(options); }
  TickOptions& tickOptions() { return tickOptions_; }
  const TickOptions& tickOptions() const { return tickOptions_; }
  void setTickOptions(TickOptions options) { tickOptions_ = std::move(options); }

  AutoGraphMode autoGraphMode() const { return autoGraphMode_; }
  void setAutoGraphMode(AutoGraphMode mode) { autoGraphMode_ = mode; }
  double autoGraphModeTextScale() const { return autoGraphModeTextScale_; }
  void setAutoGraphModeTextScale(double scale) { autoGraphModeTextScale_ = scale; }
  // Kept for callers; nothing reads it.
  bool autoCalculateLineWidth() const { return autoCalculateLineWidth_; }
  void setAutoCalculateLineWidth(bool on) { autoCalculateLineWidth_ = on; }
  bool autoCalculateMax() const { return autoCalculateMax_; }
  void setAutoCalculateMax(bool on) { autoCalculateMax_ = on; }
  // The view's isFlipped; setting it lays the view out at once.
  bool reverseCoordinates() const { return reverseCoordinates_; }
  void setReverseCoordinates(bool on);
  bool isFlipped() const override { return reverseCoordinates_; }
  bool useZeroAsMin() const { return useZeroAsMin_; }
  void setUseZeroAsMin(bool on) { useZeroAsMin_ = on; }
  // Appended to every label in mode none; in the speed modes it becomes the
  // rate unit of the maximum whenever maxValue is set.
  const std::string& unit() const { return unit_; }
  void setUnit(std::string unit) { unit_ = std::move(unit); }
  bool isLabelsEnabled() const { return isLabelsEnabled_; }
  void setLabelsEnabled(bool on);  // redraws
  ScaleMode scaleMode() const { return scaleMode_; }
  void setScaleMode(ScaleMode mode) { scaleMode_ = mode; }

  // The axis below the plot; setting it removes the previous one, redraws the
  // grid and tick marks, draws the new axis and redraws the view.
  const std::shared_ptr<IAxis>& axisX() const { return axisX_; }
  void setAxisX(std::shared_ptr<IAxis> axis);
  // The axis's height, or 4 with tick marks shown, else 0.
  double bottomOffset() const;

  // The range. Setting rounds to the scale step (or picks the rate unit);
  // nothing is redrawn.
  double minValue() const { return mMinValue_; }
  void setMinValue(double value);
  double maxValue() const { return mMaxValue_; }
  void setMaxValue(double value);
  // Sets maxValue from the largest value of all plotters.
  void calculateMax();

  // Appends the plotter and makes the view its delegate; a plotter without
  // data is drawn at once, one with data goes through dataChanged.
  void addPlotter(std::shared_ptr<IDataPlotter> plotter);
  // remove() on every plotter, then forgets them; nothing is redrawn.
  void removeAllPlotters();
  void animate();
  // Grid, plotters, axis and labels.
  void redraw();
  void drawPlotters();
  void drawTickMarks();
  void drawGrid();
  void drawValueLabels();
  std::string valueLabelText(double value) const;

  // PlotterDelegate (main thread; the link hands calls from other threads over).
  void dataChanged(IDataPlotter& plotter) override;
  void redrawPlotter(IDataPlotter& plotter) override;

  // platform::View.
  void layout() override;
  void viewDidChangeEffectiveAppearance() override;
  void viewWillMoveToSuperview(platform::View* newSuperview) override;

 private:
  class Link;
  std::shared_ptr<IDataPlotter> plotterAt(std::size_t index) const;
  std::shared_ptr<IDataPlotter> findPlotter(const IDataPlotter* plotter) const;
  void queueDraw(IDataPlotter& plotter);

  std::shared_ptr<platform::ShapeLayer> bottomLineLayer_ = platform::ShapeLayer::make();
  std::shared_ptr<platform::ShapeLayer> gridLayer_ = platform::ShapeLayer::make();
  std::vector<std::shared_ptr<platform::TextLayer>> textLayers_;
  std::shared_ptr<GradientLayer> smallTickLayer_;
  std::shared_ptr<GradientLayer> largeTickLayer_;
  std::vector<std::shared_ptr<IDataPlotter>> plotters_;
  double mMinValue_ = 0;
  double mMaxValue_ = 100;
  FontOptions fontOptions_;
  GridOptions gridOptions_;
  TickOptions tickOptions_;
  AutoGraphMode autoGraphMode_ = AutoGraphMode::none;
  double autoGraphModeTextScale_ = 1;
  bool autoCalculateLineWidth_ = true;
  bool autoCalculateMax_ = false;
  bool reverseCoordinates_ = true;
  std::shared_ptr<IAxis> axisX_;
  bool useZeroAsMin_ = false;
  std::string unit_;
  bool isLabelsEnabled_ = true;
  ScaleMode scaleMode_ = ScaleMode::ten;
  std::shared_ptr<Link> link_;
};

}  // namespace Vistel
