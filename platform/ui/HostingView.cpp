#include "platform/ui/HostingView.h"

#include <QApplication>
#include <QPointer>
#include <algorithm>
#include <optional>
#include <vector>

#include "platform/ui/Appearance.h"
#include "platform/ui/QtConvert.h"
#include "platform/ui/SystemColors.h"

namespace platform {
namespace {

// The named colour in the appearance, laid over the background when it is
// not opaque (palette roles are painted as solid colours).
QColor solid(const char* name, const Color& background, const std::string& appearance) {
  Color c = resolveColor(Color::system(name), appearance);
  const double a = c.alpha;
  return QColor::fromRgbF(static_cast<float>(c.red * a + background.red * (1 - a)),
                          static_cast<float>(c.green * a + background.green * (1 - a)),
                          static_cast<float>(c.blue * a + background.blue * (1 - a)));
}

// The text colour readable on the backgrounds (see readableOn).
// Text lighter than its first background stays lighter, darker stays darker.
QColor readableOnAll(const QColor& text, const std::vector<QColor>& backgrounds, double least) {
  std::vector<Color> under;
  for (const QColor& b : backgrounds) under.push_back(fromQColor(b));
  const bool lighter =
      backgrounds.empty() ? text.lightness() > 128 : text.lightness() > backgrounds.front().lightness();
  const Towards towards = lighter ? Towards::lighter : Towards::darker;
  return toQColor(readableOn(fromQColor(text), under, least, towards));
}

// Every text role of the active and inactive groups readable on what it is
// drawn on, a little above 4.5:1 since styles shade buttons and headers
// lighter and darker around the palette's colour. Where black or white text
// is not enough (white on a light highlight, on a light grey button), the
// background is taken darker or lighter until it is.
void makeReadable(QPalette& palette) {
  // Text drawn by the style reaches its colour only in its strokes' middle.
  constexpr double kLeast = 5.5;
  for (auto group : {QPalette::Active, QPalette::Inactive}) {
    auto c = [&](QPalette::ColorRole role) { return palette.color(group, role); };
    // The shades a style paints around a bezel's colour (Fusion lightens a
    // button the more the darker it is, and shades it a little up and down).
    // A default button is tinted a tenth towards the highlight.
    auto bezel = [&](const QColor& b) {
      const QColor lit = b.lighter(100 + std::max(1, (180 - qGray(b.rgb())) / 6));
      const QColor tint = c(QPalette::Highlight).lighter(130);
      const QColor tinted =
          QColor::fromRgbF(float(lit.redF() * 0.9 + tint.redF() * 0.1), float(lit.greenF() * 0.9 + tint.greenF() * 0.1),
                           float(lit.blueF() * 0.9 + tint.blueF() * 0.1));
      return std::vector<QColor>{b, lit.lighter(120), lit.darker(108), tinted.lighter(130)};
    };
    auto fix = [&](QPalette::ColorRole text, const std::vector<QPalette::ColorRole>& on, bool bezelled = false,
                   std::optional<QPalette::ColorRole> adjustable = std::nullopt) {
      for (int step = 0; step < 12; ++step) {
        std::vector<QColor> under;
        for (auto role : on) {
          if (bezelled) {
            for (const QColor& shade : bezel(c(role))) under.push_back(shade);
          } else {
            under.push_back(c(role));
          }
        }
        const QColor readable = readableOnAll(c(text), under, kLeast);
        palette.setColor(group, text, readable);
        double worst = 21;
        for (const QColor& b : under) worst = std::min(worst, contrastRatio(fromQColor(readable), fromQColor(b)));
        if (!adjustable || worst >= kLeast) return;
        // Away from the text: darker under light text, lighter under dark.
        const QColor back = c(*adjustable);
        palette.setColor(group, *adjustable,
                         readable.lightness() > back.lightness() ? back.darker(115) : back.lighter(112));
      }
    };
    fix(QPalette::WindowText, {QPalette::Window});
    fix(QPalette::Text, {QPalette::Base, QPalette::AlternateBase});
    fix(QPalette::PlaceholderText, {QPalette::Base, QPalette::AlternateBase, QPalette::Window});
    fix(QPalette::ButtonText, {QPalette::Button, QPalette::Window}, true, QPalette::Button);
    fix(QPalette::HighlightedText, {QPalette::Highlight}, false, QPalette::Highlight);
    fix(QPalette::ToolTipText, {QPalette::ToolTipBase});
    fix(QPalette::Link, {QPalette::Base, QPalette::Window});
  }
}

}  // namespace

void HostingView::followApplicationAppearance(QWidget* window) {
  window->setPalette(paletteFor(applicationAppearance()));
  QPointer<QWidget> guard(window);
  const int id = addApplicationAppearanceObserver([guard] {
    if (guard) guard->setPalette(paletteFor(applicationAppearance()));
  });
  QObject::connect(window, &QObject::destroyed, [id] { removeApplicationAppearanceObserver(id); });
}

HostingView::HostingView(QWidget* widget, const Rect& frame) : View(frame), hosted_(widget) {
  hosted_->setParent(this);
  hosted_->setGeometry(rect());
  hosted_->setPalette(paletteFor(effectiveAppearance()));
  hosted_->show();
}

void HostingView::resizeEvent(QResizeEvent* event) {
  View::resizeEvent(event);
  hosted_->setGeometry(rect());
}

Size HostingView::fittingSize() const {
  QSize hint = hosted_->sizeHint().expandedTo(hosted_->minimumSizeHint());
  return Size{double(hint.width()), double(hint.height())};
}

void HostingView::viewDidChangeEffectiveAppearance() { hosted_->setPalette(paletteFor(effectiveAppearance())); }

QPalette HostingView::paletteFor(const std::string& appearance) {
  QPalette desktop = QApplication::palette();
  const bool desktopIsDark = desktop.color(QPalette::Window).lightness() < 128;
  const bool dark = isDarkAppearanceName(appearance);
  if (desktopIsDark == dark) {
    makeReadable(desktop);
    return desktop;
  }

  const Color window = resolveColor(Color::system("windowBackgroundColor"), appearance);
  const Color base = resolveColor(Color::system("controlBackgroundColor"), appearance);
  auto onWindow = [&](const char* name) { return solid(name, window, appearance); };
  auto onBase = [&](const char* name) { return solid(name, base, appearance); };
  QPalette palette;
  palette.setColor(QPalette::Window, onWindow("windowBackgroundColor"));
  palette.setColor(QPalette::WindowText, onWindow("labelColor"));
  palette.setColor(QPalette::Base, onWindow("controlBackgroundColor"));
  palette.setColor(QPalette::AlternateBase, onBase("secondAlternatingContentBackgroundColor"));
  palette.setColor(QPalette::Text, onBase("textColor"));
  palette.setColor(QPalette::PlaceholderText, onBase("placeholderTextColor"));
  palette.setColor(QPalette::Button, dark ? onWindow("controlColor").lighter(110) : onWindow("controlColor"));
  palette.setColor(QPalette::ButtonText, onWindow("controlTextColor"));
  palette.setColor(QPalette::BrightText, onWindow("systemRedColor"));
  palette.setColor(QPalette::Highlight, onWindow("selectedContentBackgroundColor"));
  palette.setColor(QPalette::HighlightedText, QColor(Qt::white));
  palette.setColor(QPalette::Link, onWindow("linkColor"));
  palette.setColor(QPalette::ToolTipBase, onWindow("windowBackgroundColor"));
  palette.setColor(QPalette::ToolTipText, onWindow("labelColor"));
  palette.setColor(QPalette::Light, onWindow("highlightColor"));
  palette.setColor(QPalette::Mid, onWindow("systemGrayColor"));
  palette.setColor(QPalette::Dark, dark ? QColor(25, 25, 25) : QColor(160, 160, 160));
  palette.setColor(QPalette::Shadow, QColor(Qt::black));
  for (auto role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText}) {
    palette.setColor(QPalette::Disabled, role, onWindow("disabledControlTextColor"));
  }
  makeReadable(palette);
  return palette;
}

}  // namespace platform
