/*
 * Shows the catalogue as a scrolling grid of tiles, or a message when there are no entries. Each
 * appearance starts a refresh; its answer is posted to the main run loop, stored in apps_ and
 * turned into tiles, which are reused by position. Every tile then loads its icon, decoded off the
 * main thread and set on it. Late answers are sorted out by refresh numbers for the list and by
 * tickets for the icons. Layout runs from the root view, which sizes the grid, to the grid, which
 * places the tiles.
 */
#include "Vistel/Marketing/OtherAppsWindow.h"

#include <QBuffer>
#include <QImageReader>
#include <QScrollBar>
#include <algorithm>
#include <cmath>

#include "Vistel/Lists/ListVariants.h"
#include "Vistel/Look/Resources.h"
#include "platform/core/Locale.h"
#include "platform/core/Log.h"
#include "platform/core/RunLoop.h"
#include "platform/core/UrlSession.h"
#include "platform/qt/Workspace.h"
#include "platform/ui/ImageRendering.h"

namespace Vistel {
namespace {

using platform::Rect;

constexpr const char* kCategory = "Vistel/marketing";

// The root of the scene: keeps the grid as wide as the scroll view shows it.
class OtherAppsRootView : public platform::FlippedView {
 public:
  using platform::FlippedView::FlippedView;
  // Runs after the base class has laid out the subviews, so the hook sees their new sizes.
  std::function<void()> didLayout;
  void layout() override {
    platform::FlippedView::layout();
    if (didLayout) didLayout();
  }
};

// Icons have a session of their own because the body limit differs from the catalogue's: 1 MiB
// instead of 512 KiB.
std::shared_ptr<platform::UrlSession> iconSession() {
  static const std::shared_ptr<platform::UrlSession> session = [] {
    auto s = platform::UrlSession::makeEphemeral();
    s->maximumBodyBytes = Marketing::kMaximumIconBytes;
    return s;
  }();
  return session;
}

}  // namespace

platform::ImageRef decodeIcon(const std::string& data) {
  // fromRawData borrows the bytes instead of copying them, so data must stay alive until the
  // reader has finished.
  QByteArray bytes = QByteArray::fromRawData(data.data(), qsizetype(data.size()));
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::ReadOnly);
  QImageReader reader(&buffer);
  // The reader takes the size from the picture's header, so the limits apply before any pixels are
  // decoded. A format that does not report its size is refused here.
  const QSize size = reader.size();
  if (!size.isValid() || size.isEmpty()) return nullptr;
  // Widened to 64 bits before multiplying: 65536 x 65536 is 2^32 and would overflow an int.
  if (qint64(size.width()) * size.height() > kMaximumIconPixels) return nullptr;
  // Only pictures over the limit are scaled, so small ones are not enlarged. One twice as wide as
  // high ends with its width at the limit and its height at half of it.
  if (size.width() > kMaximumIconSide || size.height() > kMaximumIconSide) {
    reader.setScaledSize(size.scaled(kMaximumIconSide, kMaximumIconSide, Qt::KeepAspectRatio));
  }
  const QImage picture = reader.read();
  if (picture.isNull()) return nullptr;
  return platform::imageFromQImage(picture, "icon");
}

OtherAppCell::OtherAppCell(const Rect& frame) : TileView(frame) {
  // The fixed frames assume a tile 256 wide: 64 + 128 + 64 for the icon and 12 + 232 + 12 for the
  // texts. Vertically they take 8 to 48, 52 to 76 and 88 to 216, so nothing overlaps. A different
  // tile size would need new numbers here.
  iconView_ = new platform::ImageView(Rect::make(64, 88, 128, 128));
  addSubview(iconView_);
  appTitle_ = new platform::TextField(Rect::make(12, 52, 232, 24));
  appTitle_->setFont(platform::Font::boldSystem(15));
  appTitle_->setAlignment(platform::TextAlignment::Center);
  addSubview(appTitle_);
  appSubtitle_ = new platform::TextField(Rect::make(12, 8, 232, 40));
  appSubtitle_->setFont(platform::Font::system(12));
  appSubtitle_->setTextColor(platform::Color::system("secondaryLabelColor"));
  appSubtitle_->setAlignment(platform::TextAlignment::Center);
  appSubtitle_->setWraps(true);
  addSubview(appSubtitle_);
  // A press anywhere on the tile is the tile's, also over its icon and texts.
  for (platform::View* part : subviews()) part->setAttribute(Qt::WA_TransparentForMouseEvents, true);
}

// Replacing the ticket expires the weak pointers held by earlier downloads; the number in it has
// no meaning. Clearing the image keeps a reused tile from showing the previous entry's icon.
std::weak_ptr<const int> OtherAppCell::renewIconTicket() {
  iconTicket_ = std::make_shared<const int>(0);
  iconView_->setImage(nullptr);
  return iconTicket_;
}

int OtherAppsLayout::columns(double width) {
  // n tiles have n - 1 gaps, so one gap is added to the room before dividing by tile plus gap.
  // With tiles of 100 and gaps of 10, a net width of 210 gives 220 / 110 = 2 columns, and 209
  // gives 1.
  const double room = width - kInsetLeft - kInsetRight + kInteritemSpacing;
  const double per = kItemSize.width + kInteritemSpacing;
  // There is at least one column, even for a narrow or non-finite width, because callers divide by
  // the result. The cap of 1000 keeps the conversion to int in range.
  if (!std::isfinite(room) || room < per) return 1;
  return int(std::min(room / per, 1000.0));
}

std::vector<Rect> OtherAppsLayout::itemFrames(double width, std::size_t count) {
  std::vector<Rect> frames;
  frames.reserve(count);
  const std::size_t perRow = std::size_t(columns(width));
  for (std::size_t i = 0; i < count; ++i) {
    // Fills row by row: with three per row, index 4 lands in column 1 of row 1.
    const double column = double(i % perRow), row = double(i / perRow);
    frames.push_back(Rect::make(kInsetLeft + column * (kItemSize.width + kInteritemSpacing),
                                kInsetTop + row * (kItemSize.height + kLineSpacing), kItemSize.width,
                                kItemSize.height));
  }
  return frames;
}

double OtherAppsLayout::contentHeight(double width, std::size_t count) {
  // Handled apart because zero rows would make rows - 1 negative and subtract a line gap.
  if (count == 0) return kInsetTop + kInsetBottom;
  const std::size_t perRow = std::size_t(columns(width));
  // Rounds up: seven tiles at three per row give (7 + 2) / 3 = 3 rows.
  const double rows = double((count + perRow - 1) / perRow);
  return kInsetTop + rows * kItemSize.height + (rows - 1) * kLineSpacing + kInsetBottom;
}

void OtherAppsGrid::layout() {
  platform::FlippedView::layout();
  // Frames follow the order of the subviews. That matches the entries because reloadData adds
  // tiles from index 0 upwards and removes them from the back.
  const auto frames = OtherAppsLayout::itemFrames(bounds().width(), subviews().size());
  for (std::size_t i = 0; i < frames.size(); ++i) subviews()[i]->setFrame(frames[i]);
}

// Hands tile clicks to the controller.
class OtherAppsViewController::CellListener : public TileViewDelegate {
 public:
  explicit CellListener(OtherAppsViewController& owner) : owner_(owner) {}
  void didClick(platform::View& view) override {
    // The index is read at the click, so a reused tile leads to the entry it shows now.
    if (auto* cell = dynamic_cast<OtherAppCell*>(&view)) owner_.didSelectItem(cell->index());
  }

 private:
  OtherAppsViewController& owner_;
};

void OtherAppsViewController::registerScene() {
  platform::Storyboard::registerSingleScene<OtherAppsViewController>(storyboard);
}

OtherAppsViewController::OtherAppsViewController() : listener_(std::make_shared<CellListener>(*this)) {}

OtherAppsViewController::~OtherAppsViewController() = default;

// Builds two layers that both fill the root, the scrolling grid and the message, of which
// updateViews shows one at a time. The members are set before the layout hook that uses them, and
// the finished root is handed over last.
void OtherAppsViewController::loadView() {
  auto* root = new OtherAppsRootView(Rect::make(0, 0, 600, 520));
  auto* area = new NoBackgroundScrollView;
  area->setFrameShape(QFrame::NoFrame);
  area->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  auto* grid = new OtherAppsGrid(Rect::make(0, 0, 600, 520));
  area->setDocumentView(grid);
  auto* host = new platform::HostingView(area, root->bounds());
  addConstrainedSubview(*root, host, {.top = 0, .leading = 0, .bottom = 0, .trailing = 0});

  auto* info = new platform::FlippedView(root->bounds());
  auto* message = new platform::TextField(Rect::make(0, 0, 400, 60), bundle().localizedString("OTHER_APPS_EMPTY"));
  message->setAlignment(platform::TextAlignment::Center);
  message->setWraps(true);
  message->setTextColor(platform::Color::system("secondaryLabelColor"));
  addConstrainedSubview(*info, message, {.centerX = 0, .centerY = 0, .width = 400, .height = 60});
  addConstrainedSubview(*root, info, {.top = 0, .leading = 0, .bottom = 0, .trailing = 0});
  // Hidden at first, so the message does not appear before the first answer is known.
  info->setHiddenView(true);

  scrollView_ = host;
  collectionView_ = grid;
  infoView_ = info;
  scrollArea_ = area;
  root->didLayout = [this] {
    if (!collectionView_ || !scrollArea_) return;
    // The grid is as wide as the scroll view, less the scroll bar when the tiles need it.
    const platform::Size room = scrollView_->bounds().size;
    double width = room.width;
    // The height is first worked out for the full width. If that overflows, the scroll bar's width
    // is taken off and the height is computed again below, since a narrower grid may hold fewer
    // columns and need more rows.
    if (OtherAppsLayout::contentHeight(width, cells_.size()) > room.height) {
      width -= scrollArea_->verticalScrollBar()->sizeHint().width();
    }
    collectionView_->setFrameSize({width, OtherAppsLayout::contentHeight(width, cells_.size())});
    // Places the tiles in the same pass, so they do not lag behind the new width.
    collectionView_->layoutSubtreeIfNeeded();
  };
  setView(root);
}

void OtherAppsViewController::viewWillAppear() {
  platform::ViewController::viewWillAppear();
  styleViews();
}

void OtherAppsViewController::viewDidAppear() {
  platform::ViewController::viewDidAppear();
  // Fetches on every appearance, not just the first.
  refresh();
}

void OtherAppsViewController::styleViews() {
  if (!scrollArea_) return;
  clearScrollAreaAndAround(*scrollArea_);
}

// Each refresh takes a number and a weak pointer to alive_. The completion may run on another
// thread, so it only passes the list on; members are touched in the posted step, once alive_ is
// known to exist. If the controller is gone, done is not called.
void OtherAppsViewController::refresh(std::function<void()> done) {
  const std::uint64_t number = ++refreshesStarted_;
  std::weak_ptr<int> alive = alive_;
  Marketing::fetchOtherApps(filter_, [this, alive, number, done = std::move(done)](std::vector<OtherApp> apps) mutable {
    platform::mainRunLoop().post([this, alive, number, apps = std::move(apps), done = std::move(done)]() mutable {
      if (alive.expired()) return;
      // Drops answers that were overtaken: if refresh 2 arrives before refresh 1, newestShown_ is
      // 2 and the list of 1 is ignored. done still runs for it.
      if (number > newestShown_) {
        newestShown_ = number;
        apps_ = std::move(apps);
        updateViews();
      }
      if (done) done();
    });
  });
}

void OtherAppsViewController::updateViews() {
  if (!isViewLoaded()) return;
  scrollView_->setHiddenView(apps_.empty());
  infoView_->setHiddenView(!apps_.empty());
  reloadData();
}

void OtherAppsViewController::reloadData() {
  // Called for its effect: the view has to be loaded before tiles can be added to collectionView_.
  view();
  const int count = numberOfItems();
  // Tiles past the new end go; the others are reused for the entries now at their place.
  while (int(cells_.size()) > count) {
    // Deleting a tile also clears the QPointer held by its running icon download, whose answer is
    // then dropped.
    if (OtherAppCell* cell = cells_.back()) delete cell;
    cells_.pop_back();
  }
  for (int i = 0; i < count; ++i) itemForIndex(i);
  // The number of rows may have changed while the window did not, so a layout has to be requested
  // to resize the grid.
  view()->setNeedsLayout(true);
  view()->layoutSubtreeIfNeeded();
}

// Creates the tile for an index on first use and otherwise refills the existing one. Each call
// also starts the icon download again.
OtherAppCell* OtherAppsViewController::itemForIndex(int index) {
  if (index < 0 || index >= numberOfItems()) return nullptr;
  const OtherApp& app = apps_[std::size_t(index)];
  while (int(cells_.size()) <= index) cells_.push_back(nullptr);
  OtherAppCell* cell = cells_[std::size_t(index)];
  if (!cell) {
    cell = new OtherAppCell(Rect::make(0, 0, OtherAppsLayout::kItemSize.width, OtherAppsLayout::kItemSize.height));
    cell->setDelegate(listener_);
    collectionView_->addSubview(cell);
    platform::awakeViewTree(*cell);
    cells_[std::size_t(index)] = cell;
  }
  cell->setIndex(index);
  // A reused tile may still carry hover and selection from the entry it showed before.
  cell->resetHover();
  cell->setSelected(false);
  cell->appTitle()->setStringValue(app.name);
  cell->appSubtitle()->setStringValue(app.description(platform::currentLanguage()));
  loadIcon(*cell, app.iconUrl);
  return cell;
}

void OtherAppsViewController::loadIcon(OtherAppCell& cell, const std::string& address) {
  // Renewed before any early return, so an entry without a usable icon address also loses the old
  // picture and any download still running.
  std::weak_ptr<const int> ticket = cell.renewIconTicket();
  if (address.empty()) return;
  // Icon addresses come from the fetched document, so they must meet the same scheme rule as the
  // catalogue host.
  if (!Marketing::isFetchableUrl(address)) {
    platform::logInfo(kCategory, "An icon address is not used: {}", platform::loggable(address));
    return;
  }
  auto request = Baselith::WebRequest::makeRequest(address, false);
  if (!request) return;
  QPointer<OtherAppCell> target(&cell);
  Baselith::WebRequest::dataForRequest(*iconSession(), *request,
                                       [target, ticket](Baselith::WebResult<Baselith::DataAndResponse> answer) {
                                         if (!answer.ok() || !answer.value->response.isSuccess()) return;
                                         // Decoded in the completion, before the hop to the main
                                         // run loop, so only setting the image happens there. A
                                         // picture that fails to decode arrives as null.
                                         platform::ImageRef icon = decodeIcon(answer.value->data);
                                         platform::mainRunLoop().post([target, ticket, icon = std::move(icon)] {
                                           // The tile is gone, or it shows another entry now.
                                           if (!target || ticket.expired()) return;
                                           target->iconView()->setImage(icon);
                                         });
                                       });
}

void OtherAppsViewController::didSelectItem(int index) {
  if (index >= 0 && index < numberOfItems()) platform::Workspace::openUrl(apps_[std::size_t(index)].storeUrl);
  // Selection is cleared on all tiles after each click, so a tile acts like a button and does not
  // stay selected.
  for (OtherAppCell* cell : visibleCells()) cell->setSelected(false);
}

// Returns every tile that exists, whether or not it is scrolled into view, and skips empty places
// in cells_.
std::vector<OtherAppCell*> OtherAppsViewController::visibleCells() const {
  std::vector<OtherAppCell*> out;
  for (const auto& cell : cells_) {
    if (cell) out.push_back(cell);
  }
  return out;
}

}  // namespace Vistel
