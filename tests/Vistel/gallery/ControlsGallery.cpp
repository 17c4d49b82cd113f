// A test fixture: a window showing one of each layer-drawn control, driven
// from outside with a real pointer (xdotool) under Xvfb. It is not part of
// the program.
//
// Standard output, one line each:
//   at <name> <x> <y> <width> <height>   a control's rectangle on the screen
//   ready                                 after every "at" line of the window
//   click <name>                          an action ran, a delegate heard of a press
//   state <name> <value>                  in answer to "state"
//   cursor <shape>                        in answer to "cursor": the shape over the pointer
//   shot <path>                           the screen was saved there
// With the argument "dark" the gallery shows the dark appearance.
// Standard input, one command a line: "state", "cursor", "shot <path>",
// "about" (shows the About page and prints "at about-link ..."),
// "stop-spinner", "hide-spinner", "stop-confetti", "quit".
//
// Below the controls a confetti overlay rains over a button ("beneath"),
// which clicks must reach through it. With the argument "spinner" the
// window shows nothing but a spinner (to measure what it costs).

#include <unistd.h>

#include <QApplication>
#include <QCursor>
#include <QGuiApplication>
#include <QPixmap>
#include <QScreen>
#include <QSocketNotifier>
#include <QTimer>
#include <cstdio>
#include <functional>
#include <map>
#include <string>

#include "Baselith/Foundation/Images.h"
#include "Vistel/Controls/AnimatedGradientProgressView.h"
#include "Vistel/Controls/AnimatedLabel.h"
#include "Vistel/Controls/CheckBox.h"
#include "Vistel/Controls/ColorButton.h"
#include "Vistel/Controls/ConfettiView.h"
#include "Vistel/Controls/Gauges.h"
#include "Vistel/Controls/GradientButton.h"
#include "Vistel/Controls/GradientText.h"
#include "Vistel/Controls/HierarchicalButton.h"
#include "Vistel/Controls/HoverButton.h"
#include "Vistel/Controls/HoverLabel.h"
#include "Vistel/Controls/LinkButton.h"
#include "Vistel/Controls/LoadingView.h"
#include "Vistel/Controls/ProgressViews.h"
#include "Vistel/Controls/RoundButton.h"
#include "Vistel/Controls/TagLabel.h"
#include "Vistel/Controls/ToggleButton.h"
#include "Vistel/Controls/ToolbarButton.h"
#include "Vistel/Controls/UIProgressView.h"
#include "Vistel/Dialogs/About.h"
#include "Vistel/Dialogs/GradientDialog.h"
#include "Vistel/Views/GradientBorderView.h"
#include "platform/core/Clock.h"
#include "platform/qt/QtRunLoop.h"
#include "platform/ui/Appearance.h"
#include "platform/ui/Window.h"
#include "tests/Vistel/FixtureProgram.h"

namespace {

using namespace Vistel;
using control_testing::say;
using control_testing::sayAt;
using platform::Rect;

const char* shapeName(Qt::CursorShape shape) {
  switch (shape) {
    case Qt::PointingHandCursor:
      return "pointing-hand";
    case Qt::ArrowCursor:
      return "arrow";
    default:
      return "other";
  }
}

class Reports : public HoverButtonDelegate,
                public ToggleButtonDelegate,
                public ToolbarButtonDelegate,
                public CheckBoxDelegate {
 public:
  void hoverButtonClicked(HoverButton&) override { say("click hover-delegate"); }
  void toggleButtonClicked(ToggleButton& b) override {
    b.setOn(!b.isOn());  // the owner decides: here it switches
    say("click toggle-delegate");
  }
  void toolbarButtonClicked(ToolbarButton& b) override {
    b.setSelected(!b.isSelected());
    say("click toolbar-delegate");
  }
  void stateChanged(int state) override { say("click checkbox " + std::to_string(state)); }
};

struct Gallery {
  platform::Window window{Rect::make(40, 40, 720, 460), platform::Window::Titled};
  std::map<std::string, platform::View*> controls;
  std::shared_ptr<Reports> reports = std::make_shared<Reports>();
  ColorButton* colour = nullptr;
  HoverButton* hover = nullptr;
  ToggleButton* toggle = nullptr;
  ToolbarButton* toolbar = nullptr;
  CheckBox* check = nullptr;
  HoverLabel* hoverLabel = nullptr;
  LoadingView* spinner = nullptr;
  ConfettiView* confetti = nullptr;

  template <typename T>
  T* add(const std::string& name, T* view) {
    window.contentView()->addSubview(view);
    controls[name] = view;
    if (auto* button = dynamic_cast<platform::Button*>(static_cast<platform::View*>(view))) {
      button->action = [name](platform::Button&) { say("click " + name); };
    }
    return view;
  }

  explicit Gallery(bool spinnerOnly) {
    auto* root = new platform::FlippedView(Rect::make(0, 0, 720, 460));
    window.setContentView(root);
    root->setWantsLayer(true);
    root->layer()->setBackgroundColor(platform::Color::system("windowBackgroundColor"));
    if (spinnerOnly) {
      spinner = add("spinner", new LoadingView(Rect::make(20, 20, 40, 40)));
      spinner->start();
      return;
    }
    colour = add("colour", new ColorButton(Rect::make(20, 20, 120, 36), "Colour"));
    add("gradient", new GradientButton(Rect::make(160, 20, 120, 36), "Gradient"));
    add("hierarchical", new HierarchicalButton(Rect::make(300, 20, 140, 36), "Hierarchical"));
    add("round", new RoundButton(Rect::make(460, 20, 120, 36), "Round"));
    hover = add("hover", new HoverButton(Rect::make(20, 80, 120, 36), "Hover"));
    hover->setDelegate(reports);
    toggle = add("toggle", new ToggleButton(Rect::make(160, 80, 120, 36), "Toggle"));
    toggle->setDelegate(reports);
    toolbar = add("toolbar", new ToolbarButton(Rect::make(300, 80, 36, 36)));
    toolbar->setCustomImage(Baselith::Images::symbol("arrow.up"));
    toolbar->setDelegate(reports);
    add("link", new LinkButton(Rect::make(360, 86, 120, 24), "Link"));
    check = add("checkbox", new CheckBox(Rect::make(500, 88, 20, 20)));
    check->setDelegate(reports);
    auto* animated = add("animated", new AnimatedLabel(Rect::make(20, 140, 160, 24), "Animated"));
    animated->setWantsLayer(true);
    hoverLabel = add("hover-label", new HoverLabel(Rect::make(200, 140, 140, 24), "Hover label"));
    // Sized to its text by its own width and height constraints.
    auto* tag = add("tag", new TagLabel(Rect::make(360, 144, 60, 20)));
    tag->setAlignment(platform::TextAlignment::Center);
    tag->setProgress(0.5);
    tag->setStringValue("Tag");
    auto* title = add("gradient-text", new GradientText("Ostravo", Gradients::violetPink()));
    title->setFrameOrigin({600, 24});
    addValueViews();
    addConfetti();
  }

  // A button with confetti raining over it.
  void addConfetti() {
    add("beneath", new ColorButton(Rect::make(300, 400, 120, 36), "Beneath"));
    confetti = add("confetti", new ConfettiView(Rect::make(0, 300, 720, 160)));
    // One piece: a small white rectangle, tinted by each cell's colour.
    confetti->setContent(platform::Image::fromSvg(
        "piece",
        R"(<svg xmlns="http://www.w3.org/2000/svg" width="12" height="8"><rect width="12" height="8" fill="#fff"/></svg>)",
        false));
    confetti->layout();
    confetti->start();
  }

  // The value-showing and animated views, in two rows below the buttons.
  void addValueViews() {
    add("progress", new ProgressView(Rect::make(20, 190, 160, 12)))->setValue(0.6);
    add("progress-horizontal", new HorizontalProgressView(Rect::make(20, 214, 160, 10)))->setValue(0.4);
    add("progress-vertical", new VerticalProgressView(Rect::make(200, 190, 12, 60)))->setValue(0.7);
    auto* gradient = add("progress-gradient", new GradientProgressView(Rect::make(20, 236, 160, 10)));
    gradient->layout();
    gradient->setValue(0.75);
    auto* gauge = add("gauge", new Gauge(Rect::make(230, 180, 70, 70)));
    gauge->awakeFromLayout();
    gauge->setColor(platform::Color::system("systemOrangeColor"));
    gauge->setValue(0.6);
    add("gauge-view", new GaugeView(Rect::make(310, 180, 70, 70)))->setValue(0.3);
    auto* ring = add("gauge-gradient", new GradientCircularGauge(Rect::make(390, 180, 70, 70)));
    ring->awakeFromLayout();
    ring->setValue(0.8);
    spinner = add("spinner", new LoadingView(Rect::make(480, 190, 40, 40)));
    spinner->start();
    auto* border = add("gradient-border", new GradientBorderView(Rect::make(540, 180, 80, 70)));
    border->awakeFromLayout();
    add("segments", new StackedSegmentView(Rect::make(20, 270, 200, 16)))
        ->setSegments({{0.5, platform::Color::system("systemRedColor")},
                       {0.2, platform::Color::system("systemGreenColor")},
                       {0.1, platform::Color::system("systemBlueColor")}});
    add("line-progress", new UIProgressView(4, 0.5, Rect::make(240, 264, 200, 24)));
    add("stripes", new AnimatedGradientProgressView(Rect::make(460, 272, 160, 12)))->setIndeterminate(true);
    auto* gauges = add("double-gauge", new DoubleGauge(Rect::make(630, 180, 70, 70)));
    gauges->awakeFromLayout();
    gauges->setColorInner(platform::Color::system("systemPinkColor"));
    gauges->setColorOuter(platform::Color::system("systemPurpleColor"));
    gauges->setValue1(0.7);
    gauges->setValue2(0.4);
  }

  void show() {
    window.makeKeyAndOrderFront();
    // Placed once the X server has mapped the window.
    control_testing::whenShown({&window}, [this] {
      for (auto& [name, view] : controls) sayAt(name, *view);
      say("ready");
    });
  }

  void state() {
    if (!hover) {  // the spinner alone
      say("state spinner-active " + std::to_string(spinner->isActive()));
      return;
    }
    say("state hover " + std::to_string(hover->hover()));
    say("state toggle-hover " + std::to_string(toggle->hover()));
    say("state toggle-on " + std::to_string(toggle->isOn()));
    say("state toolbar-hover " + std::to_string(toolbar->hover()));
    say("state checkbox " + std::to_string(check->state()));
    say("state hover-label " + std::to_string(hoverLabel->hover()));
    say("state spinner-active " + std::to_string(spinner->isActive()));
    say("state confetti-active " + std::to_string(confetti->isActive()));
    say("state colour-scale " + std::to_string(colour->layer()->presentedTransform(platform::clock().monotonic()).a));
  }

  void showAbout() {
    About::show(Baselith::InfoDictionary{{"CFBundleName", std::string("Ostravo")},
                                         {"CFBundleShortVersionString", std::string("1.0")},
                                         {"NSHumanReadableCopyright", std::string("Copyright Kelvane")}},
                "Nothing leaves this computer.");
    QTimer::singleShot(600, [] {
      auto controller = GradientDialog::shared().viewController();
      if (!controller || !controller->view()) return say("no about page");
      std::function<void(platform::View&)> find = [&](platform::View& v) {
        if (dynamic_cast<LinkButton*>(&v)) sayAt("about-link", v);
        for (platform::View* s : v.subviews()) find(*s);
      };
      find(*controller->view());
    });
  }
};

}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  const std::string mode = argc > 1 ? argv[1] : "";
  const bool dark = mode == "dark";
  platform::setApplicationAppearance(dark ? platform::AppearanceName::dark : platform::AppearanceName::light);
  platform::installQtMainRunLoop();
  Gallery gallery(mode == "spinner");
  gallery.show();

  return control_testing::runCommands(app, [&](const std::string& line) {
    if (line == "state") {
      gallery.state();
    } else if (line == "cursor") {
      QWidget* under = QApplication::widgetAt(QCursor::pos());
      say(std::string("cursor ") + (under ? shapeName(under->cursor().shape()) : "none"));
    } else if (line == "about") {
      gallery.showAbout();
    } else if (line == "stop-spinner") {
      gallery.spinner->stop();
      say("state spinner-active 0");
    } else if (line == "hide-spinner") {
      gallery.spinner->setHiddenView(true);
      say("state spinner-hidden 1");
    } else if (line == "stop-confetti" && gallery.confetti) {
      gallery.confetti->stop();
      say("state confetti-active 0");
    }
  });
}
