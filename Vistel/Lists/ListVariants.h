#pragma once
// Qt's item views, scroll areas and line edits with one aspect changed, for
// window layouts that want lists and fields without chrome. Each behaves
// like its Qt base otherwise; host them in a platform::HostingView.
//
// A Qt item view is its own scroll area: its viewport is what a desktop
// scroll view calls the clip view. "Clearing the background" of a scroll
// area here means: the area and its viewport fill nothing and their base
// and window colours are transparent, so whatever lies behind shows through.
// The no-background lists clear themselves and every scroll area around
// them when they are made, and again whenever they are placed into another
// parent, so a list made before it is put into a scroll area does not leave
// that area's background behind.
//
// Main thread only, like every widget.

#include <QEvent>
#include <QLineEdit>
#include <QListView>
#include <QScrollArea>
#include <QTableView>
#include <QTreeView>

#include "platform/ui/Geometry.h"

namespace Vistel {

// Makes the scroll area and its viewport draw no background.
void clearScrollAreaBackground(QAbstractScrollArea& area);
// The same for the scroll area and every scroll area around it.
void clearScrollAreaAndAround(QAbstractScrollArea& area);
// Whether the scroll area or its viewport draws a background of its own.
bool drawsBackground(const QAbstractScrollArea& area);
// The nearest scroll area around the widget (its parents only), or null.
QAbstractScrollArea* enclosingScrollArea(const QWidget& widget);
// The widget's own base and window colours become transparent.
void clearBackgroundColors(QWidget& widget);

// Clears an item view (its own scroll area and viewport, its colours) and
// every scroll area around it.
void clearItemViewBackground(QAbstractItemView& view);

// An item view that clears its background and that of every scroll area
// around it when it is made and again whenever it moves into another parent.
template <class ItemView>
class BackgroundlessItemView : public ItemView {
 public:
  explicit BackgroundlessItemView(QWidget* parent = nullptr) : ItemView(parent) { clearItemViewBackground(*this); }
  // Clears again; overrides clear their own parts too.
  virtual void removeBackground() { clearItemViewBackground(*this); }

 protected:
  bool event(QEvent* event) override {
    const bool handled = ItemView::event(event);
    if (event->type() == QEvent::ParentChange) removeBackground();
    return handled;
  }
};

// A grid or list of items without background.
class NoBackgroundCollectionView : public BackgroundlessItemView<QListView> {
 public:
  using BackgroundlessItemView::BackgroundlessItemView;
  // There is never a background view: reading gives none, setting one is
  // ignored (the caller keeps the widget).
  QWidget* backgroundView() const { return nullptr; }
  void setBackgroundView(QWidget* view) { (void)view; }
};

// An outline (tree) without background.
class NoBackgroundOutlineView : public BackgroundlessItemView<QTreeView> {
 public:
  using BackgroundlessItemView::BackgroundlessItemView;
};

// A table without background; its header strips are clear too.
class NoBackgroundTableView : public BackgroundlessItemView<QTableView> {
 public:
  explicit NoBackgroundTableView(QWidget* parent = nullptr);
  void removeBackground() override;
  // The table's name for removeBackground.
  void clearBackgrounds() { removeBackground(); }
};

// A table on which a press may drag a window that is movable by its
// background (a platform::Window with that switch on); rows are still
// selected as usual.
class NonInteractiveTableView : public QTableView {
 public:
  using QTableView::QTableView;

 protected:
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
};

// A scroll area that ignores the scroll wheel and the touchpad: their
// events neither move it nor travel on to a scroll area around it. The
// scroll bars and scrolling by code work as usual.
class DisabledScrollView : public QScrollArea {
 public:
  using QScrollArea::QScrollArea;

 protected:
  void wheelEvent(QWheelEvent* event) override;
};

// A scroll area without background. setDocumentView puts the content in
// without the fill that QScrollArea::setWidget turns on.
class NoBackgroundScrollView : public QScrollArea {
 public:
  explicit NoBackgroundScrollView(QWidget* parent = nullptr);
  void setDocumentView(QWidget* view);
};

// Where an underline field draws: the 1-point line's centre row (y, in the
// field's top-down coordinates) and the rectangle left to the text.
struct UnderlineGeometry {
  double lineY = 0;
  platform::Rect textRect;
};
// For a field of that size: the line at height - 0.5 across the width, the
// text in the rectangle above it (height - thickness).
UnderlineGeometry underlineGeometry(platform::Size size, double thickness = 1);

// An editable one-line field drawn as a single underline in the tertiary
// label colour, without bezel or background; it asks for one point more
// height than a plain field, and its text never covers the line.
class SingleLineTextFieldCell : public QLineEdit {
 public:
  explicit SingleLineTextFieldCell(QWidget* parent = nullptr);
  // The underline's thickness; the field keeps it free below its text, so
  // it asks for that much more height than a plain field.
  double borderThickness() const { return borderThickness_; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  double borderThickness_ = 1;
};

// The same for a password: the text shows as dots.
class SingleLineSecureTextFieldCell : public SingleLineTextFieldCell {
 public:
  explicit SingleLineSecureTextFieldCell(QWidget* parent = nullptr);
};

// A search field without bezel, border or background: the text, its
// placeholder and the clear button only; the size of a plain field.
class SearchTextFieldCell : public QLineEdit {
 public:
  explicit SearchTextFieldCell(QWidget* parent = nullptr);
};

}  // namespace Vistel
