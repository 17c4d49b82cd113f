#pragma once
// A status notifier item on the session bus: the object
// org.kde.StatusNotifierItem at /StatusNotifierItem under a bus name of its
// own, registered with the panel's org.kde.StatusNotifierWatcher, with its
// menu exported over com.canonical.dbusmenu at /MenuBar.
//
// What the panel shows:
// - IconPixmap: the pictures given (the row at its own width first, then
//   square icons that stay legible where the host shows a square only);
// - IconName / IconThemePath: for hosts that draw a named icon only, the
//   square icons written as PNG files into a private folder of the user's
//   runtime folder ($XDG_RUNTIME_DIR/<application>/status-icons, 0700),
//   under a name that changes with the picture: "<name>.png" and
//   "hicolor/<n>x<n>/apps/<name>.png" for each size. Only a changed picture
//   writes files, and the pictures before the previous one are removed (a
//   host may still be reading the previous one). Without pictures, or where
//   the folder cannot be private, the name is the application's icon
//   (IconTheme::setApplicationIcon's name, else
//   QGuiApplication::desktopFileName(), else the application name) and the
//   path its icon folder beside the program (<bin>/../share/icons) when
//   there is one;
// - XAyatanaLabel / XAyatanaLabelGuide: text that label-showing hosts draw
//   beside the icon in the panel's own font and colours; the guide is the
//   widest text the label is expected to take, so the panel keeps its room;
// - ToolTip: a title and the whole row as text;
// - Status: Active while shown, Passive while hidden.
// Each change is announced with its signal (NewIcon, XAyatanaNewLabel,
// NewToolTip, NewStatus), and only when the value really changed.
//
// When the watcher goes and comes back (a panel restart) the item registers
// again. Activate (left click), ContextMenu and Scroll are passed to the
// callbacks with the screen point (or delta and orientation) the panel gave.
//
// Main thread only.

#include <QDBusConnection>
#include <QDBusVirtualObject>
#include <QImage>
#include <QString>
#include <functional>
#include <memory>
#include <vector>

class QDBusServiceWatcher;

namespace platform {

class DBusMenuExporter;
class Menu;

class StatusNotifierItem final : public QDBusVirtualObject {
 public:
  static constexpr const char* interfaceName = "org.kde.StatusNotifierItem";
  static constexpr const char* watcherService = "org.kde.StatusNotifierWatcher";
  static constexpr const char* itemPath = "/StatusNotifierItem";
  static constexpr const char* menuPath = "/MenuBar";
  // The sizes of the square icons that hosts drawing a named icon look up.
  static constexpr int namedIconSizes[] = {22, 32, 48};

  // Whether a watcher is on the bus now.
  static bool watcherPresent(const QDBusConnection& bus);

  // Takes the bus name org.kde.StatusNotifierItem-<pid>-<n> on a session-bus
  // connection of its own (so that several items can each export the fixed
  // paths; `bus` serves when no second connection can be made), exports the item and its menu and registers with the
  // watcher when there is one (and again whenever one appears).
  StatusNotifierItem(const QDBusConnection& bus, QString id, QString title);
  ~StatusNotifierItem() override;
  StatusNotifierItem(const StatusNotifierItem&) = delete;
  StatusNotifierItem& operator=(const StatusNotifierItem&) = delete;

  const QString& serviceName() const { return service_; }
  // Whether the watcher accepted the latest registration.
  bool isRegistered() const { return registered_; }
  // How often the item registered with a watcher (tests, logs).
  int registrations() const { return registrations_; }

  // The pictures in the order hosts should prefer them, and the square
  // icons (one for each of namedIconSizes, or one picture for them all) that
  // become the named icon. Equal pictures send and write nothing; a change
  // of either sends one NewIcon.
  void setPictures(const std::vector<QImage>& pictures, const std::vector<QImage>& named = {});
  void setLabel(const QString& label, const QString& guide);
  void setToolTip(const QString& title, const QString& text);
  void setActive(bool active);
  void setMenu(std::shared_ptr<Menu> menu);
  DBusMenuExporter& menuExporter() { return *menu_; }

  const QString& label() const { return label_; }
  const QString& labelGuide() const { return guide_; }
  // Signals sent so far (each counts the changes the panel was told of).
  int labelsSent() const { return labelsSent_; }
  int picturesSent() const { return picturesSent_; }
  // What hosts drawing a named icon look up.
  const QString& iconName() const { return iconName_; }
  const QString& iconThemePath() const { return iconThemePath_; }

  std::function<void(int x, int y)> onActivate;
  std::function<void(int x, int y)> onContextMenu;
  std::function<void(int delta, bool horizontal)> onScroll;

  // QDBusVirtualObject
  QString introspect(const QString& path) const override;
  bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override;

 private:
  void registerWithWatcher();
  void emitSignal(const char* name, const QVariantList& args = {});
  QVariantMap properties() const;
  // Writes the named pictures under a new name; false when they cannot be written.
  bool writeNamedIcon(const std::vector<QImage>& named);
  void useApplicationIcon();
  // Removes the files of a name written before.
  void removeNamedIcon(const QString& name);

  int number_;
  QString connectionName_;
  QDBusConnection bus_;
  QString service_;
  QString id_;
  QString title_;
  bool exported_ = false;
  bool registered_ = false;
  int registrations_ = 0;
  std::unique_ptr<DBusMenuExporter> menu_;
  std::unique_ptr<QDBusServiceWatcher> watcher_;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);

  QVariant pixmaps_;  // a(iiay)
  std::vector<QImage> pictures_;
  std::vector<QImage> named_;
  QString iconName_;
  QString iconThemePath_;
  QString folder_;                     // where named icons are written; empty: none
  std::vector<QString> writtenNames_;  // the current name last
  int iconSerial_ = 0;
  QString label_, guide_;
  QString tipTitle_, tipText_;
  bool active_ = true;
  int labelsSent_ = 0;
  int picturesSent_ = 0;
};

}  // namespace platform
