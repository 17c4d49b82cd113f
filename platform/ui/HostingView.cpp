#include "platform/ui/HostingView.h"

#include <QApplication>

#include "platform/ui/Appearance.h"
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

}  // namespace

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
  if (desktopIsDark == dark) return desktop;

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
  return palette;
}

}  // namespace platform
