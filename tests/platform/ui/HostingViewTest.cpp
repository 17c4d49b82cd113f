// The hosting seam: a Qt widget inside a view fills it, follows its frame and
// its appearance, and is driven as a person drives it (pointer and keyboard).

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QKeyEvent>
#include <QMouseEvent>

#include "platform/ui/Appearance.h"
#include "platform/ui/HostingView.h"
#include "platform/ui/QtConvert.h"
#include "platform/ui/SystemColors.h"
#include "platform/ui/Window.h"
#include "tests/support/ui/QtTestApp.h"

using namespace platform;

namespace {

class HostingViewTest : public testing::Test {
 protected:
  void SetUp() override { testing_support::qtApplication(); }
  void TearDown() override { setApplicationAppearance(""); }
};

// A click on the check box's square, at its left end.
void click(QWidget* target) {
  QPointF local(8, target->height() / 2.0);
  QPointF global = target->mapToGlobal(local);
  QMouseEvent press(QEvent::MouseButtonPress, local, global, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
  QCoreApplication::sendEvent(target, &press);
  QMouseEvent release(QEvent::MouseButtonRelease, local, global, Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
  QCoreApplication::sendEvent(target, &release);
}

bool isDark(const QWidget& widget) { return widget.palette().color(QPalette::Window).lightness() < 128; }

TEST_F(HostingViewTest, TheHostedWidgetFillsTheViewAndFollowsItsFrame) {
  View root(Rect::make(0, 0, 300, 120));
  auto* host = new HostingView(new QCheckBox("Rates in bits"), Rect::make(20, 10, 200, 30));
  root.addSubview(host);
  root.show();
  QApplication::processEvents();
  ASSERT_NE(host->hosted<QCheckBox>(), nullptr);
  EXPECT_EQ(host->hostedWidget()->geometry(), QRect(0, 0, 200, 30));
  host->setFrame(Rect::make(20, 10, 240, 44));
  QApplication::processEvents();
  EXPECT_EQ(host->hostedWidget()->geometry(), QRect(0, 0, 240, 44));
  EXPECT_GT(host->fittingSize().width, 0);
  EXPECT_FALSE(host->mouseDownCanMoveWindow());
}

TEST_F(HostingViewTest, ACheckBoxIsDrivenByPointerAndKeyboard) {
  Window window(Rect::make(0, 0, 300, 120), Window::Titled | Window::Closable);
  auto* box = new QCheckBox("Rates in bits");
  auto* host = new HostingView(box, Rect::make(20, 40, 200, 30));
  window.contentView()->addSubview(host);
  window.makeKeyAndOrderFront();
  QApplication::processEvents();
  int toggles = 0;
  QObject::connect(box, &QCheckBox::toggled, [&](bool) { ++toggles; });

  click(box);
  EXPECT_TRUE(box->isChecked());
  // Keyboard focus comes with the widget: the space bar switches it back.
  box->setFocus();
  QKeyEvent press(QEvent::KeyPress, Qt::Key_Space, Qt::NoModifier, " ");
  QCoreApplication::sendEvent(box, &press);
  QKeyEvent release(QEvent::KeyRelease, Qt::Key_Space, Qt::NoModifier, " ");
  QCoreApplication::sendEvent(box, &release);
  EXPECT_FALSE(box->isChecked());
  EXPECT_EQ(toggles, 2);
}

TEST_F(HostingViewTest, ColoursFollowTheAppearanceOfTheViewAndTheApplication) {
  View root(Rect::make(0, 0, 300, 120));
  auto* host = new HostingView(new QCheckBox("Bold"), Rect::make(0, 0, 120, 30));
  root.addSubview(host);
  const QWidget& box = *host->hostedWidget();

  root.setAppearance(std::string(AppearanceName::dark));
  EXPECT_TRUE(isDark(box));
  EXPECT_GT(box.palette().color(QPalette::WindowText).lightness(), 128);
  root.setAppearance(std::string(AppearanceName::light));
  EXPECT_FALSE(isDark(box));
  EXPECT_LT(box.palette().color(QPalette::WindowText).lightness(), 128);

  // Without an appearance of its own the view follows the application's.
  root.setAppearance(std::nullopt);
  setApplicationAppearance(AppearanceName::dark);
  EXPECT_TRUE(isDark(box));
  setApplicationAppearance(AppearanceName::light);
  EXPECT_FALSE(isDark(box));
}

// The desktop's palette stays where it fits the appearance: its
// backgrounds and its texts that read well as they are.
TEST_F(HostingViewTest, TheDesktopsPaletteIsKeptWhereItFitsTheAppearance) {
  QPalette desktop = QApplication::palette();
  const bool desktopIsDark = desktop.color(QPalette::Window).lightness() < 128;
  const char* same = desktopIsDark ? AppearanceName::dark : AppearanceName::light;
  const char* other = desktopIsDark ? AppearanceName::light : AppearanceName::dark;
  for (auto role : {QPalette::Window, QPalette::Base, QPalette::WindowText, QPalette::Text}) {
    EXPECT_EQ(HostingView::paletteFor(same).color(role), desktop.color(role)) << role;
  }
  EXPECT_NE(HostingView::paletteFor(other).color(QPalette::Window), desktop.color(QPalette::Window));
}

double contrastOf(const QPalette& palette, QPalette::ColorRole text, QPalette::ColorRole background) {
  return contrastRatio(fromQColor(palette.color(text)), fromQColor(palette.color(background)));
}

// In either appearance, from the desktop's palette or the system colours,
// and from a desktop palette whose highlight and placeholder are too light
// for their texts: every text role reads at 4.5:1 on what it is drawn on.
TEST_F(HostingViewTest, EveryTextRoleReadsOnItsBackgrounds) {
  const QPalette original = QApplication::palette();
  QPalette poor = original;
  poor.setColor(QPalette::Highlight, QColor(90, 170, 230));
  poor.setColor(QPalette::HighlightedText, Qt::white);
  poor.setColor(QPalette::PlaceholderText, QColor(160, 160, 160));
  poor.setColor(QPalette::Button, QColor(150, 150, 150));
  poor.setColor(QPalette::ButtonText, QColor(90, 90, 90));
  const std::vector<std::pair<QPalette::ColorRole, QPalette::ColorRole>> pairs = {
      {QPalette::WindowText, QPalette::Window},
      {QPalette::Text, QPalette::Base},
      {QPalette::Text, QPalette::AlternateBase},
      {QPalette::PlaceholderText, QPalette::Base},
      {QPalette::PlaceholderText, QPalette::AlternateBase},
      {QPalette::ButtonText, QPalette::Button},
      {QPalette::ButtonText, QPalette::Window},
      {QPalette::HighlightedText, QPalette::Highlight},
      {QPalette::ToolTipText, QPalette::ToolTipBase}};
  for (const QPalette& desktop : {original, poor}) {
    QApplication::setPalette(desktop);
    for (const char* appearance : {AppearanceName::light, AppearanceName::dark}) {
      const QPalette palette = HostingView::paletteFor(appearance);
      for (const auto& [text, background] : pairs) {
        EXPECT_GE(contrastOf(palette, text, background), 4.5)
            << appearance << ": role " << text << " on role " << background;
      }
    }
  }
  QApplication::setPalette(original);
}

}  // namespace
