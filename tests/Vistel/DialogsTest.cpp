// The gradient view, the gradient dialog and the About page, on the
// offscreen platform.

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QGuiApplication>
#include <QScreen>

#include "Baselith/Foundation/BundleInfo.h"
#include "Vistel/Dialogs/About.h"
#include "Vistel/Dialogs/GradientDialog.h"
#include "Vistel/Views/GradientView.h"
#include "tests/support/RecordingLauncher.h"
#include "tests/support/ui/FakeTextMeasurer.h"
#include "tests/support/ui/QtTestApp.h"

using namespace platform;
using Vistel::About;
using Vistel::ColorTheme;
using Vistel::GradientDialog;
using Vistel::GradientDialogViewController;
using Vistel::GradientView;

namespace {

// Counts the appearance callbacks, so a test can tell a callback that came once from one that was
// missing or repeated.
struct Page : ViewController {
  int willAppear = 0, didAppear = 0, willDisappear = 0, didDisappear = 0;
  void viewWillAppear() override { ++willAppear; }
  void viewDidAppear() override { ++didAppear; }
  void viewWillDisappear() override { ++willDisappear; }
  void viewDidDisappear() override { ++didDisappear; }
};

// The dialog is one shared object, so a window left open would turn the next test's show into a
// mere raise. The fixture therefore closes it after every test.
class DialogsTest : public testing::Test {
 protected:
  void SetUp() override {
    testing_support::qtApplication();
    testing_support::ScopedAppearance("Light");
  }
  void TearDown() override {
    if (auto* w = GradientDialog::shared().window()) w->close();
    // Widgets marked for later deletion wait for an event loop, which the tests do not run.
    // Delivering these events by hand destroys the closed window now.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
  // Needs an open window. The controller belongs to that window, so fetch it again after closing
  // and reopening rather than keeping the reference.
  static GradientDialogViewController& dialogController() {
    auto* c = dynamic_cast<GradientDialogViewController*>(GradientDialog::shared().window()->contentViewController());
    EXPECT_TRUE(c);
    return *c;
  }
  testing_support::ScopedFakeTextMeasurer measurer_;
};

QColor pixel(const QImage& image, int x, int y) { return image.pixelColor(x, y); }

// Allows 6 on each channel for rounding in the gradient. Alpha is not compared.
void expectNear(QColor c, int r, int g, int b) {
  EXPECT_NEAR(c.red(), r, 6);
  EXPECT_NEAR(c.green(), g, 6);
  EXPECT_NEAR(c.blue(), b, 6);
}

}  // namespace

TEST_F(DialogsTest, AGradientViewStartsOrangeToYellowAndTakesItsThemesColours) {
  // An odd width gives the gradient an exact middle column, 50, between the first column and the
  // last, 100.
  GradientView view(Rect::make(0, 0, 101, 20));
  EXPECT_EQ(view.colors(), Vistel::Gradients::orangeYellow().mColors);
  EXPECT_EQ(view.cornerRadius(), 8);
  EXPECT_TRUE(view.layer()->masksToBounds());
  view.setColorTheme(ColorTheme::custom);
  EXPECT_EQ(view.colors(), Vistel::Gradients::cardDefault().mColors);

  view.setCornerRadius(0);
  EXPECT_EQ(view.layer()->cornerRadius(), 0);
  view.setColorTheme(ColorTheme::cardFull);
  QImage image = view.renderToImage(1);
  // The left end, the middle and the right end of the gradient, in the order of the theme's
  // colours.
  expectNear(pixel(image, 0, 10), 110, 55, 110);
  expectNear(pixel(image, 50, 10), 203, 74, 125);
  expectNear(pixel(image, 100, 10), 253, 158, 129);

  // Rounded corners are cut off by the layer.
  view.setCornerRadius(8);
  image = view.renderToImage(1);
  // The corner pixel lies outside the arc but may keep a trace from smoothing, so a low alpha is
  // accepted instead of exactly 0.
  EXPECT_LT(pixel(image, 0, 0).alpha(), 40);
  EXPECT_EQ(pixel(image, 50, 10).alpha(), 255);

  // Fewer than two colours draw nothing; the points do not turn it.
  view.setColors({Color::rgba(1, 0, 0)});
  // A single colour is not doubled here, unlike in the graphs' gradient layer: the view stays
  // transparent.
  EXPECT_EQ(pixel(view.renderToImage(1), 50, 10).alpha(), 0);
  view.setColors({Color::rgba(1, 0, 0), Color::rgba(0, 0, 1)});
  // These points describe a gradient from one horizontal edge to the other. Red at the left and
  // blue at the right below show that drawing still goes across.
  view.setStartPoint({0.5, 0});
  view.setEndPoint({0.5, 1});
  image = view.renderToImage(1);
  EXPECT_GT(pixel(image, 5, 10).red(), 200);
  EXPECT_GT(pixel(image, 96, 10).blue(), 200);
}

TEST_F(DialogsTest, TheFirstStartCallGivesAFixedFloatingCentredWindowWithItsContentSize) {
  auto page = std::make_shared<Page>();
  // After the three texts and the page, the first flag makes the window resizable, the second
  // hides the close button, and the size is that of the content.
  GradientDialog::shared().show("Welcome", "Ostravo lives in the menu bar", "1,N_S_UL,N_S_DL", page, false, false,
                                Size{400, 540});
  Window* w = GradientDialog::shared().window();
  ASSERT_TRUE(w);
  EXPECT_TRUE(w->isVisible());
  EXPECT_EQ(w->contentRect().size, (Size{400, 540}));
  EXPECT_EQ(w->contentMinSize(), (Size{400, 540}));
  EXPECT_EQ(w->minSize(), (Size{400, 540}));
  EXPECT_FALSE(w->styleMask() & Window::Resizable);
  // The maximum equals the minimum, so the window cannot be resized by either limit.
  EXPECT_EQ(w->maximumSize(), QSize(400, 540));
  EXPECT_EQ(w->level(), Window::Level::Floating);
  EXPECT_TRUE(w->isMovableByWindowBackground());
  QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
  // Two pixels of slack cover the rounding when an odd remainder is halved.
  EXPECT_NEAR(w->frameGeometry().center().x(), screen.center().x(), 2);
  // The chrome: no title, the content under a transparent title bar, only the close button.
  EXPECT_TRUE(w->drawsOwnTitlebar());
  EXPECT_EQ(w->windowTitle(), "");
  EXPECT_FALSE(w->isStandardButtonHidden(Window::ButtonKind::Close));
  EXPECT_TRUE(w->isStandardButtonHidden(Window::ButtonKind::Miniaturize));
  EXPECT_TRUE(w->isStandardButtonHidden(Window::ButtonKind::Zoom));

  auto& c = dialogController();
  EXPECT_EQ(c.titleLabel->stringValue(), "Welcome");
  EXPECT_EQ(c.subtitleLabel->stringValue(), "Ostravo lives in the menu bar");
  EXPECT_EQ(c.focusLabel->stringValue(), "1,N_S_UL,N_S_DL");
  ASSERT_TRUE(c.blackContainer);
  ASSERT_TRUE(c.closeButton);
  EXPECT_EQ(c.gradientView->colors(), Vistel::Gradients::cardDefault().mColors);
  // The dialog sets its band square, since a gradient view on its own starts with a radius of 8.
  EXPECT_EQ(c.gradientView->cornerRadius(), 0);
  // The page fills the content container, and heard that it appeared.
  w->layoutIfNeeded();
  EXPECT_EQ(page->view()->superview(), c.contentContainer.data());
  EXPECT_EQ(page->view()->frame(), c.contentContainer->bounds());
  EXPECT_GT(c.contentContainer->frame().height(), 300);
  EXPECT_EQ(page->willAppear, 1);
  EXPECT_EQ(page->didAppear, 1);
}

// An empty text counts as no focus text: neither the dark inset nor its label is created, and the
// header moves to the centre of its container.
TEST_F(DialogsTest, AnEmptyFocusTextRemovesTheInsetAndCentresTheHeader) {
  GradientDialog::shared().show("Title", "Subtitle", std::string(), std::make_shared<Page>(), true, false,
                                std::nullopt);
  auto& c = dialogController();
  EXPECT_FALSE(c.blackContainer);
  EXPECT_FALSE(c.focusLabel);
  EXPECT_EQ(c.bottomConstraint->constant, 0);
  EXPECT_EQ(c.heightConstraint->constant, 80);
  // The edge constraints have to be off, because together with the centring they would pin the
  // band in two ways at once.
  EXPECT_FALSE(c.top->active || c.left->active || c.right->active);
  GradientDialog::shared().window()->layoutIfNeeded();
  Rect band = c.gradientView->frame();
  EXPECT_NEAR(band.midY(), c.container->bounds().midY(), 0.5);
  EXPECT_NEAR(band.midX(), c.container->bounds().midX(), 0.5);
  EXPECT_TRUE(GradientDialog::shared().window()->styleMask() & Window::Resizable);
}

TEST_F(DialogsTest, HidingTheCloseButtonRemovesItOnlyFromThatDialog) {
  GradientDialog::shared().show("T", "S", std::nullopt, std::make_shared<Page>(), false, true, std::nullopt);
  EXPECT_FALSE(dialogController().closeButton);
  // The header height depends on the options. It is 8 here, with no focus text and no close
  // button; 80 when the focus text is empty but the button stays; and 60 when both are present.
  EXPECT_EQ(dialogController().heightConstraint->constant, 8);
  GradientDialog::shared().window()->close();
  // The old window has to be gone before the next show, so that a fresh one is built with its own
  // options.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

  GradientDialog::shared().show("T", "S", "F", std::make_shared<Page>(), false, false, std::nullopt);
  ASSERT_TRUE(dialogController().closeButton);
  EXPECT_EQ(dialogController().heightConstraint->constant, 60);
  // Its click closes the dialog.
  dialogController().closeButton->performClick();
  // The dialog forgets its window during the click itself; no deferred events have been delivered
  // yet.
  EXPECT_FALSE(GradientDialog::shared().window());
}

TEST_F(DialogsTest, ASecondShowOnlyRaisesTheWindowAndClosingLetsEverythingGo) {
  auto first = std::make_shared<Page>();
  GradientDialog::shared().show("First", "S", "F", first, false, false, std::nullopt);
  Window* w = GradientDialog::shared().window();
  auto second = std::make_shared<Page>();
  // Lowered on purpose: finding the window floating again proves that the second show acted on it.
  w->setLevel(Window::Level::Normal);
  GradientDialog::shared().show("Second", "S2", "F2", second, false, false, Size{500, 500});
  EXPECT_EQ(GradientDialog::shared().window(), w);
  EXPECT_EQ(w->level(), Window::Level::Floating);
  EXPECT_EQ(dialogController().titleLabel->stringValue(), "First");
  EXPECT_NE(w->contentRect().size, (Size{500, 500}));
  EXPECT_EQ(first->view()->superview(), dialogController().contentContainer.data());
  EXPECT_FALSE(second->isViewLoaded());
  // The second controller replaces the first as the one the dialog holds, although the window goes
  // on showing the first page and the second never loads its view.
  EXPECT_EQ(GradientDialog::shared().viewController(), second);

  std::weak_ptr<Page> secondGone = second;
  // Drops the test's own reference, so that the dialog holds the last one and the weak pointer can
  // show when it lets go.
  second.reset();
  w->close();
  EXPECT_FALSE(GradientDialog::shared().window());
  EXPECT_FALSE(GradientDialog::shared().viewController());
  EXPECT_TRUE(secondGone.expired());
  // The page shown heard once that it went away, and its view goes with the window.
  EXPECT_EQ(first->willDisappear, 1);
  EXPECT_EQ(first->didDisappear, 1);
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  // The test still owns the first page, so the controller survives; only its view is destroyed,
  // and not before the deferred deletions have run.
  EXPECT_FALSE(first->isViewLoaded());

  // A new show builds a fresh window.
  GradientDialog::shared().show("Third", "S", "F", std::make_shared<Page>(), false, false, std::nullopt);
  ASSERT_TRUE(GradientDialog::shared().window());
  EXPECT_EQ(dialogController().titleLabel->stringValue(), "Third");
}

// All three entries must be present and be text. With one missing, with one of another type or
// with no dictionary at all, no window opens.
TEST_F(DialogsTest, AboutShowsNameVersionCopyrightAndPrivacyOrNothingWhenAnEntryIsMissing) {
  Baselith::InfoDictionary info = {{"CFBundleName", std::string("Ostravo")},
                                   {"CFBundleShortVersionString", std::string("1.4.2")}};
  About::show(info, "We collect nothing.");
  EXPECT_FALSE(GradientDialog::shared().window());
  info["NSHumanReadableCopyright"] = 2024;  // not text
  About::show(info, "We collect nothing.");
  EXPECT_FALSE(GradientDialog::shared().window());
  About::show(std::nullopt, "We collect nothing.");
  EXPECT_FALSE(GradientDialog::shared().window());

  info["NSHumanReadableCopyright"] = std::string("Copyright © Kelvane");
  About::show(info, "We collect nothing.");
  Window* w = GradientDialog::shared().window();
  ASSERT_TRUE(w);
  auto& c = dialogController();
  EXPECT_EQ(c.titleLabel->stringValue(), "About");
  EXPECT_EQ(c.subtitleLabel->stringValue(), "Ostravo");
  // The version goes into the slot for the focus text, so an empty version collapses the header.
  EXPECT_EQ(c.focusLabel->stringValue(), "1.4.2");
  EXPECT_TRUE(c.closeButton);
  EXPECT_FALSE(w->styleMask() & Window::Resizable);
  auto about = std::dynamic_pointer_cast<Vistel::AboutViewController>(GradientDialog::shared().viewController());
  ASSERT_TRUE(about);
  EXPECT_EQ(about->lblCopyright->stringValue(), "Copyright © Kelvane");
  EXPECT_EQ(about->lblPrivacy->stringValue(), "We collect nothing.");

  // The home page opens in the browser.
  testing_support::RecordingLauncher launcher;
  about->homepageClicked();
  ASSERT_EQ(launcher.launches.size(), 1u);
  EXPECT_EQ(launcher.launches[0].arguments, std::vector<std::string>{"https://ostravo.example/"});

  // The program's own dictionary has all three.
  About::show(Baselith::mainBundleInfo(), "x");
  // The dialog is still open from the call above, so this one keeps the same window.
  EXPECT_EQ(GradientDialog::shared().window(), w);
}

TEST_F(DialogsTest, AnEmptyVersionGivesTheCollapsedHeaderAndAnOpenDialogOnlyComesToTheFront) {
  auto page = std::make_shared<Page>();
  GradientDialog::shared().show("Welcome", "S", "F", page, false, false, Size{400, 540});
  // The dialog is already open, so the title and the page stay as they were and the About content
  // is not shown.
  About::show(Baselith::InfoDictionary{{"CFBundleName", std::string("Ostravo")},
                                       {"CFBundleShortVersionString", std::string()},
                                       {"NSHumanReadableCopyright", std::string("c")}},
              "p");
  EXPECT_EQ(dialogController().titleLabel->stringValue(), "Welcome");
  EXPECT_EQ(page->view()->superview(), dialogController().contentContainer.data());
  // Closed and flushed so that the same call can now build a window of its own.
  GradientDialog::shared().window()->close();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

  About::show(Baselith::InfoDictionary{{"CFBundleName", std::string("Ostravo")},
                                       {"CFBundleShortVersionString", std::string()},
                                       {"NSHumanReadableCopyright", std::string("c")}},
              "p");
  // An empty version is still text, so it counts as present and the page opens, unlike with a
  // missing entry.
  ASSERT_TRUE(GradientDialog::shared().window());
  EXPECT_FALSE(dialogController().blackContainer);
}
