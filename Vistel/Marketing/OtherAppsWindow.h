#pragma once
// The content of the catalogue window: a scrolling grid of tiles, one per
// entry of the maker's other applications (icon, name, a one-line
// description in German or English); a click opens the entry's web page.
// When the catalogue is empty or its fetch failed, an information view takes
// the grid's place. Made by Marketing::makeOtherAppsViewController; whoever
// shows it sets `filter` first to leave an entry out.
//
// Every appearance fetches the catalogue anew. Answers are taken on the main
// thread and only when they are still wanted:
// - a fetch that finishes after a newer one has been shown is dropped, so a
//   slow older answer never replaces a newer list;
// - an answer that arrives after the controller is gone does nothing.
// Tiles are reused when the grid reloads: a reused tile clears its old icon
// at once and takes only the icon asked for its current entry; an icon that
// arrives for a tile that is gone or now shows another entry is dropped.
// Icons are downloaded (at most Marketing::kMaximumIconBytes, 2xx only, from
// https or a loopback http host) and decoded off the main thread with a
// pixel limit (kMaximumIconPixels); anything else leaves the icon empty.
// Main thread only.

#include <QPointer>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Vistel/Marketing/OtherApps.h"
#include "Vistel/Tiles/TileView.h"
#include "platform/ui/Controls.h"
#include "platform/ui/HostingView.h"
#include "platform/ui/Window.h"

namespace Vistel {

class NoBackgroundScrollView;

// One tile of the grid. Its icon ticket changes whenever the tile is given
// another entry; an icon download holds the ticket it was started for.
class OtherAppCell : public TileView {
 public:
  static constexpr const char* identifier = "OtherAppCell";
  explicit OtherAppCell(const platform::Rect& frame = {});

  platform::ImageView* iconView() const { return iconView_; }
  platform::TextField* appTitle() const { return appTitle_; }
  platform::TextField* appSubtitle() const { return appSubtitle_; }

  // A new ticket: the icon is cleared and earlier tickets lapse.
  std::weak_ptr<const int> renewIconTicket();
  int index() const { return index_; }
  void setIndex(int index) { index_ = index; }

 private:
  platform::ImageView* iconView_;
  platform::TextField* appTitle_;
  platform::TextField* appSubtitle_;
  std::shared_ptr<const int> iconTicket_;
  int index_ = -1;
};

// Item geometry of the grid: items of kItemSize, kLineSpacing between
// rows, kInteritemSpacing between columns, inside the insets; as many
// columns as fit (at least one), rows filled left to right.
struct OtherAppsLayout {
  static constexpr platform::Size kItemSize{256, 232};
  static constexpr double kLineSpacing = 16;
  static constexpr double kInteritemSpacing = 8;
  static constexpr double kInsetTop = 24, kInsetLeft = 24, kInsetBottom = 24, kInsetRight = 32;

  static int columns(double width);
  // The frames (top-down coordinates) of `count` items in a grid that wide.
  static std::vector<platform::Rect> itemFrames(double width, std::size_t count);
  // The height the grid needs for `count` items.
  static double contentHeight(double width, std::size_t count);
};

// The grid inside the scroll view: it lays its tiles out by OtherAppsLayout
// and keeps them for reuse.
class OtherAppsGrid : public platform::FlippedView {
 public:
  using platform::FlippedView::FlippedView;
  void layout() override;
};

// Decodes icon bytes (PNG, JPEG, SVG, ...) into an image of at most
// kMaximumIconSide points a side; null when they are no image or larger
// than kMaximumIconPixels. Safe on any thread.
inline constexpr int kMaximumIconPixels = 2048 * 2048;
inline constexpr int kMaximumIconSide = 256;
platform::ImageRef decodeIcon(const std::string& data);

class OtherAppsViewController : public platform::ViewController {
 public:
  static constexpr const char* storyboard = "OtherApps";
  // Registers the scene "OtherApps" (once).
  static void registerScene();

  OtherAppsViewController();
  ~OtherAppsViewController() override;

  // The scene's parts, there once the view is loaded.
  platform::HostingView* scrollView() const { return scrollView_; }
  OtherAppsGrid* collectionView() const { return collectionView_; }
  platform::View* infoView() const { return infoView_; }

  const std::vector<OtherApp>& apps() const { return apps_; }
  void setApps(std::vector<OtherApp> apps) { apps_ = std::move(apps); }
  const std::optional<std::string>& filter() const { return filter_; }
  void setFilter(std::optional<std::string> filter) { filter_ = std::move(filter); }

  // Fetches the catalogue; its answer replaces `apps` (on the main thread)
  // and updates the views, then `done` runs (also when the answer is dropped
  // for a newer one). Nothing runs once the controller is gone.
  void refresh(std::function<void()> done = {});
  // Clears the backgrounds around the grid.
  void styleViews();

  // The grid's data: one section of apps().size() items.
  int numberOfItems() const { return int(apps_.size()); }
  // The tile for an item, reused where one exists, filled with its entry.
  OtherAppCell* itemForIndex(int index);
  // A click on an item: opens its web page; an index outside the list does
  // nothing. No tile stays selected.
  void didSelectItem(int index);
  // Builds the tiles anew from apps() and lays them out.
  void reloadData();
  // The tiles on screen, in order.
  std::vector<OtherAppCell*> visibleCells() const;

  void loadView() override;
  void viewWillAppear() override;
  void viewDidAppear() override;

 private:
  class CellListener;
  void updateViews();
  void loadIcon(OtherAppCell& cell, const std::string& address);

  QPointer<platform::HostingView> scrollView_;
  QPointer<OtherAppsGrid> collectionView_;
  QPointer<platform::View> infoView_;
  NoBackgroundScrollView* scrollArea_ = nullptr;
  std::vector<OtherApp> apps_;
  std::optional<std::string> filter_;
  std::vector<QPointer<OtherAppCell>> cells_;
  std::shared_ptr<CellListener> listener_;
  // Lives as long as the controller; answers hold it weakly.
  std::shared_ptr<int> alive_ = std::make_shared<int>(0);
  std::uint64_t refreshesStarted_ = 0;
  std::uint64_t newestShown_ = 0;
};

}  // namespace Vistel
