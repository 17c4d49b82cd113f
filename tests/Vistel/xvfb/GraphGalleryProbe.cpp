// Shows the library's plotters, axes and LED history view in one borderless
// window at the top left of the display in $DISPLAY, lets the bars grow and a
// label get selected on the real event loop, takes a screenshot of the whole
// screen and prints one line per graph: "<name> <x> <y> <width> <height>"
// (screen pixels), then "done".
//   graph_gallery_probe SCREENSHOT.png

#include <QApplication>
#include <QElapsedTimer>
#include <QScreen>
#include <QThread>
#include <cmath>
#include <cstdio>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "Vistel/Graphs/BarPlotter.h"
#include "Vistel/Graphs/ColorizedSegmentPlotter.h"
#include "Vistel/Graphs/GradientBarPlotters.h"
#include "Vistel/Graphs/GraphView.h"
#include "Vistel/Graphs/HistoryView.h"
#include "Vistel/Graphs/MultiColorBarPlotter.h"
#include "Vistel/Graphs/TimeAxis.h"
#include "platform/qt/QtRunLoop.h"
#include "platform/ui/Appearance.h"
#include "platform/ui/Window.h"
#include "tests/Vistel/GraphScenes.h"

namespace {

using namespace Vistel;
using platform::Color;
using platform::Rect;

void pump(int milliseconds) {
  QElapsedTimer t;
  t.start();
  while (t.elapsed() < milliseconds) {
    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    QThread::msleep(10);
  }
}

GraphView* graph(const Rect& frame) { return graph_scenes::fixedRangeGraph(frame).release(); }

Series ramp(int n, double from, double step) {
  Series values;
  for (int i = 0; i < n; ++i) values.push_back(from + step * i);
  return values;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: %s SCREENSHOT.png\n", argv[0]);
    return 2;
  }
  QApplication app(argc, argv);
  platform::installQtMainRunLoop();
  platform::setApplicationAppearance(platform::AppearanceName::light);

  auto window = std::make_unique<platform::Window>(Rect::make(0, 0, 1220, 660), platform::Window::Borderless);
  auto* content = new platform::FlippedView(Rect::make(0, 0, 1220, 660));
  window->setContentView(content);
  std::vector<std::pair<std::string, platform::View*>> shown;

  // Bars over a centred text axis with a selection; they grow once shown.
  GraphView* bars = graph(Rect::make(10, 10, 600, 200));
  auto textAxis = graph_scenes::dayAxis();
  bars->setAxisX(textAxis);
  auto barPlotter = std::make_shared<BarPlotter>(Color::rgba(0, 0, 1));
  barPlotter->animationDuration = 0.4;
  barPlotter->timingFunction = platform::TimingFunction::Kind::EaseInEaseOut;
  bars->addPlotter(barPlotter);
  barPlotter->setData(graph_scenes::dayValues());
  shown.emplace_back("bars", bars);

  // A straight line, a positive/negative line with its baseline and a band
  // over a point axis. The line's values come from a worker thread.
  GraphView* lines = graph(Rect::make(620, 10, 590, 200));
  const auto scene = graph_scenes::addLines(*lines);
  scene.trend->setData({20, 35, 30, 45, 40});  // ends below 50: the negative colour
  std::thread worker([line = scene.line] {
    Series values;
    for (int i = 0; i < 60; ++i) values.push_back(60 + 20 * std::sin(i / 6.0));
    line->setData(values);
  });
  worker.join();
  shown.emplace_back("lines", lines);

  // Gradient, capsule and multi-colour bars side by side.
  const Color blue = Color::rgba(0.1, 0.3, 1), cyan = Color::rgba(0, 0.9, 0.9);
  const Series thirtyOne = ramp(31, 5, 3);
  GraphView* gradient = graph(Rect::make(10, 220, 395, 200));
  auto gradientBars = std::make_shared<GradientBarPlotter>(std::vector<Color>{cyan, blue});
  gradient->addPlotter(gradientBars);
  gradientBars->setData(thirtyOne);
  shown.emplace_back("gradient", gradient);
  GraphView* capsule = graph(Rect::make(415, 220, 395, 200));
  auto capsuleBars = std::make_shared<CapsulePlotter>(std::vector<Color>{cyan, blue});
  capsule->addPlotter(capsuleBars);
  capsuleBars->setData(thirtyOne);
  shown.emplace_back("capsule", capsule);
  GraphView* multi = graph(Rect::make(820, 220, 390, 200));
  auto multiBars = std::make_shared<MultiColorBarPlotter>(std::vector<ColorRange>{
      {0, 40, Color::rgba(0, 0.7, 0)}, {40, 80, Color::rgba(1, 0.6, 0)}, {80, 100, Color::rgba(0.9, 0, 0)}});
  multiBars->coloringMode = ColoringMode::ranges;
  multi->addPlotter(multiBars);
  multiBars->setData(thirtyOne);
  shown.emplace_back("multicolor", multi);

  // Colour segments over a weekly time axis.
  GraphView* segments = graph(Rect::make(10, 430, 800, 220));
  auto timeAxis = std::make_shared<TimeAxis>();
  timeAxis->period = TimePeriod::weekly;
  Series weekly;
  for (int i = 0; i < 52; ++i) {
    timeAxis->timestamps.push_back(1672531200.0 + i * 7 * 86400.0);
    weekly.push_back(i % 2 ? 75 : 25);
  }
  segments->setAxisX(timeAxis);
  auto segmentPlotter = std::make_shared<ColorizedSegmentPlotter>(
      std::vector<ColorRange>{{0, 50, Color::rgba(0, 0.6, 1)}, {50, 100, Color::rgba(1, 0.4, 0.6)}}, Series{});
  segments->addPlotter(segmentPlotter);
  segmentPlotter->setData(weekly);
  shown.emplace_back("segments", segments);

  // The LED history view with 60 values, twice the default size.
  auto* leds = new HistoryView(Rect::make(830, 430, 380, 120));
  leds->lock();
  leds->setLength(5);
  leds->setOffset(1);
  std::vector<double> levels;
  for (int i = 0; i < 60; ++i) levels.push_back(i * 100.0 / 59);
  leds->setData(levels);
  leds->unlock();
  shown.emplace_back("leds", leds);

  for (auto& [name, view] : shown) content->addSubview(view);
  window->makeKeyAndOrderFront();

  QElapsedTimer t;
  t.start();
  while (t.elapsed() < 15000 && !(window->isVisible() && QGuiApplication::primaryScreen())) pump(50);
  pump(500);  // laid out and drawn
  bars->animate();
  textAxis->setSelectedIndex(12);
  pump(1200);  // both animations have ended

  QPixmap shot = QGuiApplication::primaryScreen()->grabWindow(0);
  if (!shot.save(QString::fromLocal8Bit(argv[1]), "PNG")) {
    std::fprintf(stderr, "cannot write %s\n", argv[1]);
    return 4;
  }
  const Rect origin = window->contentRect();
  for (auto& [name, view] : shown) {
    const Rect f = view->frame();
    std::printf("%s %d %d %d %d\n", name.c_str(), int(origin.minX() + f.minX()), int(origin.minY() + f.minY()),
                int(f.width()), int(f.height()));
  }
  std::printf("done\n");
  std::fflush(stdout);
  return 0;
}
