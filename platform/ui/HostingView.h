#pragma once
// The seam between the layer-drawn views and Qt's own widgets: a view that
// owns one QWidget (a check box, a combo box, a table, a split view, ...) and
// shows it filling its bounds. The hosted widget keeps everything Qt gives
// it: keyboard focus, the desktop's style, accessibility, and tests can drive
// it like any widget.
//
// Its colours follow the view's effective appearance (inherited from the
// superview and the application, which follows the desktop): where the
// desktop's palette is as light or dark as that appearance, the widget keeps
// the desktop's palette; otherwise it gets a palette made from the named
// system colours of the appearance, so a hosted control never shows light
// inside a dark window.
//
//   auto* box = new QCheckBox("Rates in bits");
//   auto* host = new platform::HostingView(box, platform::Rect::make(20, 20, 200, 24));
//   window.contentView()->addSubview(host);
//   QObject::connect(box, &QCheckBox::toggled, [](bool on) { ... });
//
// Main thread only.

#include <QPalette>
#include <QWidget>
#include <string>

#include "platform/ui/View.h"

namespace platform {

class HostingView : public View {
 public:
  // Takes the widget over (it becomes the view's child and goes with it).
  explicit HostingView(QWidget* widget, const Rect& frame = {});

  QWidget* hostedWidget() const { return hosted_; }
  // The hosted widget as its own type; null when it is another one.
  template <class W>
  W* hosted() const {
    return qobject_cast<W*>(hosted_);
  }

  // The size the hosted widget asks for, in points.
  Size fittingSize() const;

  // A control takes the press itself; it never drags a window.
  bool mouseDownCanMoveWindow() const override { return false; }
  void viewDidChangeEffectiveAppearance() override;

  // The palette a hosted widget gets in the appearance. Whichever it starts
  // from (the desktop's or the system colours'), every text role reads at
  // 4.5:1 at least against the backgrounds it is drawn on (window, base,
  // alternate base, button, highlight, tool tip).
  static QPalette paletteFor(const std::string& appearance);
  // A window that is no platform::Window (a dialog) takes the palette of the
  // application's appearance, now and at every change, for as long as it lives.
  static void followApplicationAppearance(QWidget* window);

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  QWidget* hosted_;
};

}  // namespace platform
