// The label, button and image view, and the window styles the dialogs and
// the overlay use: drawn title bar, levels, sizes, dragging by the
// background and the saved frame.

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QScreen>
#include <QStyleHints>
#include <cmath>

#include "platform/core/UserDefaults.h"
#include "platform/ui/Controls.h"
#include "platform/ui/Screen.h"
#include "platform/ui/Window.h"
#include "tests/support/Eventually.h"
#include "tests/support/LogCapture.h"
#include "tests/support/TempFolder.h"
#include "tests/support/ui/FakeTextMeasurer.h"
#include "tests/support/ui/QtTestApp.h"

using namespace platform;

namespace {

// The measurer is a member, so its constructor runs before SetUp and it stays in place until the
// windows and views of the test body are gone. Its fixed character widths let the label test
// compare exact sizes.
class ControlsAndWindowTest : public testing::Test {
 protected:
  void SetUp() override { testing_support::qtApplication(); }
  testing_support::ScopedFakeTextMeasurer measurer_;
};

// Builds a left button event and delivers it at once through sendEvent, so the next line can check
// its effect. The last argument is the state after the event: the left button for a press or a
// drag, none for a release. The global point is worked out from where the target is at that
// moment, so after a drag has moved the window the same local point means another place on the
// screen.
void send(QWidget* target, QEvent::Type type, QPointF local, Qt::MouseButtons buttons) {
  QPointF global = target->mapToGlobal(local);
  QMouseEvent event(type, local, global, Qt::LeftButton, buttons, Qt::NoModifier);
  QCoreApplication::sendEvent(target, &event);
}

// Handles events until the condition holds (at most 10 s); whether it holds.
bool pumpUntil(const std::function<bool()>& condition) {
  // Each round gives Qt up to 10 ms for pending events. Sleeping alone would leave timers and
  // queued events unhandled, because no event loop runs during a test.
  return testing_support::eventually(condition, std::chrono::seconds(10),
                                     [] { QCoreApplication::processEvents(QEventLoop::AllEvents, 10); });
}

int colouredPixels(const QImage& image, QRgb near) {
  int n = 0;
  for (int y = 0; y < image.height(); ++y) {
    for (int x = 0; x < image.width(); ++x) {
      QColor c = image.pixelColor(x, y);
      // Smoothed glyph edges are mixed colours, so each channel may be off by up to 59 and the
      // pixel must be more than half opaque. For pure red that means red of at least 196, with
      // green and blue of at most 59.
      if (c.alpha() > 128 && std::abs(c.red() - qRed(near)) < 60 && std::abs(c.green() - qGreen(near)) < 60 &&
          std::abs(c.blue() - qBlue(near)) < 60) {
        ++n;
      }
    }
  }
  return n;
}

}  // namespace

TEST_F(ControlsAndWindowTest, LabelsMeasureAndDrawTheirText) {
  TextField label(Rect::make(0, 0, 120, 40), "Ostravo 1.2");
  // Eleven characters at 6.5 points each make 71.5, a value a double holds exactly, so plain
  // equality works.
  EXPECT_EQ(label.fittingSize(), (Size{11 * 6.5, 13}));
  label.setWraps(true);
  label.setStringValue("aaaa bbbb cccc");
  // At 6.5 a character "aaaa bbbb" takes 58.5 and fits into 60, while all 14 characters would need
  // 91, so the last word wraps.
  EXPECT_EQ(label.fittingSize(60).height, 26);  // two lines of 13
  label.setTextColor(Color::rgba(1, 0, 0));
  label.setFont(Font::boldSystem(20));
  // Replaces the fake until the end of the body, so it has to come after the size checks, which
  // need the fixed widths. The checks below only count coloured pixels and depend on no exact
  // glyph shape.
  ScopedTextMeasurer real(nullptr);
  EXPECT_GT(colouredPixels(label.renderToImage(), qRgb(255, 0, 0)), 20);
  label.setStringValue("");
  // With no text left not one red pixel may remain, which shows that the ones counted before came
  // from the glyphs and not from the background.
  EXPECT_EQ(colouredPixels(label.renderToImage(), qRgb(255, 0, 0)), 0);
}

TEST_F(ControlsAndWindowTest, ButtonsRunTheirActionOnAClickInsideThemOnly) {
  Button button(Rect::make(0, 0, 100, 30), "OK");
  int clicks = 0;
  button.action = [&](Button&) { ++clicks; };
  EXPECT_FALSE(button.mouseDownCanMoveWindow());
  // Events go straight to the handlers, so no window is needed. The button's frame starts at the
  // origin, which makes {10, 10} the same point in its own and in its parent's coordinates.
  button.mouseDown({{10, 10}});
  EXPECT_TRUE(button.isPressed());
  button.mouseUp({{10, 10}});
  EXPECT_EQ(clicks, 1);
  button.mouseDown({{10, 10}});
  // The button is 100 wide, so 150 is past its right edge. Such a release must still end the
  // pressed state, though the action does not run.
  button.mouseUp({{150, 10}});  // released outside
  EXPECT_EQ(clicks, 1);
  EXPECT_FALSE(button.isPressed());
  // A disabled button has to ignore both ways in, the mouse pair and performClick(), so the count
  // stays at the 1 from the first click.
  button.setEnabled(false);
  button.mouseDown({{10, 10}});
  button.mouseUp({{10, 10}});
  button.performClick();
  EXPECT_EQ(clicks, 1);
}

TEST_F(ControlsAndWindowTest, ImagesAreScaledDownToFitCentredAndNeverUp) {
  auto image = std::make_shared<Image>("i", "", Image::Encoding::Svg, 40, 20, true);
  ImageView view(Rect::make(0, 0, 100, 100), image);
  // There is room for more, but the scale stops at 1: the 40 x 20 image keeps its size and is
  // centred at (100 - 40) / 2 = 30 and (100 - 20) / 2 = 40.
  EXPECT_EQ(view.imageRect(), Rect::make(30, 40, 40, 20));
  view.setFrameSize({20, 100});
  // The tighter side sets the scale for both: 20 / 40 = 0.5 gives 20 x 10, centred at y = (100 -
  // 10) / 2 = 45.
  EXPECT_EQ(view.imageRect(), Rect::make(0, 45, 20, 10));
  view.setImage(nullptr);
  EXPECT_EQ(view.imageRect(), Rect{});
}

TEST_F(ControlsAndWindowTest, AFullSizeWindowWithATransparentTitleBarDrawsItsOwnButtons) {
  Window window(Rect::make(0, 0, 200, 100), Window::Titled | Window::Closable | Window::Miniaturizable |
                                                Window::Resizable | Window::FullSizeContentView);
  // The full size content style alone keeps the system's frame. It takes the transparent title bar
  // as well before the window goes frameless and draws its own buttons.
  EXPECT_FALSE(window.drawsOwnTitlebar());
  EXPECT_FALSE(window.windowFlags() & Qt::FramelessWindowHint);
  window.setTitlebarAppearsTransparent(true);
  EXPECT_TRUE(window.drawsOwnTitlebar());
  EXPECT_TRUE(window.windowFlags() & Qt::FramelessWindowHint);
  EXPECT_EQ(window.titlebarHeight(), 0);
  window.setTitle("Hidden");
  window.setTitleVisibility(Window::TitleVisibility::Hidden);
  EXPECT_EQ(window.windowTitle(), "");
  // With these two hidden just the close button is left, which the width check further down relies
  // on.
  window.setStandardButtonHidden(Window::ButtonKind::Zoom, true);
  window.setStandardButtonHidden(Window::ButtonKind::Miniaturize, true);
  EXPECT_FALSE(window.isStandardButtonHidden(Window::ButtonKind::Close));
  EXPECT_TRUE(window.isStandardButtonHidden(Window::ButtonKind::Zoom));

  // The drawn close button closes the window.
  window.makeKeyAndOrderFront();
  bool closed = false;
  window.onWillClose = [&] { closed = true; };
  QWidget* buttons = nullptr;
  // The button strip is found as the child widget that is not the content view. The loop keeps the
  // last match, so another child widget added to the window could be picked up here instead.
  for (QObject* child : window.children()) {
    auto* w = qobject_cast<QWidget*>(child);
    if (w && w != window.contentView()) buttons = w;
  }
  ASSERT_TRUE(buttons);
  EXPECT_TRUE(buttons->isVisible());
  EXPECT_EQ(buttons->width(), 12);  // the close button only
  send(buttons, QEvent::MouseButtonPress, {6, 6}, Qt::LeftButton);
  send(buttons, QEvent::MouseButtonRelease, {6, 6}, Qt::NoButton);
  EXPECT_TRUE(closed);
}

TEST_F(ControlsAndWindowTest, WindowsWithoutTheResizableStyleKeepTheirSizeAndLevelsStayOnTop) {
  Window window(Rect::make(0, 0, 300, 200));
  window.setContentMinSize({128, 64});
  window.setMinSize({128, 64});
  // While the window is resizable its minimum is the one asked for. Without that style both limits
  // are pinned to the current size, so the user cannot resize it.
  EXPECT_EQ(window.minimumSize(), QSize(128, 64));
  window.setStyleMask(window.styleMask() & ~Window::Resizable);
  EXPECT_EQ(window.minimumSize(), QSize(300, 200));
  EXPECT_EQ(window.maximumSize(), QSize(300, 200));
  // Qt keeps a widget's size within its minimum and maximum, so both limits must move along with
  // the new size. Left at 300 x 200 they would hold the window there.
  window.setContentSize({400, 540});  // the program still can
  EXPECT_EQ(window.size(), QSize(400, 540));
  EXPECT_EQ(window.maximumSize(), QSize(400, 540));

  for (auto level : {Window::Level::Floating, Window::Level::Maximum}) {
    window.setLevel(level);
    EXPECT_TRUE(window.windowFlags() & Qt::WindowStaysOnTopHint);
  }
  // Both raised levels map to the same Qt hint, so going back to Normal has to clear it again.
  window.setLevel(Window::Level::Normal);
  EXPECT_FALSE(window.windowFlags() & Qt::WindowStaysOnTopHint);
}

TEST_F(ControlsAndWindowTest, AppearanceCallsComeOnlyWhenTheWindowComesOnScreen) {
  struct Counting : ViewController {
    int willAppear = 0, didAppear = 0, didDisappear = 0;
    void viewWillAppear() override { ++willAppear; }
    void viewDidAppear() override { ++didAppear; }
    void viewDidDisappear() override { ++didDisappear; }
  };
  Window window;
  auto owned = std::make_unique<Counting>();
  // The window owns the controller after the move. This plain pointer stays usable because the
  // window lives to the end of the test and closing it does not destroy the controller, as the
  // reopening below shows.
  Counting* c = owned.get();
  window.setContentViewController(std::move(owned));
  window.makeKeyAndOrderFront();
  // Ordering a visible window to the front again is no new appearance, and the second close()
  // below is no second disappearance. The counts follow changes of visibility, not calls.
  window.makeKeyAndOrderFront();
  EXPECT_EQ(c->willAppear, 1);
  EXPECT_EQ(c->didAppear, 1);
  window.close();
  window.close();
  EXPECT_EQ(c->didDisappear, 1);
  window.makeKeyAndOrderFront();
  EXPECT_EQ(c->didAppear, 2);
}

TEST_F(ControlsAndWindowTest, AWindowMovableByItsBackgroundFollowsADragOnAViewButNotOnAControl) {
  Window window(Rect::make(100, 100, 200, 100), Window::Titled | Window::Closable | Window::FullSizeContentView);
  window.setTitlebarAppearsTransparent(true);
  auto* button = new Button(Rect::make(150, 60, 40, 30), "x");
  window.contentView()->addSubview(button);
  window.makeKeyAndOrderFront();
  // Read after the window is shown, because coming on screen may shift it to fit the usable area.
  // The moves below are measured from here.
  QPoint start = window.pos();

  // Not movable: a press below the title bar area does nothing...
  send(window.contentView(), QEvent::MouseButtonPress, {50, 50}, Qt::LeftButton);
  EXPECT_FALSE(window.isDragging());
  send(window.contentView(), QEvent::MouseButtonRelease, {50, 50}, Qt::NoButton);
  // ... but the title bar area drags.
  send(window.contentView(), QEvent::MouseButtonPress, {50, 10}, Qt::LeftButton);
  EXPECT_TRUE(window.isDragging());
  send(window.contentView(), QEvent::MouseButtonRelease, {50, 10}, Qt::NoButton);

  window.setMovableByWindowBackground(true);
  send(window.contentView(), QEvent::MouseButtonPress, {50, 50}, Qt::LeftButton);
  // True from the press on, before any movement: it says that a press which may become a drag is
  // held, not that the window has moved.
  ASSERT_TRUE(window.isDragging());
  send(window.contentView(), QEvent::MouseMove, {80, 90}, Qt::LeftButton);
  send(window.contentView(), QEvent::MouseButtonRelease, {80, 90}, Qt::NoButton);
  EXPECT_FALSE(window.isDragging());
  // The pointer went from (50, 50) to (80, 90), so the window moves by (30, 40). The release is
  // sent to the already moved window, so its global point lies another (30, 40) further on; it
  // must not move the window again.
  EXPECT_EQ(window.pos(), start + QPoint(30, 40));

  // A control keeps its clicks.
  send(button, QEvent::MouseButtonPress, {5, 5}, Qt::LeftButton);
  // Dragging by the background is still switched on and the button lies below the title bar area,
  // so it is the control alone that keeps this press from starting a drag.
  EXPECT_FALSE(window.isDragging());
  send(button, QEvent::MouseButtonRelease, {5, 5}, Qt::NoButton);
}

// A click on the background, and a press whose pointer stays within the
// drag distance, leave the window where it is, also after the next click
// elsewhere; past the drag distance the window follows the pointer from
// where it was pressed.
TEST_F(ControlsAndWindowTest, AClickOnTheBackgroundNeverMovesTheWindowOnlyADragPastTheDragDistanceDoes) {
  Window window(Rect::make(100, 100, 200, 100), Window::Titled | Window::FullSizeContentView);
  window.setTitlebarAppearsTransparent(true);
  window.setMovableByWindowBackground(true);
  window.makeKeyAndOrderFront();
  const QPoint start = window.pos();
  const double distance = QGuiApplication::styleHints()->startDragDistance();
  // The steps below use 2 and the distance less 2. With a smaller setting the short moves would no
  // longer stay between zero and the limit.
  ASSERT_GT(distance, 2);

  send(window.contentView(), QEvent::MouseButtonPress, {50, 50}, Qt::LeftButton);
  send(window.contentView(), QEvent::MouseButtonRelease, {50, 50}, Qt::NoButton);
  EXPECT_FALSE(window.isDragging());
  // No button is held here. If the release had left the press remembered, this move would drag the
  // window 110 to the left.
  send(window.contentView(), QEvent::MouseMove, {-60, 50}, Qt::NoButton);
  EXPECT_EQ(window.pos(), start) << "a click moved the window";

  send(window.contentView(), QEvent::MouseButtonPress, {50, 50}, Qt::LeftButton);
  // Stays under the limit whether the way is measured straight or as the sum of both axes: for a
  // distance of 10 it is 8 across and 1 down, 9 in sum.
  send(window.contentView(), QEvent::MouseMove, {50 + distance - 2, 51}, Qt::LeftButton);
  send(window.contentView(), QEvent::MouseButtonRelease, {50 + distance - 2, 51}, Qt::NoButton);
  EXPECT_EQ(window.pos(), start) << "a press that stayed within the drag distance moved the window";

  send(window.contentView(), QEvent::MouseButtonPress, {50, 50}, Qt::LeftButton);
  send(window.contentView(), QEvent::MouseMove, {52, 50}, Qt::LeftButton);
  EXPECT_EQ(window.pos(), start);
  // The window has not moved yet, so this local point still counts from the start. The whole way
  // from the press is made up for: with a distance of 10 the window moves 30, not the 28 since the
  // last event.
  send(window.contentView(), QEvent::MouseMove, {50 + 3 * distance, 50}, Qt::LeftButton);
  EXPECT_EQ(window.pos(), start + QPoint(int(3 * distance), 0)) << "the drag lost the way from the press";
  send(window.contentView(), QEvent::MouseButtonRelease, {50, 50}, Qt::NoButton);
  EXPECT_FALSE(window.isDragging());
}

// Whatever frame a window asks for, it lies wholly on one screen's usable
// area: the one that shows most of it, or the first (the primary screen's)
// when none shows any.
TEST_F(ControlsAndWindowTest, AFrameIsPlacedWhollyOnTheScreenThatShowsMostOfIt) {
  // The first area starts at y = 24, below a panel, and the second joins it on the right with
  // another height, so a result shows which screen was chosen.
  const std::vector<Rect> screens = {Rect::make(0, 24, 1280, 776), Rect::make(1280, 0, 1024, 768)};
  const double nan = std::nan(""), inf = INFINITY;
  // For "mostly on the second" the wanted frame covers 80 x 100 = 8000 of the first area and 320 x
  // 68 = 21760 of the second. It goes to the second, with x raised to 1280 and y lowered to 768 -
  // 300 = 468. A frame too large to fit starts at the area's top left corner; it is cut to the
  // area if it may shrink, else it runs past the far edges. Huge finite positions end at the
  // nearest edge, NaN and infinity at the left or top one.
  struct Case {
    const char* what;
    Rect wanted;
    bool mayShrink;
    Rect placed;
  } cases[] = {
      {"inside the first", Rect::make(100, 100, 400, 300), false, Rect::make(100, 100, 400, 300)},
      {"inside the second", Rect::make(1400, 100, 400, 300), false, Rect::make(1400, 100, 400, 300)},
      {"under the first's panel", Rect::make(100, 0, 400, 300), false, Rect::make(100, 24, 400, 300)},
      {"mostly on the second", Rect::make(1200, 700, 400, 300), false, Rect::make(1280, 468, 400, 300)},
      {"below the bottom", Rect::make(92, 490, 400, 400), false, Rect::make(92, 400, 400, 400)},
      {"on a screen that is gone", Rect::make(5000, 3000, 400, 300), false, Rect::make(880, 500, 400, 300)},
      {"left of every screen", Rect::make(-900, 200, 400, 300), false, Rect::make(0, 200, 400, 300)},
      {"larger, resizable", Rect::make(-10, 10, 2000, 900), true, Rect::make(0, 24, 1280, 776)},
      {"larger, fixed size", Rect::make(-10, 10, 2000, 900), false, Rect::make(0, 24, 2000, 900)},
      {"far away", Rect::make(1e300, -1e300, 400, 300), false, Rect::make(880, 24, 400, 300)},
      {"not a number", Rect::make(nan, inf, 400, 300), false, Rect::make(0, 24, 400, 300)},
  };
  for (const auto& c : cases) {
    const Rect placed = frameOnScreens(c.wanted, screens, c.mayShrink);
    EXPECT_EQ(placed, c.placed) << c.what << ": " << placed.minX() << " " << placed.minY() << " " << placed.width()
                                << "x" << placed.height();
  }
  // With no screen to fit into, the frame comes back unchanged, even though it may shrink.
  EXPECT_EQ(frameOnScreens(Rect::make(-5, -5, 10, 10), {}, true), Rect::make(-5, -5, 10, 10)) << "no screen";
}

TEST_F(ControlsAndWindowTest, AWindowComesOnScreenWhollyOnTheScreenWhereverItWasPut) {
  const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
  Window low(Rect::make(area.right() - 50, area.bottom() - 20, 300, 200), Window::Titled | Window::Closable);
  low.makeKeyAndOrderFront();
  EXPECT_TRUE(area.contains(low.frameGeometry()))
      << low.frameGeometry().x() << "," << low.frameGeometry().y() << " " << low.frameGeometry().width() << "x"
      << low.frameGeometry().height() << " in " << area.width() << "x" << area.height();
  Window centred(Rect::make(0, 0, 300, 200), Window::Titled | Window::Closable);
  centred.center();
  EXPECT_TRUE(area.contains(centred.frameGeometry()));
  // Window and screen centres are whole numbers, so halving odd sizes may put them a little apart.
  EXPECT_NEAR(centred.frameGeometry().center().x(), area.center().x(), 2);
}

TEST_F(ControlsAndWindowTest, TheFrameIsSavedUnderItsAutosaveNameAndRestoredOnAScreen) {
  testing_support::TempFolder folder;
  // Declared before the windows, so it is destroyed after them. A window still writes its pending
  // frame while closing, and that has to land in the temporary folder.
  ScopedDefaultsRoot root(folder.path());
  auto defaults = UserDefaults::standard();
  {
    Window window(Rect::make(10, 10, 200, 100), Window::Titled | Window::FullSizeContentView);
    window.setTitlebarAppearsTransparent(true);
    EXPECT_FALSE(window.setFrameAutosaveName(""));
    EXPECT_TRUE(window.setFrameAutosaveName("OSTOverlayPosition"));
    EXPECT_EQ(window.pos(), QPoint(10, 10));  // nothing saved yet
    window.makeKeyAndOrderFront();
    window.move(120, 130);
    // Saved a moment after the move.
    EXPECT_TRUE(pumpUntil([&] {
      return defaults->stringValue("NSWindow Frame OSTOverlayPosition") == "120 130 200 100";
    })) << defaults->stringValue("NSWindow Frame OSTOverlayPosition").value_or("nothing");
    // No events are handled between this move and the end of the block, so the delayed save cannot
    // run; the new position is written by the window's closing.
    window.move(140, 150);
  }  // closing writes what is pending
  EXPECT_EQ(defaults->stringValue("NSWindow Frame OSTOverlayPosition"), "140 150 200 100");

  Window again(Rect::make(0, 0, 200, 100), Window::Titled | Window::FullSizeContentView);
  again.setTitlebarAppearsTransparent(true);
  // Setting the name is what reads the saved frame back; the window need not be shown for it.
  again.setFrameAutosaveName("OSTOverlayPosition");
  EXPECT_EQ(again.pos(), QPoint(140, 150));

  // A frame beyond every screen is brought back onto one; garbage is ignored.
  testing_support::LogCapture log;
  defaults->set("NSWindow Frame Far", "100000 -5000 200 100");
  Window far(Rect::make(0, 0, 200, 100), Window::Titled);
  far.setFrameAutosaveName("Far");
  QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
  EXPECT_TRUE(screen.contains(far.frameGeometry().topLeft()));
  // One bad number discards the whole frame: the window stays at (5, 6) and does not take the
  // readable 1 and 2.
  defaults->set("NSWindow Frame Bad", "1 2 nan 4");
  Window bad(Rect::make(5, 6, 200, 100), Window::Titled);
  bad.setFrameAutosaveName("Bad");
  EXPECT_EQ(bad.pos(), QPoint(5, 6));
  EXPECT_TRUE(log.contains("ignoring the saved frame"));
}

TEST_F(ControlsAndWindowTest, AnyRestoredFrameFitsOntoTheScreenAndAFixedSizeStays) {
  testing_support::TempFolder folder;
  ScopedDefaultsRoot root(folder.path());
  auto defaults = UserDefaults::standard();
  const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
  // The positions include the limits of int, where adding the width would overflow, and 1e300,
  // which no int can hold. They must be brought into range before they become window coordinates.
  struct Case {
    const char* saved;
    bool resizable;
  } cases[] = {
      {"10 10 99999 99999", true},
      {"10 10 60000 60000", false},
      {"2147483647 2147483647 200 100", true},
      {"2147483647 2147483647 200 100", false},
      {"-2147483648 -2147483648 200 100", false},
      {"1e300 -1e300 50000 300", true},
      {"-30 40 99999 50", true},
      {"700 500 200 100", false},
  };
  int n = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.saved) + (c.resizable ? ", resizable" : ", fixed size"));
    // A name for each case keeps a window from restoring a frame that an earlier one saved when it
    // closed.
    const std::string name = "Case" + std::to_string(n++);
    defaults->set("NSWindow Frame " + name, c.saved);
    unsigned style = Window::Titled | Window::FullSizeContentView | (c.resizable ? unsigned{Window::Resizable} : 0u);
    Window window(Rect::make(0, 0, 200, 100), style);
    // Without the system's frame frameGeometry() is the window's own size, so the checks below can
    // compare it with 200 x 100 directly.
    window.setTitlebarAppearsTransparent(true);
    window.setFrameAutosaveName(name);
    const QRect frame = window.frameGeometry();
    EXPECT_TRUE(area.contains(frame)) << frame.x() << " " << frame.y() << " " << frame.width() << "x" << frame.height();
    // A fixed size window takes just the position from the saved frame: 60000 x 60000 still leaves
    // it at 200 x 100.
    if (!c.resizable) {
      EXPECT_EQ(frame.size(), QSize(200, 100));
    }
  }
  // A resizable window takes the saved size where it fits.
  defaults->set("NSWindow Frame Fits", "20 30 250 120");
  Window fits(Rect::make(0, 0, 200, 100), Window::Titled | Window::FullSizeContentView | Window::Resizable);
  fits.setTitlebarAppearsTransparent(true);
  fits.setFrameAutosaveName("Fits");
  EXPECT_EQ(fits.frameGeometry(), QRect(20, 30, 250, 120));
}
