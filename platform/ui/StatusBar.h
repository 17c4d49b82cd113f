#pragma once
// The status bar: items with a button whose image, title and hosted views are
// rendered to a picture of the item's length and the bar's thickness. How
// an item reaches the panel is chosen once, at first use, and logged:
// - where the panel runs a StatusNotifierWatcher on the session bus, each
//   item is a status notifier item of its own (StatusNotifierItem.h): the
//   picture at its own width, the item's texts as the label that
//   label-showing panels draw beside it, the texts as tooltip, the menu over
//   dbusmenu;
// - in an XEmbed tray (X11) the host decides the slot: the icon is drawn
//   for the slot's size from the first one or two readings (LegibleIcon.h;
//   the picture when the item has none), in the tray's own text colour
//   where it tells one, the texts as tooltip;
// - without a tray, a dock bar window at the top right of the screen's free
//   area reserves its edge (EWMH struts) and shows the items in a row.
// Without a display and without a watcher the items are rendered but not
// shown. A watcher that appears later (a panel started after the program)
// takes the items over. A left click opens the item's menu.

#include <QImage>
#include <any>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/core/Image.h"
#include "platform/ui/Font.h"
#include "platform/ui/LegibleIcon.h"
#include "platform/ui/ObserverList.h"
#include "platform/ui/View.h"

class QSystemTrayIcon;
class QDBusServiceWatcher;

namespace platform {

class StatusNotifierItem;

class Menu;
class StatusItem;
class StatusBarWindow;

class StatusBarButton final : public View {
 public:
  enum class ImagePosition { NoImage, ImageOnly, ImageLeft, ImageRight, ImageBelow, ImageAbove, ImageOverlaps };

  explicit StatusBarButton(StatusItem* item);

  ImageRef image() const { return image_; }
  void setImage(ImageRef image);
  const std::string& title() const { return title_; }
  void setTitle(std::string title);
  const Font& font() const { return font_; }
  void setFont(Font font);
  ImagePosition imagePosition() const { return imagePosition_; }
  void setImagePosition(ImagePosition position);
  // What a click runs when the item has no menu; the target is kept for the caller.
  std::any target;
  std::function<void()> action;
  bool isHighlighted() const { return highlighted_; }
  void setHighlighted(bool highlighted);

  // Width the image and title need (without hosted views).
  double contentWidth() const;
  StatusItem* statusItem() const { return item_; }

  void draw(GraphicsContext& context, const Rect& dirty) override;
  void hostedContentChanged() override;

 private:
  StatusItem* item_;
  ImageRef image_;
  std::string title_;
  Font font_ = Font::system(13);
  ImagePosition imagePosition_ = ImagePosition::ImageLeft;
  bool highlighted_ = false;
};

class StatusItem {
 public:
  static constexpr double variableLength = -1;
  static constexpr double squareLength = -2;

  ~StatusItem();
  StatusItem(const StatusItem&) = delete;
  StatusItem& operator=(const StatusItem&) = delete;

  double length() const { return length_; }
  void setLength(double length);
  // The width in points the item takes: its length, or for a variable length
  // what the image, title and hosted views need, or the thickness when square.
  double effectiveLength() const;
  bool isVisible() const { return visible_; }
  void setVisible(bool visible);
  // Called synchronously with the new value whenever visibility is set.
  int addVisibilityObserver(std::function<void(bool)> fn);
  void removeVisibilityObserver(int id);

  StatusBarButton* button() const { return button_; }
  const std::shared_ptr<Menu>& menu() const { return menu_; }
  void setMenu(std::shared_ptr<Menu> menu);

  // Renders the item now (normally coalesced after a change of its content,
  // its length or the application's appearance; nothing is rendered while
  // nothing changed). A picture equal to the previous one is not handed to
  // the tray or the bar window again.
  void renderNow();
  // The latest picture of the item (device pixels; its device pixel ratio set).
  const QImage& renderedImage() const { return image_; }
  // Where the item is on the screen (y down), when it is shown.
  std::optional<Rect> screenRect() const;
  // What a left click does: opens the menu below the point, or runs the action.
  void click(Point screenLocation);

  // The item's content as short texts in reading order, each a value with
  // its sign as the picture shows it ("↑ 2 KB/s"), and a guide: the widest
  // label the texts are expected to make. The label is the texts joined with
  // spaces; the tooltip lists them (icon-sized slots show the readings).
  // Nothing is sent to the panel when they did not change.
  void setTexts(std::vector<std::string> texts, std::string guide);
  const std::vector<std::string>& texts() const { return texts_; }
  // The values icon-sized slots show, as numbers (the first two, one per
  // line; LegibleIcon.h). Nothing is sent when they did not change.
  void setReadings(std::vector<IconReading> readings);
  const std::vector<IconReading>& readings() const { return readings_; }
  std::string label() const;
  const std::string& labelGuide() const { return guide_; }
  // The status notifier item showing this item (null outside that mode).
  StatusNotifierItem* notifierItem() const { return notifier_.get(); }

 private:
  friend class StatusBar;
  friend class StatusBarButton;
  explicit StatusItem(double length);
  void contentChanged();
  void attachBackend();
  void detachBackend();
  // Hands the latest picture and texts to the tray or the notifier item.
  void sendToPanel();
  // legibleIcon() of the readings, drawn once per size until readings or colours change.
  const QImage& legibleIconOfSize(int side, const IconColors& colors);
  // The tray's own text colour, asked of it when the tray icon is made.
  void readTrayColors();

  double length_;
  bool visible_ = true;
  StatusBarButton* button_;
  std::shared_ptr<Menu> menu_;
  QImage image_;
  bool renderScheduled_ = false;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
  int appearanceObserver_ = -1;
  ObserverList<bool> visibilityObservers_;
  std::vector<std::string> texts_;
  std::string guide_;
  std::vector<IconReading> readings_;
  std::vector<IconReading> iconReadings_;
  IconColors iconColors_;
  std::optional<QColor> trayText_;
  std::vector<std::pair<int, QImage>> icons_;
  QImage trayIcon_;
  std::unique_ptr<QSystemTrayIcon> tray_;
  std::unique_ptr<StatusNotifierItem> notifier_;
};

using StatusItemRef = std::shared_ptr<StatusItem>;

class StatusBar {
 public:
  enum class Mode { Notifier, Tray, Window, Offscreen };

  // The desktop's status bar, set up on first use.
  static StatusBar& system();
  // Shows the items in the bar window even where the desktop has a tray
  // (whose square slot shrinks a wide item). Takes effect only when called
  // before the first use of system().
  static void preferBarWindow();
  ~StatusBar();

  Mode mode() const { return mode_; }
  // Height of the bar in points: the height of every item's picture.
  double thickness() const { return 22; }
  StatusItemRef statusItem(double length = StatusItem::variableLength);
  void removeStatusItem(const StatusItemRef& item);
  const std::vector<StatusItemRef>& items() const { return items_; }
  // The fallback bar window (Window mode only).
  QWidget* barWindow() const;
  // Where the bar window goes on a screen whose free area (without the
  // panels that reserve their edges) is `area`: at its top right, as wide as
  // the row or, when the row is wider, the area's width.
  static Rect barWindowFrame(const Rect& area, double rowWidth, double thickness);

 private:
  friend class StatusItem;
  friend class StatusBarWindow;
  StatusBar();
  void itemChanged(StatusItem* item);
  // Hands every item to the panel's watcher, which appeared after the start.
  void useNotifierItems();

  Mode mode_ = Mode::Offscreen;
  std::vector<StatusItemRef> items_;
  std::unique_ptr<StatusBarWindow> window_;
  std::unique_ptr<QDBusServiceWatcher> panelWatcher_;
};

}  // namespace platform
