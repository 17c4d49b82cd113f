/*
 * Shows a wrapping preview of widget cells, handles drags into, within and out of it, fills the
 * palette list, and plays a short puff of smoke. A press in the preview selects a cell and
 * remembers its index; a move past the drag distance turns that press into a drag. While that drag
 * runs inside exec, the enter, move, leave and drop handlers note in shared members what happened,
 * and startDrag then folds these notes and the drop action into one DragEnd for the data source.
 * Preview and palette drags carry the same MIME type, so the drop handlers take both and the data
 * source decides what a drop means.
 */
#include "Ostravo_Pro/Windows/MenuBarSettingsViews.h"

#include <QApplication>
#include <QCursor>
#include <QDrag>
#include <QDragEnterEvent>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

#include "platform/ui/Animation.h"
#include "platform/ui/ImageRendering.h"
#include "platform/ui/Layer.h"

namespace Ostravo {
namespace {

using platform::Point;
using platform::Rect;

// A drag started in this program that carries the program's own type.
bool isOwnDrag(const QDropEvent* event) {
  // Qt gives a null source for a drag from another application, so a second running copy that
  // offers the same type is refused too.
  return event->source() != nullptr && event->mimeData() &&
         event->mimeData()->hasFormat(QString::fromLatin1(CollectionView::dragType));
}

Point pointOf(const QPointF& p) { return Point{p.x(), p.y()}; }

}  // namespace

// ---- MenuBarWidgetCell ----

MenuBarWidgetCell::MenuBarWidgetCell(const Rect& frame) : platform::FlippedView(frame) {
  setObjectName(QStringLiteral("MenuBarWidgetCell"));
  // Presses, moves and releases belong to the preview, which drags and clicks.
  setAttribute(Qt::WA_TransparentForMouseEvents);
  setWantsLayer(true);
  layer()->setCornerRadius(4);
  contentView_ = new platform::View(bounds());
  addSubview(contentView_);
  // The pinning keeps the container as large as the cell when the cell's frame changes later.
  platform::pinEdgesToSuperview(*contentView_);
}

void MenuBarWidgetCell::setSelected(bool selected) {
  if (selected_ == selected) return;
  selected_ = selected;
  // An empty colour removes the background, so an unselected cell shows what lies behind it.
  layer()->setBackgroundColor(selected ? std::optional(platform::Color::system("selectedContentBackgroundColor"))
                                       : std::nullopt);
}

// ---- CollectionView ----

CollectionView::CollectionView(const Rect& frame) : platform::FlippedView(frame) {
  setObjectName(QStringLiteral("preview"));
  setAcceptDrops(true);
}

// Old cells leave the view at once but are deleted later from the event loop, so code still
// running on one of them stays valid. Pointers obtained from item() must not be kept across this
// call, and the selection is lost because new cells start unselected. Without a data source the
// preview ends up empty.
void CollectionView::reloadData() {
  for (MenuBarWidgetCell* item : items_) {
    item->removeFromSuperview();
    item->deleteLater();
  }
  items_.clear();
  const std::size_t count = dataSource ? dataSource->numberOfItems() : 0;
  for (std::size_t i = 0; i < count; ++i) {
    platform::Size size = dataSource->sizeForItem(i);
    auto* item = new MenuBarWidgetCell(Rect::make(0, 0, size.width, size.height));
    addSubview(item);
    // The cell already has its final size and its parent here; placeItems later changes only its
    // origin.
    dataSource->fillItem(*item, i);
    // Qt keeps a child hidden when it is added to a parent that is already visible, until it is
    // shown explicitly.
    item->show();
    items_.push_back(item);
  }
  placeItems();
}

MenuBarWidgetCell* CollectionView::item(std::size_t index) const {
  return index < items_.size() ? items_[index] : nullptr;
}

void CollectionView::layout() {
  platform::FlippedView::layout();
  placeItems();
}

// Flows the cells by their own sizes. In a width of 200, cells of 80 x 22 start at x 8 and 96; a
// third would start at 184 and end at 264, past the limit of 192, so it goes to x 8, y 8 + 22 + 16
// = 46. The tallest cell of a line sets the distance to the next.
void CollectionView::placeItems() {
  const double width = frame().width();
  double x = inset, y = inset, lineHeight = 0;
  for (MenuBarWidgetCell* item : items_) {
    const platform::Size size = item->frame().size;
    // The first test keeps a cell wider than the view at the start of its line; without it such a
    // cell would wrap again and leave an empty line above.
    if (x > inset && x + size.width > width - inset) {
      x = inset;
      y += lineHeight + lineSpacing;
      lineHeight = 0;
    }
    item->setFrame(Rect::make(x, y, size.width, size.height));
    x += size.width + interitemSpacing;
    lineHeight = std::max(lineHeight, size.height);
  }
}

std::optional<std::size_t> CollectionView::indexOfItem(Point point) const {
  for (std::size_t i = 0; i < items_.size(); ++i) {
    if (items_[i]->frame().contains(point)) return i;
  }
  return std::nullopt;
}

// Each line reaches half the line spacing up and down, so the gap between lines still proposes a
// place. With two cells spanning x 8 to 88 and 96 to 176 on one line, x 90 passes the first and
// gives 1, while x 180 passes both and gives the count, 2.
std::size_t CollectionView::dropIndex(Point point) const {
  for (std::size_t i = 0; i < items_.size(); ++i) {
    const Rect f = items_[i]->frame();
    const bool onLine = point.y >= f.minY() - lineSpacing / 2 && point.y <= f.maxY() + lineSpacing / 2;
    if (onLine && point.x <= f.maxX()) return i;
  }
  return items_.size();
}

void CollectionView::deselectAll() {
  for (MenuBarWidgetCell* item : items_) item->setSelected(false);
}

void CollectionView::selectItem(std::size_t index) {
  // Checked before deselecting, so an index past the end leaves the current selection alone.
  if (index >= items_.size()) return;
  deselectAll();
  items_[index]->setSelected(true);
}

void CollectionView::mousePressEvent(QMouseEvent* event) {
  platform::FlippedView::mousePressEvent(event);
  if (event->button() != Qt::LeftButton) return;
  pressPosition_ = event->position().toPoint();
  // A press in a gap stores no index, so no drag can start from it, and the selection stays as it
  // was.
  pressedIndex_ = indexOfItem(pointOf(event->position()));
  if (pressedIndex_) selectItem(*pressedIndex_);
}

void CollectionView::mouseMoveEvent(QMouseEvent* event) {
  platform::FlippedView::mouseMoveEvent(event);
  if (!pressedIndex_ || !(event->buttons() & Qt::LeftButton) || dragging_) return;
  // The distance is the sum of both axes: with a threshold of 10, moving 6 across and 3 down gives
  // 9 and still counts as a click.
  if ((event->position().toPoint() - pressPosition_).manhattanLength() < QApplication::startDragDistance()) return;
  const std::size_t index = *pressedIndex_;
  // Cleared before the source is asked, so one press tries at most one drag, even when the source
  // refuses it.
  pressedIndex_.reset();
  if (dataSource && dataSource->canDragItem(index)) startDrag(index);
}

void CollectionView::mouseReleaseEvent(QMouseEvent* event) {
  platform::FlippedView::mouseReleaseEvent(event);
  // The press is forgotten before the delegate runs, so no old index survives if the delegate
  // reloads the items.
  pressedIndex_.reset();
  if (clickDelegate) clickDelegate->didClick(pointOf(event->position()));
}

// Runs a whole preview drag, from payload to outcome, and returns only when the drag is over. The
// caller must have checked that dataSource is set.
void CollectionView::startDrag(std::size_t index) {
  const std::string entry = dataSource->pasteboardEntry(index);
  auto* data = new QMimeData;
  data->setData(QString::fromLatin1(dragType), QByteArray::fromStdString(entry));
  data->setText(QString::fromStdString(entry));
  // exec handles events while it waits, and the view may be destroyed meanwhile; members may be
  // touched afterwards only if this pointer is still set.
  QPointer<CollectionView> self(this);
  auto* drag = new QDrag(this);
  drag->setMimeData(data);
  if (MenuBarWidgetCell* cell = item(index)) {
    QImage picture = cell->renderToImage(devicePixelRatioF());
    QPixmap pixmap = QPixmap::fromImage(picture);
    // The picture is in device pixels. Without the ratio, a cell 60 wide on a display of ratio 2
    // would be dragged as a picture 120 wide.
    pixmap.setDevicePixelRatio(devicePixelRatioF());
    drag->setPixmap(pixmap);
  }
  // The picture is taken by now, so nothing the source does to the cells here shows in it.
  dataSource->draggingSessionWillBegin(index);
  dragging_ = true;
  // These two still hold the results of the previous drag.
  dragOver_ = false;
  dropTaken_ = false;
  // A starting value, in case the drag ends before the preview has seen an enter or move event.
  lastDragPoint_ = QCursor::pos();
  const Qt::DropAction action = drag->exec(Qt::MoveAction | Qt::CopyAction, Qt::MoveAction);
  if (!self) return;
  dragging_ = false;
  // The pointer's place only places the effect: where the platform knows
  // it (X11) the release point, else (Wayland) where the drag last was
  // over the preview.
  const bool wayland = QGuiApplication::platformName().startsWith(QLatin1String("wayland"));
  const QPoint end = wayland ? lastDragPoint_ : QCursor::pos();
  DragEnd ended{endedOverPreview(action, dropTaken_, dragOver_), Point{double(end.x()), double(end.y())}};
  // Asked again because the page may have cleared the source during the drag.
  if (dataSource) dataSource->draggingSessionEnded(ended);
}

bool CollectionView::endedOverPreview(Qt::DropAction action, bool dropTaken, bool pointerOver) {
  if (dropTaken) return true;
  // A copy or move without dropTaken means that another target took the drop, so pointerOver no
  // longer counts.
  return action == Qt::IgnoreAction && pointerOver;
}

void CollectionView::dragEnterEvent(QDragEnterEvent* event) {
  if (!isOwnDrag(event) || !dataSource) {
    event->ignore();
    return;
  }
  // Set only during the preview's own drag; a drag from the palette leaves the notes for startDrag
  // untouched.
  if (dragging_) {
    dragOver_ = true;
    lastDragPoint_ = mapToGlobal(event->position().toPoint());
  }
  // Qt sends move events only after the enter was accepted, so the enter is accepted here without
  // asking the source; dragMoveEvent decides for each position.
  event->acceptProposedAction();
}

void CollectionView::dragLeaveEvent(QDragLeaveEvent* event) {
  // lastDragPoint_ is kept: on Wayland it is where the effect goes when the drag ends elsewhere.
  dragOver_ = false;
  platform::FlippedView::dragLeaveEvent(event);
}

void CollectionView::dragMoveEvent(QDragMoveEvent* event) {
  if (!isOwnDrag(event) || !dataSource) {
    event->ignore();
    return;
  }
  if (dragging_) {
    dragOver_ = true;
    lastDragPoint_ = mapToGlobal(event->position().toPoint());
  }
  const DragOperation operation = dataSource->validateDrop(dropIndex(pointOf(event->position())));
  if (operation == DragOperation::none) {
    event->ignore();
    return;
  }
  // The source's answer replaces the action Qt proposed, so this must be followed by accept();
  // acceptProposedAction() would put the proposal back.
  event->setDropAction(operation == DragOperation::move ? Qt::MoveAction : Qt::CopyAction);
  event->accept();
}

void CollectionView::dropEvent(QDropEvent* event) {
  if (!isOwnDrag(event) || !dataSource) {
    event->ignore();
    return;
  }
  // startDrag reads this once exec returns, and it makes the drag count as ended over the preview.
  if (dragging_) dropTaken_ = true;
  dataSource->acceptDrop(dropIndex(pointOf(event->position())));
  // Taken either way: a reorder has happened during the drag already.
  event->accept();
}

// ---- RemovalEffect ----

namespace {

// The smoke at a point of the puff (0: just removed, 1: gone), in the view's
// flipped space: a cloud in the middle and five puffs around it that drift
// out and grow. Every moment has the same elements, so the layer blends the
// two ends point by point, and the blend is the smoke of that moment.
platform::Path smoke(double progress) {
  const Point centre{RemovalEffect::side / 2, RemovalEffect::side / 2};
  // From start to end the drift grows from 2 to 8 and the puffs' radius from 3 to 6; the middle
  // circle is one larger, 4 to 7.
  const double drift = 2 + 6 * progress;
  const double radius = 3 + 3 * progress;
  auto circle = [](Point c, double r) { return Rect::make(c.x - r, c.y - r, 2 * r, 2 * r); };
  platform::Path path = platform::Path::oval(circle(centre, radius + 1));
  for (int i = 0; i < 5; ++i) {
    // Steps of 72 degrees spread five puffs evenly. The first, at -90, lies straight above the
    // centre because y points down: (12, 10) at progress 0.
    const double angle = (-90 + i * 72) * M_PI / 180;
    path.addOval(circle({centre.x + std::cos(angle) * drift, centre.y + std::sin(angle) * drift}, radius));
  }
  return path;
}

}  // namespace

// The window has no parent and belongs to nobody: WA_DeleteOnClose makes close() its deletion, and
// view_ goes with it as a child. The flags and attributes keep it from taking focus or mouse
// events from the window below.
RemovalEffect::RemovalEffect()
    : QWidget(nullptr,
              Qt::ToolTip | Qt::FramelessWindowHint | Qt::WindowTransparentForInput | Qt::WindowDoesNotAcceptFocus) {
  setObjectName(QStringLiteral("removalEffect"));
  setAttribute(Qt::WA_TranslucentBackground);
  setAttribute(Qt::WA_ShowWithoutActivating);
  setAttribute(Qt::WA_TransparentForMouseEvents);
  setAttribute(Qt::WA_DeleteOnClose);
  setFixedSize(int(side), int(side));
  view_ = new platform::FlippedView(Rect::make(0, 0, side, side));
  view_->setParent(this);
  view_->move(0, 0);
  view_->setAttribute(Qt::WA_TransparentForMouseEvents);
  view_->setWantsLayer(true);
}

RemovalEffect* RemovalEffect::show(Point screenPoint) {
  auto* effect = new RemovalEffect;
  // Turns the centre into the top left corner: the point (300, 200) puts the window at (288, 188).
  effect->move(int(std::lround(screenPoint.x - side / 2)), int(std::lround(screenPoint.y - side / 2)));
  // Qualified because the static show hides the inherited one.
  effect->QWidget::show();

  // The model is the end (gone); the animations run from the start to it.
  auto puff = platform::ShapeLayer::make();
  puff->setFrame(Rect::make(0, 0, side, side));
  puff->setFillColor(platform::Color::rgb255(200, 200, 204));
  puff->setPath(smoke(1));
  puff->setOpacity(0);
  QPointer<RemovalEffect> alive(effect);
  platform::Transaction::begin();
  // Both animations are added within this transaction and last equally long, so one block closes
  // the window after them. The weak pointer covers a window that is already gone by then.
  platform::Transaction::setCompletionBlock([alive] {
    if (alive) alive->close();
  });
  auto drift = platform::BasicAnimation::make("path");
  drift->fromValue = smoke(0);
  drift->duration = duration;
  puff->addAnimation(*drift, "drift");
  auto fade = platform::BasicAnimation::make("opacity");
  fade->fromValue = 0.9;
  fade->duration = duration;
  puff->addAnimation(*fade, "fade");
  effect->view_->layer()->addSublayer(puff);
  platform::Transaction::commit();
  return effect;
}

// ---- The palette ----

WidgetCell::WidgetCell(const Widget& entry, QWidget* parent) : QWidget(parent) {
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(8, 4, 8, 4);
  imageView = new QLabel(this);
  imageView->setFixedSize(28, 28);
  // Without an icon the label stays empty but keeps its fixed size, so the texts of all rows line
  // up.
  if (entry.icon) {
    QImage picture =
        platform::renderImage(*entry.icon, {24, 24}, devicePixelRatioF(), platform::Color::rgb255(110, 110, 115));
    QPixmap pixmap = QPixmap::fromImage(picture);
    pixmap.setDevicePixelRatio(devicePixelRatioF());
    imageView->setPixmap(pixmap);
  }
  row->addWidget(imageView);
  auto* texts = new QVBoxLayout;
  texts->setSpacing(0);
  name = new QLabel(QString::fromStdString(entry.name), this);
  QFont bold = name->font();
  bold.setBold(true);
  name->setFont(bold);
  descriptionField = new QLabel(QString::fromStdString(entry.description), this);
  texts->addWidget(name);
  texts->addWidget(descriptionField);
  row->addLayout(texts, 1);
  // Needs both labels, so it comes last; it gives them their first colour roles.
  setSelected(false);
}

void WidgetCell::setSelected(bool selected) {
  // The description is the secondary text: the placeholder colour, which
  // the application's palettes keep readable on the list.
  name->setForegroundRole(selected ? QPalette::HighlightedText : QPalette::Text);
  descriptionField->setForegroundRole(selected ? QPalette::HighlightedText : QPalette::PlaceholderText);
}

// DragOnly means the list takes no drops, not even of its own rows.
WidgetPaletteView::WidgetPaletteView(QWidget* parent) : QListWidget(parent) {
  setObjectName(QStringLiteral("palette"));
  setSelectionMode(QAbstractItemView::ExtendedSelection);
  setDragEnabled(true);
  setDragDropMode(QAbstractItemView::DragOnly);
  setDefaultDropAction(Qt::CopyAction);
}

void WidgetPaletteView::selectionChanged(const QItemSelection& selected, const QItemSelection& deselected) {
  QListWidget::selectionChanged(selected, deselected);
  // The rows are drawn by their own labels, which don't follow the list's highlight, so each cell
  // is told its state.
  for (int i = 0; i < count(); ++i) {
    if (auto* cell = dynamic_cast<WidgetCell*>(itemWidget(item(i)))) cell->setSelected(item(i)->isSelected());
  }
}

// Keeps kinds_ parallel to the rows: startDrag uses a row number as its index.
void WidgetPaletteView::setEntries(const std::vector<Widget>& entries) {
  clear();
  kinds_.clear();
  for (const Widget& entry : entries) {
    auto* row = new QListWidgetItem(this);
    row->setSizeHint(QSize(200, rowHeight));
    // The row itself has no text, as its widget shows it, so the name is given to assistive tools
    // here.
    row->setData(Qt::AccessibleTextRole, QString::fromStdString(entry.name));
    setItemWidget(row, new WidgetCell(entry));
    kinds_.push_back(entry.id);
  }
}

void WidgetPaletteView::startDrag(Qt::DropActions) {
  // The set sorts the rows, so the topmost selected one supplies payload and picture, whatever the
  // order of selection. With rows 4 and 1 selected, kinds_[1] is dragged and dragWillBegin
  // receives both.
  std::set<std::size_t> rows;
  for (const QModelIndex& index : selectionModel()->selectedRows()) rows.insert(std::size_t(index.row()));
  if (rows.empty() || *rows.begin() >= kinds_.size()) return;
  const std::string& kind = kinds_[*rows.begin()];
  auto* data = new QMimeData;
  data->setData(QString::fromLatin1(CollectionView::dragType), QByteArray::fromStdString(kind));
  data->setText(QString::fromStdString(kind));
  QPointer<WidgetPaletteView> self(this);
  auto* drag = new QDrag(this);
  drag->setMimeData(data);
  if (QWidget* cell = itemWidget(item(int(*rows.begin())))) drag->setPixmap(cell->grab());
  if (dragWillBegin) dragWillBegin(rows);
  drag->exec(Qt::CopyAction, Qt::CopyAction);
  // Called however the drag ended, dropped or given up, unless the list was destroyed during exec.
  if (self && dragEnded) dragEnded();
}

}  // namespace Ostravo
