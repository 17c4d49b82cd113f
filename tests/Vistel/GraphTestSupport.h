#pragma once
// Fakes and readers shared by the graph tests: a plotter and an axis that
// record what the graph asks of them, a delegate that counts, and readers of
// the lines and points of a path.

#include <gmock/gmock.h>

#include <cmath>
#include <string>
#include <vector>

#include "Vistel/Graphs/PlotterInterfaces.h"
#include "platform/ui/Path.h"
#include "tests/support/ui/Printers.h"

namespace graph_testing {

struct DrawCall {
  platform::Layer* layer;
  double minValue;
  double maxValue;
  double bottomOffset;
};

class RecordingPlotter : public Vistel::IDataPlotter {
 public:
  Vistel::Series values;
  std::shared_ptr<Vistel::PlotterDelegate> link;
  std::vector<DrawCall> draws;
  int removes = 0;

  Vistel::Series data() const override { return values; }
  std::shared_ptr<Vistel::PlotterDelegate> delegate() const override { return link; }
  void setDelegate(std::shared_ptr<Vistel::PlotterDelegate> d) override { link = std::move(d); }
  void setData(Vistel::Series v) override {
    values = std::move(v);
    if (link) link->dataChanged(*this);
  }
  void draw(const platform::LayerRef& layer, double minValue, double maxValue, double bottomOffset) override {
    draws.push_back({layer.get(), minValue, maxValue, bottomOffset});
  }
  void remove() override {
    ++removes;
    link.reset();
    values.clear();
  }
};

class AnimatedPlotter : public RecordingPlotter, public Vistel::IAnimatable {
 public:
  std::vector<DrawCall> animations;
  void animate(const platform::LayerRef& layer, double maxValue, double bottomOffset) override {
    animations.push_back({layer.get(), 0, maxValue, bottomOffset});
  }
};

class RecordingAxis : public Vistel::IAxis {
 public:
  explicit RecordingAxis(double h) : h_(h) {}
  std::vector<double> draws;  // the grid line widths passed
  int removes = 0;
  platform::LayerRef drawnInto;
  std::shared_ptr<platform::Layer> marker = platform::Layer::make();
  double height() const override { return h_; }
  void draw(const platform::LayerRef& layer, double gridLineWidth) override {
    draws.push_back(gridLineWidth);
    marker->removeFromSuperlayer();
    if (layer) layer->addSublayer(marker);
  }
  void remove() override {
    ++removes;
    marker->removeFromSuperlayer();
  }

 private:
  double h_;
};

class CountingDelegate : public Vistel::PlotterDelegate {
 public:
  int redraws = 0;
  int changes = 0;
  void redrawPlotter(Vistel::IDataPlotter&) override { ++redraws; }
  void dataChanged(Vistel::IDataPlotter&) override { ++changes; }
};

struct Segment {
  platform::Point from;
  platform::Point to;
  friend bool operator==(const Segment&, const Segment&) = default;
};

inline void PrintTo(const Segment& s, std::ostream* os) {
  *os << "(" << s.from.x << ", " << s.from.y << ") -> (" << s.to.x << ", " << s.to.y << ")";
}

// The straight lines of a path made of move and line elements.
inline std::vector<Segment> segments(const platform::Path& path) {
  std::vector<Segment> out;
  platform::Point at;
  for (const auto& e : path.elements()) {
    if (e.type == platform::Path::ElementType::MoveTo) at = e.points[0];
    if (e.type == platform::Path::ElementType::LineTo) {
      out.push_back({at, e.points[0]});
      at = e.points[0];
    }
  }
  return out;
}

// The points the path moves to.
inline std::vector<platform::Point> moveTargets(const platform::Path& path) {
  std::vector<platform::Point> out;
  for (const auto& e : path.elements()) {
    if (e.type == platform::Path::ElementType::MoveTo) out.push_back(e.points[0]);
  }
  return out;
}

// The end points of every element, in order (close elements left out).
inline std::vector<platform::Point> endPoints(const platform::Path& path) {
  std::vector<platform::Point> out;
  for (const auto& e : path.elements()) {
    if (e.type == platform::Path::ElementType::CurveTo) out.push_back(e.points[2]);
    if (e.type == platform::Path::ElementType::MoveTo || e.type == platform::Path::ElementType::LineTo)
      out.push_back(e.points[0]);
  }
  return out;
}

// Every coordinate of the path is finite and small enough to paint.
inline bool paintable(const platform::Path& path) {
  for (const auto& e : path.elements()) {
    const int count = e.type == platform::Path::ElementType::CurveTo ? 3 : 1;
    if (e.type == platform::Path::ElementType::ClosePath) continue;
    for (int i = 0; i < count; ++i) {
      const platform::Point p = e.points[i];
      if (!std::isfinite(p.x) || !std::isfinite(p.y) || std::fabs(p.x) > 1e100 || std::fabs(p.y) > 1e100) return false;
    }
  }
  return true;
}

MATCHER_P2(PointNear, expected, tolerance, "") {
  return std::fabs(arg.x - expected.x) <= tolerance && std::fabs(arg.y - expected.y) <= tolerance;
}

}  // namespace graph_testing
