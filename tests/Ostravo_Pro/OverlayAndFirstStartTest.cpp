// The overlay window and the first-start dialog on the application's core
// with scripted interfaces and virtual time (see AppFixture.h).

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QGuiApplication>
#include <QScreen>

#include "Hostara/Text/TextUtilities.h"
#include "Ostravo_Pro/Core/Identifiers.h"
#include "Ostravo_Pro/Windows/FirstStartViewController.h"
#include "Ostravo_Pro/Windows/OverlayViewController.h"
#include "Vistel/Dialogs/GradientDialog.h"
#include "Vistel/Look/Constants.h"
#include "tests/Ostravo_Pro/AppFixture.h"
#include "tests/support/Eventually.h"
#include "tests/support/ui/QtTestApp.h"

using namespace Ostravo;

namespace {

// The real controller as a data source, counting the observers it is asked
// to add and remove.
class CountingSource final : public IDataSource {
 public:
  explicit CountingSource(std::shared_ptr<Controller> c) : c_(std::move(c)) {}
  const Baselith::IDataStore& store() const override { return c_->store(); }
  Sondex::NetworkAdapterRef adapter() const override { return c_->adapter(); }
  // The count goes up on each call, before the controller sees the observer, so it shows how often
  // the page asks and not how many observers the controller ends up with.
  void addObserver(Baselith::Observer* o) override {
    ++added;
    c_->addObserver(o);
  }
  void removeObserver(Baselith::Observer* o) override {
    ++removed;
    c_->removeObserver(o);
  }
  int added = 0, removed = 0;

 private:
  // Shared, so the controller lives at least as long as a page that holds this source.
  std::shared_ptr<Controller> c_;
};

// Fixture for tests that open real windows on the controller of AppFixture. It holds at most one
// overlay, made on demand by overlay(), and clears away in TearDown whatever a test left open, so
// that the next test starts without windows.
class WindowsTest : public testing_support::AppFixture {
 protected:
  // Qt widgets cannot be made before the application object exists, so it is asked for ahead of
  // every test body.
  void SetUp() override { testing_support::qtApplication(); }
  void TearDown() override {
    // The overlay goes first, then the first-start dialog, which hangs on a shared object and
    // would otherwise stay open into the next test. No event loop runs here, so widgets marked for
    // later deletion go only when their DeferredDelete events are sent by hand; a null receiver
    // means those of all objects.
    overlay_.reset();
    if (auto* w = Vistel::GradientDialog::shared().window()) w->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
  // The result of controller() is dropped: the call is there so that controller_ is set before the
  // pointer is handed out.
  std::shared_ptr<Controller> shared() {
    controller();
    return controller_;
  }
  // The first call makes the window; later calls bring the same one forward again. The reference
  // holds until TearDown resets overlay_.
  OverlayViewController& overlay() {
    if (!overlay_) overlay_ = std::make_unique<OverlayWindow>();
    overlay_->bringToFront(shared());
    return *overlay_->viewController();
  }
  // Runs what the tick handed to the main run loop.
  void settle() { time_.advance(0.01); }
  // Handles events until the condition holds (at most 10 s); whether it holds.
  static bool pumpUntil(const std::function<bool()>& condition) {
    // Each round lets Qt handle events for about 10 ms, then tries the condition again. Tests need
    // this for work that Qt itself delivers and that advancing time_ does not.
    return testing_support::eventually(condition, std::chrono::seconds(10),
                                       [] { QCoreApplication::processEvents(QEventLoop::AllEvents, 10); });
  }

  // Null until overlay() is called; tests that make their own OverlayWindow leave it null.
  std::unique_ptr<OverlayWindow> overlay_;
};

// Null when the shared dialog has no page or shows one of another type, so callers assert on the
// result before they use it.
FirstStartViewController* firstStartPage() {
  return dynamic_cast<FirstStartViewController*>(Vistel::GradientDialog::shared().viewController().get());
}

}  // namespace

TEST_F(WindowsTest, TheOverlayShowsTheInterfaceItsRatesAndThePublicAddressAfterEachTick) {
  auto& page = overlay();
  // Until the next tick the scene's own texts show.
  EXPECT_EQ(page.download->stringValue(), "-");
  EXPECT_EQ(page.adapterName->stringValue(), "Unknown");

  // The second number is the download and the third the upload, in bytes per second: 4096 / 1024
  // gives "4 KB/s" and 2048 / 1024 gives "2 KB/s". Different values show that the two labels are
  // not swapped.
  run(2, 4096, 2048);
  EXPECT_EQ(page.adapterName->stringValue(), "Ethernet");
  EXPECT_EQ(page.connectionType->image()->name(), "rectangle.connected.to.line.below");
  EXPECT_EQ(page.download->stringValue(), "4 KB/s");
  EXPECT_EQ(page.upload->stringValue(), "2 KB/s");
  EXPECT_EQ(page.uploadIcon->contentTintColor(), Colors::upload());
  EXPECT_EQ(page.downloadIcon->contentTintColor(), Colors::download());
  EXPECT_EQ(page.externalIp->stringValue(), "-");  // no address yet

  Settings::setExternalAddress("203.0.113.7", "DE");
  run(1, 4096, 2048);
  // The address gets to its label by way of the main run loop, while the rates can be read
  // straight after run. Without this step the label would still show its earlier text.
  settle();
  EXPECT_EQ(page.externalIp->stringValue(), Hostara::TextUtilities::flag("DE") + " 203.0.113.7");
  // A failed lookup stores "-" for both.
  Settings::setExternalAddress("-", "-");
  run(1, 4096, 2048);
  settle();
  EXPECT_EQ(page.externalIp->stringValue(), "-");

  // Bit mode: bits per second.
  Settings::bitMode.set(true);
  // The same 4096 bytes are 32768 bits, and 32768 / 1024 gives "32 Kb/s".
  run(1, 4096, 2048);
  EXPECT_EQ(page.download->stringValue(), "32 Kb/s");
}

TEST_F(WindowsTest, AnInterfaceOfAnyKindCarryingTheDefaultRouteIsNamed) {
  const std::pair<const char*, platform::kernel::InterfaceKind> kinds[] = {
      {"wg0", platform::kernel::InterfaceKind::Tunnel},
      {"ppp0", platform::kernel::InterfaceKind::PointToPoint},
      {"wwan0", platform::kernel::InterfaceKind::MobileBroadband},
  };
  auto& page = overlay();
  // All three interfaces are there before the first round, so only the default route changes from
  // one round to the next.
  for (const auto& [name, kind] : kinds) source_->add(name, kind);
  for (const auto& [name, expected] :
       {std::pair{"wg0", "VPN"}, std::pair{"ppp0", "PPP"}, std::pair{"wwan0", "Mobile Broadband"}}) {
    // Moving the route makes this interface the current one; the label must then name its kind and
    // not show "wg0" or the like.
    source_->route(name);
    run(2, 1024, 1024);
    EXPECT_EQ(page.adapterName->stringValue(), expected) << name;
  }
}

TEST_F(WindowsTest, AWifiInterfaceShowsTheWifiSymbolAndLosingTheInterfaceKeepsIt) {
  source_->add("wlan0", platform::kernel::InterfaceKind::Wireless);
  source_->route("wlan0");
  auto& page = overlay();
  run(2, 1024, 1024);
  EXPECT_EQ(page.adapterName->stringValue(), "Wi-Fi");
  EXPECT_EQ(page.connectionType->image()->name(), "wifi");

  // With no default route there is no current interface: the name and both rates fall back to
  // their placeholders within one tick, but the symbol stays as it last was.
  source_->route(std::nullopt);
  run(1, 1024, 1024);
  EXPECT_EQ(page.adapterName->stringValue(), "Unknown");
  EXPECT_EQ(page.download->stringValue(), "-");
  EXPECT_EQ(page.upload->stringValue(), "-");
  EXPECT_EQ(page.connectionType->image()->name(), "wifi");
}

TEST_F(WindowsTest, TheOverlayFloatsAboveEverythingMovesByItsBackgroundAndObservesOnlyWhileShown) {
  auto counting = std::make_shared<CountingSource>(shared());
  OverlayWindow window;
  window.bringToFront(shared());
  auto* page = window.viewController();
  ASSERT_TRUE(page);
  // The window starts on the plain controller and the counting source then takes its place, so
  // only what passes through it from here on is counted.
  page->setSource(counting);
  // The pointer is used again after close() below, so the test also relies on the window outliving
  // its closing.
  platform::Window* w = window.window();
  EXPECT_TRUE(w->isVisible());
  EXPECT_EQ(w->level(), platform::Window::Level::Maximum);
  EXPECT_TRUE(w->windowFlags() & Qt::WindowStaysOnTopHint);
  EXPECT_TRUE(w->drawsOwnTitlebar());
  EXPECT_EQ(w->windowTitle(), "");
  EXPECT_FALSE(w->styleMask() & platform::Window::Resizable);
  EXPECT_TRUE(w->isMovableByWindowBackground());
  EXPECT_TRUE(w->isStandardButtonHidden(platform::Window::ButtonKind::Zoom));
  EXPECT_TRUE(w->isStandardButtonHidden(platform::Window::ButtonKind::Miniaturize));
  EXPECT_FALSE(w->isStandardButtonHidden(platform::Window::ButtonKind::Close));
  EXPECT_EQ(w->minSize(), (platform::Size{128, 64}));
  EXPECT_EQ(w->frameAutosaveName(), "OSTOverlayPosition");

  // Asking again raises the same window and observes once.
  page->download->setStringValue("shown");
  window.bringToFront(shared());
  EXPECT_EQ(window.window(), w);
  EXPECT_EQ(window.viewController(), page);

  // Closed, it observes no more; reopened, it does again, at its saved place.
  w->move(333, 222);
  // The place is not written during move() itself, so events are handled until it appears. The
  // text reads x, y, width, height: 333 and 222 come from the move, 230 and 84 are the overlay's
  // own size.
  EXPECT_TRUE(pumpUntil([] {
    return platform::UserDefaults::standard()->stringValue("NSWindow Frame OSTOverlayPosition") == "333 222 230 84";
  })) << "the moved window's place was not saved";
  w->close();
  // One removal, although the window was brought forward twice.
  EXPECT_EQ(counting->removed, 1);
  // A marker: a page that still observed would overwrite it with "1 KB/s" during the next two
  // ticks.
  page->download->setStringValue("closed");
  run(2, 1024, 1024);
  EXPECT_EQ(page->download->stringValue(), "closed");
  page->setSource(counting);
  window.bringToFront(shared());
  run(1, 1024, 1024);
  EXPECT_EQ(page->download->stringValue(), "1 KB/s");
  EXPECT_EQ(w->pos(), QPoint(333, 222));
  EXPECT_EQ(platform::UserDefaults::standard()->stringValue("NSWindow Frame OSTOverlayPosition"), "333 222 230 84");
}

// Only the place in a saved frame may count. The samples have a size far beyond the screen, a
// position at the largest 32-bit integer, where adding the width would overflow, and an ordinary
// position with a huge size.
TEST_F(WindowsTest, ASavedFrameOfAnySizeLeavesTheOverlayItsOwnSizeOnTheScreen) {
  const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
  for (const char* saved : {"10 10 60000 60000", "2147483647 2147483647 230 84", "40 30 20000 99999"}) {
    SCOPED_TRACE(saved);
    // Written before the window is made, so that it is already there when the window looks for its
    // saved frame.
    platform::UserDefaults::standard()->set("NSWindow Frame OSTOverlayPosition", saved);
    OverlayWindow window;
    window.bringToFront(shared());
    ASSERT_TRUE(window.window());
    const QRect frame = window.window()->frameGeometry();
    EXPECT_EQ(frame.size(), QSize(230, 84));
    // The whole frame must lie in the usable area, not just its corner: an x of 2147483647 has to
    // be pulled back far enough for all 230 pixels of width to fit.
    EXPECT_TRUE(area.contains(frame)) << frame.x() << " " << frame.y();
  }
}

TEST_F(WindowsTest, TheFirstStartDialogShowsALivePreviewOfTheDefaultWidget) {
  // Refreshes every 2 s; the preview redraws every second all the same.
  Settings::interval.set(2.0);
  FirstStartDialog dialog;
  dialog.show(shared());
  platform::Window* w = Vistel::GradientDialog::shared().window();
  ASSERT_TRUE(w);
  EXPECT_EQ(w->contentRect().size, (platform::Size{400, 540}));
  EXPECT_FALSE(w->styleMask() & platform::Window::Resizable);
  auto* dialogPage = dynamic_cast<Vistel::GradientDialogViewController*>(w->contentViewController());
  ASSERT_TRUE(dialogPage);
  EXPECT_EQ(dialogPage->titleLabel->stringValue(), "Welcome to Ostravo");
  EXPECT_EQ(dialogPage->subtitleLabel->stringValue(), "Your network at a glance");
  EXPECT_EQ(dialogPage->focusLabel->stringValue(), "Live");
  EXPECT_TRUE(dialogPage->closeButton);

  FirstStartViewController* page = firstStartPage();
  ASSERT_TRUE(page);
  EXPECT_EQ(page->store(), storeOf(controller_));
  // The panel and the preview in it.
  ASSERT_TRUE(page->right);
  auto layer = page->right->layer();
  EXPECT_EQ(layer->cornerRadius(), 4);
  EXPECT_EQ(layer->borderWidth(), 2 * Vistel::Constants::onePixel());
  EXPECT_EQ(layer->borderColor(), platform::Color::system("separatorColor"));
  ASSERT_TRUE(page->doubleLineView);
  DoubleLineView& preview = *page->doubleLineView;
  EXPECT_EQ(preview.upperIdentifier(), "N_S_UL");
  EXPECT_EQ(preview.lowerIdentifier(), "N_S_DL");
  EXPECT_EQ(preview.delegate(), nullptr);
  // Frames are settled by layout, which is forced here because no event loop does it; the sizes
  // read below would otherwise not be final.
  page->right->layoutSubtreeIfNeeded();
  platform::Rect panel = page->right->bounds();
  // Together with the equal centres this means a margin of 8 on the left and right (16 / 2) and of
  // 1 at the top and bottom (2 / 2).
  EXPECT_EQ(preview.frame().width(), panel.width() - 16);
  EXPECT_EQ(preview.frame().height(), panel.height() - 2);
  EXPECT_EQ(preview.frame().midX(), panel.midX());
  EXPECT_EQ(preview.frame().midY(), panel.midY());
  ASSERT_TRUE(page->timer);
  EXPECT_EQ(page->timer->interval(), 1.0);

  // The preview follows the store once a second, whatever the refresh
  // interval (the application refreshes once at launch).
  controller_->container().refresh();
  auto& store = controller_->container().store();
  store.setStringWithRawValue("N_S_UL", "777 KB/s", platform::Number::fromUInt(777 * 1024));
  // Writing to the store alone does not redraw the preview; only its timer does, so the new text
  // shows after the next full second.
  EXPECT_NE(preview.upper().text->string(), "777 KB/s");
  time_.advance(1.0);
  EXPECT_EQ(preview.upper().text->string(), "777 KB/s");
  store.setStringWithRawValue("N_S_UL", "778 KB/s", platform::Number::fromUInt(778 * 1024));
  // Half a second after the last redraw the old text must still stand; the second half completes
  // the timer's interval and replaces it.
  time_.advance(0.5);
  EXPECT_EQ(preview.upper().text->string(), "777 KB/s");
  time_.advance(0.5);
  EXPECT_NE(preview.upper().text->string(), "777 KB/s");

  // Closed: the timer stops and nothing redraws the preview any more.
  auto timer = page->timer;
  // Both handles are taken before closing, since page must not be touched afterwards. A QPointer
  // turns null by itself when its widget is destroyed, which is how the deletion is seen.
  QPointer<DoubleLineView> gone = page->doubleLineView;
  w->close();
  EXPECT_FALSE(timer->isValid());
  EXPECT_FALSE(Vistel::GradientDialog::shared().window());
  // Closing only schedules the deletion of the widgets; sending the deferred events carries it
  // out, and only then can gone be null.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_FALSE(gone);
  time_.advance(3.0);  // no call into the page that is gone
}
