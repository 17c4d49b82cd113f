#pragma once
// The views of the layout editor page:
// - CollectionView: the preview of the widget row, a flow of items
//   (MenuBarWidgetCell) laid out left to right, wrapped into lines. It asks
//   its data source for the items and their sizes, starts a drag when an
//   item is pressed and moved, takes drops from this program only, and
//   reports every mouse-up (after its own handling) to its click delegate
//   with the point in its coordinates.
// - MenuBarWidgetCell: one preview item; its contentView holds the copy of
//   a widget. Items let the mouse through to the collection view.
// - WidgetCell and WidgetPaletteView: the palette, a list of the widget
//   kinds (icon, name, description) whose rows are dragged into the preview.
//
// Drags carry the widget's layout entry (preview) or kind (palette) under
// the program's own type (dragType) and as plain text; a drop is taken only
// when the drag was started in this program and carries that type.
//
// Main thread only.

#include <QListWidget>
#include <QPointer>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "Ostravo_Pro/MenuBar/WidgetPalette.h"
#include "platform/ui/View.h"

class QLabel;

namespace Ostravo {

// What a drop over the preview would do.
enum class DragOperation { none, copy, move };

// How the drag of a preview item ended.
struct DragEnd {
  // Released over the preview (dropped there, or given up with the pointer
  // over it); otherwise it ended anywhere else, also in another program.
  bool overPreview = false;
  // Where the pointer was last seen, in the screen's coordinates (y down):
  // the place of the removal effect.
  platform::Point screenPoint;
};

class CollectionViewDelegate {
 public:
  virtual ~CollectionViewDelegate() = default;
  // A mouse-up in the preview, the point in its coordinates.
  virtual void didClick(platform::Point point) = 0;
};

// What the preview asks of its page.
class CollectionViewSource {
 public:
  virtual ~CollectionViewSource() = default;
  virtual std::size_t numberOfItems() const = 0;
  // Fills the item (made by the preview) for the index.
  virtual void fillItem(class MenuBarWidgetCell& item, std::size_t index) = 0;
  virtual platform::Size sizeForItem(std::size_t index) const = 0;
  // Drags of preview items.
  virtual bool canDragItem(std::size_t index) const = 0;
  // The drag's payload for the item (the widget's layout entry).
  virtual std::string pasteboardEntry(std::size_t index) const = 0;
  virtual void draggingSessionWillBegin(std::size_t index) = 0;
  // The drag ended (decided by its outcome, never by where the system says
  // the pointer is: a Wayland program does not know that outside its
  // windows).
  virtual void draggingSessionEnded(const DragEnd& end) = 0;
  // Drops: the index proposed by the pointer's place (equal to the item
  // count behind the last item); a drop on an item is a drop before it.
  virtual DragOperation validateDrop(std::size_t proposedIndex) = 0;
  virtual bool acceptDrop(std::size_t index) = 0;
};

class MenuBarWidgetCell final : public platform::FlippedView {
 public:
  explicit MenuBarWidgetCell(const platform::Rect& frame);
  // The container of the preview widget (not owned: a subview).
  platform::View* contentView() const { return contentView_; }
  bool isSelected() const { return selected_; }
  void setSelected(bool selected);

 private:
  platform::View* contentView_;
  bool selected_ = false;
};

class CollectionView final : public platform::FlippedView {
 public:
  // The program's own drag type.
  static constexpr const char* dragType = "application/x-ostravo-widget";
  static constexpr double interitemSpacing = 8;
  static constexpr double lineSpacing = 16;
  static constexpr double inset = 8;

  explicit CollectionView(const platform::Rect& frame = {});

  // Not owned; null stops the calls.
  CollectionViewDelegate* clickDelegate = nullptr;
  CollectionViewSource* dataSource = nullptr;

  // Makes every item anew from the data source.
  void reloadData();
  std::size_t numberOfItems() const { return items_.size(); }
  MenuBarWidgetCell* item(std::size_t index) const;
  // The item under the point (the preview's coordinates), if any.
  std::optional<std::size_t> indexOfItem(platform::Point point) const;
  // The index a drop at the point proposes: the item under it or the first
  // item after it on its line; the item count behind the last item.
  std::size_t dropIndex(platform::Point point) const;
  void deselectAll();
  // Selects the item alone (nothing for an index past the end).
  void selectItem(std::size_t index);
  // Whether a preview drag ended over the preview, from the drop action the
  // drag answered, whether the preview took the drop, and whether the
  // pointer was over the preview when the drag was last seen there: a drop
  // the preview took; no drop at all (released where nothing takes it, or
  // given up with Escape) with the pointer over the preview. A drop another
  // window or program took ended outside.
  static bool endedOverPreview(Qt::DropAction action, bool dropTaken, bool pointerOver);

  void layout() override;

 protected:
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dragMoveEvent(QDragMoveEvent* event) override;
  void dragLeaveEvent(QDragLeaveEvent* event) override;
  void dropEvent(QDropEvent* event) override;

 private:
  void startDrag(std::size_t index);
  void placeItems();

  std::vector<MenuBarWidgetCell*> items_;
  std::optional<std::size_t> pressedIndex_;
  QPoint pressPosition_;
  bool dragging_ = false;
  // Of the running drag of a preview item: the pointer over the preview
  // (last seen at lastDragPoint_, screen pixels), the drop taken here.
  bool dragOver_ = false;
  bool dropTaken_ = false;
  QPoint lastDragPoint_;
};

// The puff of smoke where a widget dragged out of the preview vanished: a
// small frameless window, centred on the point, that lets the pointer
// through. Its view's layer animates the smoke (puffs drifting out from the
// centre, growing and fading) for `duration` seconds on the platform clock,
// as every layer animation does; when the animation has ended, the window
// closes itself on the main run loop.
class RemovalEffect final : public QWidget {
 public:
  static constexpr double side = 24;
  static constexpr double duration = 0.4;

  // Shows a new effect centred on the screen point; it deletes itself.
  static RemovalEffect* show(platform::Point screenPoint);
  // The view that draws the puff (side x side points).
  platform::View& view() const { return *view_; }

 private:
  RemovalEffect();
  platform::View* view_ = nullptr;
};

// One palette row: the kind's icon, name and one-line description.
class WidgetCell final : public QWidget {
 public:
  explicit WidgetCell(const Widget& entry, QWidget* parent = nullptr);
  // The texts in the list's text colours, or in its highlighted text colour
  // on the selection.
  void setSelected(bool selected);
  QLabel* imageView = nullptr;
  QLabel* name = nullptr;
  QLabel* descriptionField = nullptr;
};

// The palette: rows of WidgetCell, 48 points high; dragging rows hands the
// kind of the first dragged row over.
class WidgetPaletteView final : public QListWidget {
 public:
  static constexpr int rowHeight = 48;

  explicit WidgetPaletteView(QWidget* parent = nullptr);
  // Shows the entries (the list is made anew).
  void setEntries(const std::vector<Widget>& entries);

  // The page hears of the dragged rows when a drag begins, and of its end.
  std::function<void(const std::set<std::size_t>& rows)> dragWillBegin;
  std::function<void()> dragEnded;

 protected:
  void startDrag(Qt::DropActions supportedActions) override;
  void selectionChanged(const QItemSelection& selected, const QItemSelection& deselected) override;

 private:
  std::vector<std::string> kinds_;
};

}  // namespace Ostravo
