/*
 * Strips fills from Qt scroll areas and item views, and adapts mouse, wheel and paint handling in
 * a few widgets. The clearing works on two levels, the auto-fill flag and the palette colours, and
 * climbs the parent chain so that the areas around a list become clear as well. The table hands
 * window dragging to the platform window, which holds the drag state between press, move and
 * release. The underlined fields let Qt paint first and add their line on top.
 */
#include "Vistel/Lists/ListVariants.h"

#include <QEvent>
#include <QHeaderView>
#include <QMouseEvent>
#include <QPainter>
#include <QWheelEvent>
#include <cmath>

#include "platform/ui/Appearance.h"
#include "platform/ui/QtConvert.h"
#include "platform/ui/SystemColors.h"
#include "platform/ui/View.h"
#include "platform/ui/Window.h"

namespace Vistel {
namespace {

// The appearance of the nearest view around the widget, else the application's.
std::string appearanceAround(const QWidget& widget) {
  for (const QWidget* w = &widget; w; w = w->parentWidget()) {
    if (auto* view = dynamic_cast<const platform::View*>(w)) return view->effectiveAppearance();
  }
  return platform::applicationAppearance();
}

}  // namespace

void clearItemViewBackground(QAbstractItemView& view) {
  // An item view is a scroll area of its own; its viewport is what it draws on.
  clearScrollAreaAndAround(view);
  // clearScrollAreaBackground changes the palette of the viewport only, so the view's own palette
  // needs this call.
  clearBackgroundColors(view);
  clearBackgroundColors(*view.viewport());
}

void clearBackgroundColors(QWidget& widget) {
  QPalette palette = widget.palette();
  // A palette keeps separate colours per group; clearing Active alone would let the fill return
  // when the window loses focus or the widget is disabled.
  for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
    palette.setColor(group, QPalette::Base, Qt::transparent);
    palette.setColor(group, QPalette::Window, Qt::transparent);
    palette.setColor(group, QPalette::AlternateBase, Qt::transparent);
  }
  widget.setPalette(palette);
}

void clearScrollAreaBackground(QAbstractScrollArea& area) {
  area.setAutoFillBackground(false);
  area.viewport()->setAutoFillBackground(false);
  clearBackgroundColors(*area.viewport());
}

void clearScrollAreaAndAround(QAbstractScrollArea& area) {
  clearScrollAreaBackground(area);
  // The search starts at the parent, so each round moves outwards and the loop ends at the top of
  // the widget chain.
  for (QAbstractScrollArea* around = enclosingScrollArea(area); around; around = enclosingScrollArea(*around)) {
    clearScrollAreaBackground(*around);
  }
}

bool drawsBackground(const QAbstractScrollArea& area) {
  auto fills = [](const QWidget& w) {
    // Both conditions are needed: the flag with a transparent colour shows nothing, and a colour
    // without the flag is not filled in.
    return w.autoFillBackground() && w.palette().color(w.backgroundRole()).alpha() > 0;
  };
  return fills(area) || fills(*area.viewport());
}

QAbstractScrollArea* enclosingScrollArea(const QWidget& widget) {
  for (QWidget* w = widget.parentWidget(); w; w = w->parentWidget()) {
    if (auto* area = qobject_cast<QAbstractScrollArea*>(w)) return area;
  }
  return nullptr;
}

// The base constructor has already cleared the view, but it runs before this class exists and
// cannot reach the headers. The call here resolves to this class's override, which includes them.
NoBackgroundTableView::NoBackgroundTableView(QWidget* parent) : BackgroundlessItemView(parent) { removeBackground(); }

void NoBackgroundTableView::removeBackground() {
  for (QHeaderView* header : {horizontalHeader(), verticalHeader()}) {
    header->setAutoFillBackground(false);
    clearScrollAreaBackground(*header);
  }
  BackgroundlessItemView::removeBackground();
}

namespace {
platform::Window* movableWindowOf(QWidget& widget) {
  auto* w = dynamic_cast<platform::Window*>(widget.window());
  return w && w->isMovableByWindowBackground() ? w : nullptr;
}
platform::Point screenPoint(const QMouseEvent* event) {
  // Screen coordinates are used because the window moves under the pointer during a drag, which
  // would shift widget coordinates along with it.
  return {event->globalPosition().x(), event->globalPosition().y()};
}
}  // namespace

void NonInteractiveTableView::mousePressEvent(QMouseEvent* event) {
  // The table handles the press first, so the row is selected whether or not a drag begins.
  QTableView::mousePressEvent(event);
  if (event->button() != Qt::LeftButton) return;
  if (platform::Window* w = movableWindowOf(*this)) w->beginDrag(screenPoint(event));
}

void NonInteractiveTableView::mouseMoveEvent(QMouseEvent* event) {
  // While the window is dragged the table does not see the moves, so they cannot extend the
  // selection.
  if (auto* w = dynamic_cast<platform::Window*>(window()); w && w->isDragging()) {
    w->continueDrag(screenPoint(event));
    return;
  }
  QTableView::mouseMoveEvent(event);
}

void NonInteractiveTableView::mouseReleaseEvent(QMouseEvent* event) {
  if (auto* w = dynamic_cast<platform::Window*>(window()); w && w->isDragging()) w->endDrag();
  // The table gets the release even after a drag, to match the press it was given.
  QTableView::mouseReleaseEvent(event);
}

// Accepting without calling the base class stops both the scrolling here and Qt's passing of the
// event to the parent.
void DisabledScrollView::wheelEvent(QWheelEvent* event) { event->accept(); }

NoBackgroundScrollView::NoBackgroundScrollView(QWidget* parent) : QScrollArea(parent) {
  clearScrollAreaBackground(*this);
  clearBackgroundColors(*this);
}

void NoBackgroundScrollView::setDocumentView(QWidget* view) {
  setWidget(view);
  // This has to follow setWidget, which turns the fill on. The scroll area owns the view from then
  // on and deletes it when another is set.
  if (view) view->setAutoFillBackground(false);
}

UnderlineGeometry underlineGeometry(platform::Size size, double thickness) {
  UnderlineGeometry g;
  // A field 22 points high with thickness 1 gives lineY 21.5, so the pen covers 21 to 22 and the
  // text rectangle ends at 21. A field lower than the thickness gets a text height of 0.
  g.lineY = size.height - 0.5;
  g.textRect = platform::Rect::make(0, 0, size.width, std::max(0.0, size.height - thickness));
  return g;
}

SingleLineTextFieldCell::SingleLineTextFieldCell(QWidget* parent) : QLineEdit(parent) {
  setFrame(false);
  setAutoFillBackground(false);
  clearBackgroundColors(*this);
  // The text keeps clear of the underline.
  setTextMargins(0, 0, 0, int(std::ceil(borderThickness_)));
}

void SingleLineTextFieldCell::paintEvent(QPaintEvent* event) {
  QLineEdit::paintEvent(event);
  UnderlineGeometry g = underlineGeometry({double(width()), double(height())}, borderThickness_);
  QPainter painter(this);
  // The system colour is resolved at each paint, so a repaint after a change of appearance picks
  // up the right shade.
  const platform::Color line =
      platform::resolveColor(platform::Color::system("tertiaryLabelColor"), appearanceAround(*this));
  painter.setPen(QPen(platform::toQColor(line), borderThickness_, Qt::SolidLine, Qt::FlatCap));
  painter.drawLine(QPointF(0, g.lineY), QPointF(width(), g.lineY));
}

SingleLineSecureTextFieldCell::SingleLineSecureTextFieldCell(QWidget* parent) : SingleLineTextFieldCell(parent) {
  setEchoMode(QLineEdit::Password);
}

SearchTextFieldCell::SearchTextFieldCell(QWidget* parent) : QLineEdit(parent) {
  setFrame(false);
  setAutoFillBackground(false);
  clearBackgroundColors(*this);
  setClearButtonEnabled(true);
}

}  // namespace Vistel
