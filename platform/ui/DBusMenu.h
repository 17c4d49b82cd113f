#pragma once
// A Menu exported on the session bus as com.canonical.dbusmenu, the menu
// protocol of status notifier items: the panel asks for the layout (every
// entry with its label, enabled and visible state, check mark, shortcut and
// submenu), tells the menu that it is about to open (the menu's
// menuNeedsUpdate runs then, as it does before a QMenu shows) and sends the
// clicks, which run the entry's action on the next turn of the event loop.
//
// Entries keep their id for as long as the MenuItem object lives, so that a
// click on a layout the panel fetched a moment ago reaches the same entry;
// the root is id 0. The layout revision goes up, and LayoutUpdated is sent,
// only when the layout the panel would see changed.
//
// Main thread only.

#include <QDBusConnection>
#include <QDBusVirtualObject>
#include <QList>
#include <QString>
#include <QVariantMap>
#include <memory>
#include <vector>

namespace platform {

class Menu;
class MenuItem;

// One node of a dbusmenu layout: (ia{sv}av).
struct DBusMenuLayout {
  int id = 0;
  QVariantMap properties;
  QList<DBusMenuLayout> children;
  bool operator==(const DBusMenuLayout& other) const;
};

class DBusMenuExporter final : public QDBusVirtualObject {
 public:
  static constexpr const char* interfaceName = "com.canonical.dbusmenu";

  // Exports nothing until registered on a connection under a path.
  DBusMenuExporter();
  ~DBusMenuExporter() override;

  bool registerOn(QDBusConnection connection, const QString& path);
  void unregister();
  const QString& path() const { return path_; }

  void setMenu(std::shared_ptr<Menu> menu);
  const std::shared_ptr<Menu>& menu() const { return menu_; }

  // The layout from the entry with the id down (the whole menu for 0), as
  // the panel gets it; absent entries give an empty root.
  DBusMenuLayout layout(int parentId = 0, int depth = -1);
  unsigned revision() const { return revision_; }
  // Runs the entry's action as a click on it does (false for an unknown id
  // or an entry that cannot be chosen).
  bool click(int id);
  // Brings the entry's submenu (the whole menu for 0) up to date before it
  // opens; true when its layout changed.
  bool aboutToShow(int id);

  // QDBusVirtualObject
  QString introspect(const QString& path) const override;
  bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override;

 private:
  int idOf(const std::shared_ptr<MenuItem>& item);
  std::shared_ptr<MenuItem> itemWithId(int id) const;
  Menu* menuWithId(int id) const;
  DBusMenuLayout build(Menu& menu, int id, int depth);
  QVariantMap propertiesOf(MenuItem& item);
  // Builds the whole layout again and announces a new revision when it changed.
  bool refreshLayout();
  void emitLayoutUpdated(int parent);

  QDBusConnection connection_;
  QString path_;
  std::shared_ptr<Menu> menu_;
  struct Known {
    std::weak_ptr<MenuItem> item;
    const MenuItem* address;
    int id;
  };
  std::vector<Known> ids_;
  int nextId_ = 1;
  unsigned revision_ = 1;
  DBusMenuLayout last_;
};

}  // namespace platform
