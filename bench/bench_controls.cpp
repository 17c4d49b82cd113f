// The layer-drawn controls: what one hover costs (the look rebuilt on entry
// or exit, then the control painted), one frame of the press animation
// painted at a fixed moment inside it, and how many sublayers a control has
// after 1,000 hover changes (it must stay what it was: every rebuild
// detaches and re-adds the same layers); one frame of the turning spinner,
// of the sliding stripes and of the confetti with 126 pieces in flight.

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <cstdlib>
#include <memory>
#include <optional>

#include "Baselith/Foundation/Images.h"
#include "Vistel/Controls/AnimatedGradientProgressView.h"
#include "Vistel/Controls/ColorButton.h"
#include "Vistel/Controls/ConfettiView.h"
#include "Vistel/Controls/HoverButton.h"
#include "Vistel/Controls/HoverLabel.h"
#include "Vistel/Controls/LoadingView.h"
#include "Vistel/Controls/ToggleButton.h"
#include "Vistel/Controls/ToolbarButton.h"
#include "bench/OffscreenBench.h"
#include "platform/ui/Appearance.h"
#include "platform/ui/LayerRenderer.h"

namespace {

using namespace Vistel;
using platform::Rect;

using offscreen_bench::loop;

// Paints the view's layer tree into a picture of its size at the scale, as
// it shows at a moment (now unless given: one frame of an animation).
void paint(platform::View& view, QImage& image, std::optional<double> at = std::nullopt) {
  platform::ScopedDrawingAppearance appearance(view.effectiveAppearance());
  image.fill(Qt::transparent);
  QPainter p(&image);
  p.translate(0, view.frame().height());
  p.scale(1, -1);
  platform::LayerRenderer::renderRoot(p, *view.layer(), at.value_or(platform::clock().monotonic()), true);
}

QImage canvas(const platform::View& view, double scale) {
  QImage image(int(view.frame().width() * scale), int(view.frame().height() * scale),
               QImage::Format_ARGB32_Premultiplied);
  image.setDevicePixelRatio(scale);
  return image;
}

template <typename Control>
std::unique_ptr<Control> makeControl() {
  if constexpr (std::is_same_v<Control, ToolbarButton>) {
    auto c = std::make_unique<ToolbarButton>(Rect::make(0, 0, 32, 32));
    c->setCustomImage(Baselith::Images::symbol("arrow.up"));
    return c;
  } else {
    return std::make_unique<Control>(Rect::make(0, 0, 120, 36), "Hover me");
  }
}

// Entry when `inside`, else exit.
void hoverChange(platform::View& control, bool inside) {
  platform::MouseEvent event;
  if (inside) {
    control.mouseEntered(event);
  } else {
    control.mouseExited(event);
  }
}

// One hover change (entry or exit in turn): the look rebuilt, then painted.
template <typename Control>
void BM_HoverRebuildAndPaint(benchmark::State& state) {
  auto control = makeControl<Control>();
  const double scale = double(state.range(0));
  QImage image = canvas(*control, scale);
  bool inside = false;
  for (auto _ : state) {
    inside = !inside;
    hoverChange(*control, inside);
    paint(*control, image);
    benchmark::DoNotOptimize(image.constBits());
  }
}
BENCHMARK_TEMPLATE(BM_HoverRebuildAndPaint, HoverButton)->Arg(1)->Arg(2)->Unit(benchmark::kMicrosecond);
BENCHMARK_TEMPLATE(BM_HoverRebuildAndPaint, ToggleButton)->Arg(1)->Arg(2)->Unit(benchmark::kMicrosecond);
BENCHMARK_TEMPLATE(BM_HoverRebuildAndPaint, ToolbarButton)->Arg(1)->Arg(2)->Unit(benchmark::kMicrosecond);
BENCHMARK_TEMPLATE(BM_HoverRebuildAndPaint, HoverLabel)->Arg(1)->Arg(2)->Unit(benchmark::kMicrosecond);

// The look rebuild alone, without painting.
void BM_HoverRebuildOnly(benchmark::State& state) {
  auto control = makeControl<HoverButton>();
  bool inside = false;
  for (auto _ : state) {
    inside = !inside;
    hoverChange(*control, inside);
  }
}
BENCHMARK(BM_HoverRebuildOnly)->Unit(benchmark::kMicrosecond);

// One frame of the press animation: the colour button half way through its
// shrink (0.1 s of 0.2 s), painted whole.
void BM_PressAnimationFrame(benchmark::State& state) {
  ColorButton button(Rect::make(0, 0, 120, 36), "Press me");
  button.setFill(true);
  button.setTextColor(platform::Color::system("whiteColor"));
  button.mouseDown(platform::MouseEvent{});
  loop().advance(0.1);
  const double scale = double(state.range(0));
  QImage image = canvas(button, scale);
  for (auto _ : state) {
    paint(button, image);
    benchmark::DoNotOptimize(image.constBits());
  }
  state.counters["scale_shown"] = button.layer()->presentedTransform(platform::clock().monotonic()).a;
  button.mouseUp(platform::MouseEvent{});
  loop().advance(1);
}
BENCHMARK(BM_PressAnimationFrame)->Arg(1)->Arg(2)->Unit(benchmark::kMicrosecond);

// One frame of the spinner turning (40 x 40), painted whole at a moment
// 0.1 s into its turn; each frame 1/60 s later.
void BM_SpinnerFrame(benchmark::State& state) {
  LoadingView spinner(Rect::make(0, 0, 40, 40));
  spinner.start();
  const double scale = double(state.range(0));
  QImage image = canvas(spinner, scale);
  double at = platform::clock().monotonic() + 0.1;
  for (auto _ : state) {
    paint(spinner, image, at);
    at += 1.0 / 60;
    benchmark::DoNotOptimize(image.constBits());
  }
  spinner.stop();
}
BENCHMARK(BM_SpinnerFrame)->Arg(1)->Arg(2)->Unit(benchmark::kMicrosecond);

// One frame of the indeterminate stripes sliding over a bar 12 high and
// range(0) wide, at scale range(1), each frame 1/60 s later.
void BM_StripesFrame(benchmark::State& state) {
  const double width = double(state.range(0)), scale = double(state.range(1));
  AnimatedGradientProgressView bar(Rect::make(0, 0, width, 12));
  bar.setIndeterminate(true);
  QImage image = canvas(bar, scale);
  double at = platform::clock().monotonic() + 0.1;
  for (auto _ : state) {
    paint(bar, image, at);
    at += 1.0 / 60;
    benchmark::DoNotOptimize(image.constBits());
  }
}
BENCHMARK(BM_StripesFrame)->ArgsProduct({{300, 1200, 3840}, {1, 2}})->Unit(benchmark::kMicrosecond);

// One frame of the confetti (720 x 400) once the view is full: six colours
// of 3 pieces a second living 7 s, 126 pieces, each frame 1/60 s later.
void BM_ConfettiFrame(benchmark::State& state) {
  ConfettiView confetti(Rect::make(0, 0, 720, 400));
  confetti.setContent(platform::Image::fromSvg(
      "piece",
      R"(<svg xmlns="http://www.w3.org/2000/svg" width="12" height="8"><rect width="12" height="8" fill="#fff"/></svg>)",
      false));
  confetti.layout();
  confetti.start();
  loop().advance(8);
  const double scale = double(state.range(0));
  QImage image = canvas(confetti, scale);
  double at = platform::clock().monotonic();
  for (auto _ : state) {
    paint(confetti, image, at);
    at += 1.0 / 60;
    benchmark::DoNotOptimize(image.constBits());
  }
  state.counters["pieces"] = double(confetti.emitterLayer()->particles(at).size());
  confetti.stop();
  loop().advance(8);
}
BENCHMARK(BM_ConfettiFrame)->Arg(1)->Arg(2)->Unit(benchmark::kMicrosecond);

// Sublayers of each hover control before and after 1,000 hover changes.
template <typename Control>
void BM_SublayersAfter1000HoverChanges(benchmark::State& state) {
  auto control = makeControl<Control>();
  const auto before = control->layer()->sublayers().size();
  for (auto _ : state) {
    for (int i = 0; i < 1000; ++i) hoverChange(*control, i % 2 == 0);
  }
  state.counters["sublayers_before"] = double(before);
  state.counters["sublayers_after"] = double(control->layer()->sublayers().size());
}
BENCHMARK_TEMPLATE(BM_SublayersAfter1000HoverChanges, HoverButton)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK_TEMPLATE(BM_SublayersAfter1000HoverChanges, ToggleButton)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK_TEMPLATE(BM_SublayersAfter1000HoverChanges, ToolbarButton)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK_TEMPLATE(BM_SublayersAfter1000HoverChanges, HoverLabel)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) { return offscreen_bench::runBenchmarks(argc, argv, true); }
