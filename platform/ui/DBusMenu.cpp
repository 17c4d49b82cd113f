/*
 * Exports a Menu on D-Bus as a com.canonical.dbusmenu object, so that a desktop panel can show it.
 * refreshLayout turns the live menu into a tree of ids and properties, keeps it in last_, and
 * raises the revision and signals only when the tree changed. handleMessage answers queries and
 * checks ids against that snapshot, while openings and clicks go from the id back to the live
 * item. Ids stay with an item for as long as it lives, so numbers the panel already holds keep
 * their meaning across refreshes.
 */
#include "platform/ui/DBusMenu.h"

#include <QDBusArgument>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusVariant>
#include <QMetaType>
#include <QStringList>
#include <QTimer>
#include <algorithm>

#include "platform/core/Log.h"
#include "platform/ui/Menu.h"

namespace platform {

// (ia{sv}): the properties of one entry.
struct DBusMenuItemProperties {
  int id = 0;
  QVariantMap properties;
};

// (isvu): one event of EventGroup.
struct DBusMenuEvent {
  int id = 0;
  QString eventId;
  QDBusVariant data;
  uint timestamp = 0;
};

}  // namespace platform

// The macros specialise a Qt template and therefore stand outside the namespace. They let a
// QVariant carry these types.
Q_DECLARE_METATYPE(platform::DBusMenuLayout)
Q_DECLARE_METATYPE(platform::DBusMenuItemProperties)
Q_DECLARE_METATYPE(platform::DBusMenuEvent)

namespace platform {

// Writes the form (ia{sv}av). D-Bus signatures cannot be recursive, so each child travels inside a
// variant instead of as a nested structure; the outer type then stays the same at any depth.
QDBusArgument& operator<<(QDBusArgument& out, const DBusMenuLayout& layout) {
  out.beginStructure();
  out << layout.id << layout.properties;
  out.beginArray(qMetaTypeId<QDBusVariant>());
  for (const DBusMenuLayout& child : layout.children) out << QDBusVariant(QVariant::fromValue(child));
  out.endArray();
  out.endStructure();
  return out;
}

const QDBusArgument& operator>>(const QDBusArgument& in, DBusMenuLayout& layout) {
  in.beginStructure();
  in >> layout.id >> layout.properties;
  // The target may already hold children from earlier use; without this the decoded ones would be
  // added to them.
  layout.children.clear();
  in.beginArray();
  while (!in.atEnd()) {
    QDBusVariant child;
    in >> child;
    DBusMenuLayout node;
    // QtDBus hands over a structure inside a variant as a still encoded QDBusArgument, so the
    // child has to be streamed out of it, which recurses into this operator.
    child.variant().value<QDBusArgument>() >> node;
    layout.children.push_back(std::move(node));
  }
  in.endArray();
  in.endStructure();
  return in;
}

QDBusArgument& operator<<(QDBusArgument& out, const DBusMenuItemProperties& item) {
  out.beginStructure();
  out << item.id << item.properties;
  out.endStructure();
  return out;
}

const QDBusArgument& operator>>(const QDBusArgument& in, DBusMenuItemProperties& item) {
  in.beginStructure();
  in >> item.id >> item.properties;
  in.endStructure();
  return in;
}

QDBusArgument& operator<<(QDBusArgument& out, const DBusMenuEvent& event) {
  out.beginStructure();
  // The order of the fields is the wire format isvu; the reading operator below has to take them
  // in the same order.
  out << event.id << event.eventId << event.data << event.timestamp;
  out.endStructure();
  return out;
}

const QDBusArgument& operator>>(const QDBusArgument& in, DBusMenuEvent& event) {
  in.beginStructure();
  in >> event.id >> event.eventId >> event.data >> event.timestamp;
  in.endStructure();
  return in;
}

// Compares whole trees, the order of children included, so moving an entry counts as a change for
// refreshLayout.
bool DBusMenuLayout::operator==(const DBusMenuLayout& other) const {
  return id == other.id && properties == other.properties && children == other.children;
}

namespace {

void registerTypes() {
  // A static initializer runs once, however many exporters are created. The lists are registered
  // besides their elements, because QtDBus needs to know each type that it sends or casts to.
  static const bool done = [] {
    qDBusRegisterMetaType<DBusMenuLayout>();
    qDBusRegisterMetaType<DBusMenuItemProperties>();
    qDBusRegisterMetaType<QList<DBusMenuItemProperties>>();
    qDBusRegisterMetaType<DBusMenuEvent>();
    qDBusRegisterMetaType<QList<DBusMenuEvent>>();
    qDBusRegisterMetaType<QList<int>>();
    qDBusRegisterMetaType<QList<QStringList>>();
    return true;
  }();
  (void)done;
}

// The panel shows "_" as the mark of the next letter's mnemonic: doubled, it shows itself.
QString escapedLabel(const std::string& title) { return QString::fromStdString(title).replace('_', "__"); }

// "Ctrl+Q" as the panel's key list [["Control", "Q"]].
QList<QStringList> shortcutOf(const std::string& key) {
  // No key gives an empty list, and propertiesOf then leaves the shortcut out.
  if (key.empty()) return {};
  QStringList parts;
  for (const QString& part : QString::fromStdString(key).split('+', Qt::SkipEmptyParts)) {
    QString lower = part.toLower();
    if (lower == "ctrl" || lower == "control") {
      parts << "Control";
    } else if (lower == "alt") {
      parts << "Alt";
    } else if (lower == "shift") {
      parts << "Shift";
    } else if (lower == "meta" || lower == "super") {
      parts << "Super";
    } else {
      // Anything that is not a known modifier passes with its case unchanged: "ctrl+Shift+q"
      // becomes [["Control", "Shift", "q"]].
      parts << part;
    }
  }
  return {parts};
}

// A missing property yields an invalid QVariant, which GetProperty turns into an error reply.
QVariant layoutProperty(const DBusMenuLayout& layout, const QString& name) { return layout.properties.value(name); }

// The entry with the id in a layout, or null.
const DBusMenuLayout* findNode(const DBusMenuLayout& layout, int id) {
  // Searches depth first. The pointer leads into the given tree, so one taken from last_ must not
  // be kept across refreshLayout, which replaces that tree.
  if (layout.id == id) return &layout;
  for (const DBusMenuLayout& child : layout.children) {
    if (const DBusMenuLayout* found = findNode(child, id)) return found;
  }
  return nullptr;
}

// Depth counts the levels below the node: 0 copies the node alone, 1 adds its direct children, and
// a negative depth copies everything.
DBusMenuLayout trimmed(const DBusMenuLayout& layout, int depth) {
  DBusMenuLayout out{layout.id, layout.properties, {}};
  if (depth == 0) return out;
  for (const DBusMenuLayout& child : layout.children)
    out.children.push_back(trimmed(child, depth < 0 ? -1 : depth - 1));
  return out;
}

QVariantMap filtered(const QVariantMap& properties, const QStringList& names) {
  // An empty list of names asks for all properties; a name the entry lacks is left out without an
  // error.
  if (names.isEmpty()) return properties;
  QVariantMap out;
  for (const QString& name : names) {
    if (properties.contains(name)) out.insert(name, properties.value(name));
  }
  return out;
}

// The input signatures declared here are the ones handleMessage compares with, so a change to a
// method has to be made in both places.
const char* kIntrospection = R"xml(<node>
 <interface name="com.canonical.dbusmenu">
  <property name="Version" type="u" access="read"/>
  <property name="TextDirection" type="s" access="read"/>
  <property name="Status" type="s" access="read"/>
  <property name="IconThemePath" type="as" access="read"/>
  <method name="GetLayout">
   <arg type="i" name="parentId" direction="in"/>
   <arg type="i" name="recursionDepth" direction="in"/>
   <arg type="as" name="propertyNames" direction="in"/>
   <arg type="u" name="revision" direction="out"/>
   <arg type="(ia{sv}av)" name="layout" direction="out"/>
  </method>
  <method name="GetGroupProperties">
   <arg type="ai" name="ids" direction="in"/>
   <arg type="as" name="propertyNames" direction="in"/>
   <arg type="a(ia{sv})" name="properties" direction="out"/>
  </method>
  <method name="GetProperty">
   <arg type="i" name="id" direction="in"/>
   <arg type="s" name="name" direction="in"/>
   <arg type="v" name="value" direction="out"/>
  </method>
  <method name="Event">
   <arg type="i" name="id" direction="in"/>
   <arg type="s" name="eventId" direction="in"/>
   <arg type="v" name="data" direction="in"/>
   <arg type="u" name="timestamp" direction="in"/>
  </method>
  <method name="EventGroup">
   <arg type="a(isvu)" name="events" direction="in"/>
   <arg type="ai" name="idErrors" direction="out"/>
  </method>
  <method name="AboutToShow">
   <arg type="i" name="id" direction="in"/>
   <arg type="b" name="needUpdate" direction="out"/>
  </method>
  <method name="AboutToShowGroup">
   <arg type="ai" name="ids" direction="in"/>
   <arg type="ai" name="updatesNeeded" direction="out"/>
   <arg type="ai" name="idErrors" direction="out"/>
  </method>
  <signal name="ItemsPropertiesUpdated">
   <arg type="a(ia{sv})" name="updatedProps" direction="out"/>
   <arg type="a(ias)" name="removedProps" direction="out"/>
  </signal>
  <signal name="LayoutUpdated">
   <arg type="u" name="revision" direction="out"/>
   <arg type="i" name="parent" direction="out"/>
  </signal>
  <signal name="ItemActivationRequested">
   <arg type="i" name="id" direction="out"/>
   <arg type="u" name="timestamp" direction="out"/>
  </signal>
 </interface>
</node>
)xml";

}  // namespace

DBusMenuExporter::DBusMenuExporter() : connection_(QString()) { registerTypes(); }

DBusMenuExporter::~DBusMenuExporter() { unregister(); }

bool DBusMenuExporter::registerOn(QDBusConnection connection, const QString& path) {
  // Goes first, while connection_ and path_ still name the earlier registration.
  unregister();
  connection_ = connection;
  path_ = path;
  if (!connection_.registerVirtualObject(path_, this, QDBusConnection::SingleNode)) {
    logWarning("platform/ui", "status menu: cannot export the menu at {} on the session bus: {}", path_.toStdString(),
               connection_.lastError().message().toStdString());
    // An empty path means "not exported": unregister and emitLayoutUpdated test it and then leave
    // the bus alone.
    path_.clear();
    return false;
  }
  return true;
}

void DBusMenuExporter::unregister() {
  if (!path_.isEmpty() && connection_.isConnected()) connection_.unregisterObject(path_);
  path_.clear();
}

void DBusMenuExporter::setMenu(std::shared_ptr<Menu> menu) {
  menu_ = std::move(menu);
  // Signals only if the new menu gives a different tree. A null menu gives an empty one.
  refreshLayout();
}

int DBusMenuExporter::idOf(const std::shared_ptr<MenuItem>& item) {
  for (const Known& known : ids_) {
    // A new item can be allocated at the address of a destroyed one, so a matching address is not
    // enough; the weak pointer must still lead to this very item.
    if (known.address == item.get() && known.item.lock() == item) return known.id;
  }
  // Entries of destroyed items are dropped only when a new one is about to be added, which keeps
  // the list from growing with menus that are rebuilt often.
  std::erase_if(ids_, [](const Known& known) { return known.item.expired(); });
  ids_.push_back({item, item.get(), nextId_});
  // The counter only moves forward, so the id of a destroyed item is not handed to a later one.
  return nextId_++;
}

std::shared_ptr<MenuItem> DBusMenuExporter::itemWithId(int id) const {
  for (const Known& known : ids_) {
    // An item that has been destroyed gives null here, just like an unknown id.
    if (known.id == id) return known.item.lock();
  }
  return nullptr;
}

Menu* DBusMenuExporter::menuWithId(int id) const {
  // Id 0 stands for the menu itself, which has no MenuItem. Other ids lead to a menu only if their
  // item has a submenu.
  if (id == 0) return menu_.get();
  auto item = itemWithId(id);
  return item ? item->submenu().get() : nullptr;
}

QVariantMap DBusMenuExporter::propertiesOf(MenuItem& item) {
  QVariantMap p;
  if (item.isSeparator()) {
    p.insert("type", QString("separator"));
    return p;
  }
  p.insert("label", escapedLabel(item.title()));
  // As in the QMenu: an entry without an action, submenu or view cannot be chosen.
  bool enabled = item.isEnabled() && (item.hasAction() || item.submenu() || item.view());
  // The protocol takes entries as enabled by default, so only the exception is sent. The same
  // holds for the toggle properties of an entry that is off.
  if (!enabled) p.insert("enabled", false);
  if (item.state() != MenuItem::State::Off) {
    p.insert("toggle-type", QString("checkmark"));
    // A state that is neither Off nor On is sent as -1, which the protocol shows as indeterminate.
    p.insert("toggle-state", item.state() == MenuItem::State::On ? 1 : -1);
  }
  if (item.submenu()) p.insert("children-display", QString("submenu"));
  auto shortcut = shortcutOf(item.keyEquivalent());
  if (!shortcut.isEmpty()) p.insert("shortcut", QVariant::fromValue(shortcut));
  return p;
}

// Depth works as in trimmed. Building also assigns ids to items that have none yet, so it changes
// ids_ and is not a mere read.
DBusMenuLayout DBusMenuExporter::build(Menu& menu, int id, int depth) {
  DBusMenuLayout node;
  node.id = id;
  node.properties.insert("children-display", QString("submenu"));
  if (depth == 0) return node;
  for (const auto& item : menu.items()) {
    // Hidden entries are left out of the tree altogether, so once the snapshot is refreshed
    // handleMessage treats their ids as unknown.
    if (item->isHidden()) continue;
    DBusMenuLayout child;
    int childId = idOf(item);
    if (item->submenu()) {
      child = build(*item->submenu(), childId, depth < 0 ? -1 : depth - 1);
    } else {
      child.id = childId;
    }
    // Replaces what the recursive call put there: a submenu's entry needs its own label, state and
    // shortcut, and propertiesOf sets children-display again.
    child.properties = propertiesOf(*item);
    node.children.push_back(std::move(child));
  }
  return node;
}

DBusMenuLayout DBusMenuExporter::layout(int parentId, int depth) {
  if (!menu_) return DBusMenuLayout{};
  // Hosts that ask for the layout without announcing the opening first
  // still get entries.
  if (parentId == 0 && menu_->items().empty() && menu_->menuNeedsUpdate) {
    menu_->menuNeedsUpdate(*menu_);
    // The filled menu must reach last_ before the lookup below, or the answer would still be the
    // empty tree.
    refreshLayout();
  }
  const DBusMenuLayout* node = findNode(last_, parentId);
  // An unknown parent gets a node with its id and nothing else, not an error.
  if (!node) return DBusMenuLayout{parentId, {}, {}};
  return trimmed(*node, depth);
}

bool DBusMenuExporter::refreshLayout() {
  DBusMenuLayout now = menu_ ? build(*menu_, 0, -1) : DBusMenuLayout{};
  // Without this comparison each refresh would signal a change and have the panel fetch an
  // identical layout again.
  if (now == last_) return false;
  last_ = std::move(now);
  // Raised before the signal is sent, so that the signal carries the number of the new layout.
  // Parent 0 declares the whole tree changed.
  ++revision_;
  emitLayoutUpdated(0);
  return true;
}

void DBusMenuExporter::emitLayoutUpdated(int parent) {
  if (path_.isEmpty()) return;
  QDBusMessage signal = QDBusMessage::createSignal(path_, interfaceName, "LayoutUpdated");
  signal << revision_ << parent;
  connection_.send(signal);
}

bool DBusMenuExporter::aboutToShow(int id) {
  Menu* menu = menuWithId(id);
  if (!menu) return false;
  // The order matters: the callback may fill the menu, the refresh then publishes those entries,
  // and only after that is the menu told that it opens. The result tells the panel whether to
  // fetch the layout again.
  if (menu->menuNeedsUpdate) menu->menuNeedsUpdate(*menu);
  bool changed = refreshLayout();
  if (menu->menuWillOpen) menu->menuWillOpen(*menu);
  return changed;
}

bool DBusMenuExporter::click(int id) {
  auto item = itemWithId(id);
  // Runs some time after the event was accepted, so everything is checked again on the live item:
  // by now it may be gone, disabled or without an action.
  if (!item || item->isSeparator() || !item->isEnabled() || !item->hasAction()) return false;
  // Only an entry that is still in its menu runs.
  Menu* owner = item->menu();
  if (!owner || owner->indexOf(item.get()) < 0) return false;
  // The local shared pointer keeps the item alive during the call, even if its action removes it
  // from the menu.
  item->perform();
  return true;
}

QString DBusMenuExporter::introspect(const QString&) const {
  QString xml = kIntrospection;
  // The connection adds the <node> wrapper itself.
  xml.remove("<node>\n").remove("</node>\n");
  return xml;
}

// Returns true once a reply was sent; false leaves the message to QtDBus as not handled. The menu
// methods compare the signature before they touch args, which is what makes the fixed indexes
// valid.
bool DBusMenuExporter::handleMessage(const QDBusMessage& message, const QDBusConnection& connection) {
  const QString member = message.member();
  const QVariantList args = message.arguments();
  auto reply = [&](const QVariantList& values) {
    connection.send(message.createReply(values));
    return true;
  };
  auto fail = [&](const QString& text) {
    connection.send(message.createErrorReply(QDBusError::InvalidArgs, text));
    return true;
  };

  if (message.interface() == "org.freedesktop.DBus.Properties") {
    // The u suffix matters: the introspection declares Version as unsigned, and a plain 3 would go
    // out as a signed integer.
    QVariantMap all{{"Version", 3u},
                    {"TextDirection", QString("ltr")},
                    {"Status", QString("normal")},
                    {"IconThemePath", QStringList{}}};
    if (member == "GetAll") return reply({all});
    if (member == "Get" && args.size() == 2) {
      QString name = args[1].toString();
      if (!all.contains(name)) return fail("no property " + name);
      // Get is declared to return a variant, so the value is wrapped; otherwise the bare type
      // would be sent.
      return reply({QVariant::fromValue(QDBusVariant(all.value(name)))});
    }
    if (member == "Set") {
      connection.send(message.createErrorReply(QDBusError::PropertyReadOnly, "the menu's properties are read-only"));
      return true;
    }
    return false;
  }
  // D-Bus lets a caller omit the interface, so an empty one is accepted.
  if (!message.interface().isEmpty() && message.interface() != interfaceName) return false;

  if (member == "GetLayout" && message.signature() == "iias") {
    // Must come before revision_ is read for the reply: layout() may fill an empty menu and raise
    // the revision.
    DBusMenuLayout node = layout(args[0].toInt(), args[1].toInt());
    QStringList names = qdbus_cast<QStringList>(args[2]);
    // A std::function, because the lambda has to call itself by name to filter the properties at
    // every level.
    std::function<void(DBusMenuLayout&)> keep = [&](DBusMenuLayout& n) {
      n.properties = filtered(n.properties, names);
      for (auto& child : n.children) keep(child);
    };
    keep(node);
    return reply({revision_, QVariant::fromValue(node)});
  }
  if (member == "GetGroupProperties" && message.signature() == "aias") {
    QList<int> ids = qdbus_cast<QList<int>>(args[0]);
    QStringList names = qdbus_cast<QStringList>(args[1]);
    QList<DBusMenuItemProperties> out;
    for (int id : ids) {
      // Ids that are not in the snapshot are skipped, so the answer can be shorter than the
      // request.
      if (const DBusMenuLayout* node = findNode(last_, id)) out.push_back({id, filtered(node->properties, names)});
    }
    return reply({QVariant::fromValue(out)});
  }
  if (member == "GetProperty" && message.signature() == "is") {
    const DBusMenuLayout* node = findNode(last_, args[0].toInt());
    if (!node) return fail("no menu entry with this id");
    QVariant value = layoutProperty(*node, args[1].toString());
    if (!value.isValid()) return fail("the entry has no such property");
    return reply({QVariant::fromValue(QDBusVariant(value))});
  }
  auto runLater = [this](int id, const QString& eventId) {
    // Other events are accepted and acknowledged without any effect. For a click only the id is
    // kept, and click() looks the item up again when the event loop gets to it.
    if (eventId != "clicked") return;
    // Answer first: the action may open a window or a dialog.
    QTimer::singleShot(0, [this, id] { click(id); });
  };
  if (member == "Event" && message.signature() == "isvu") {
    int id = args[0].toInt();
    if (!findNode(last_, id)) return fail("no menu entry with this id");
    runLater(id, args[1].toString());
    return reply({});
  }
  if (member == "EventGroup" && message.signature() == "a(isvu)") {
    QList<DBusMenuEvent> events = qdbus_cast<QList<DBusMenuEvent>>(args[0]);
    QList<int> errors;
    for (const DBusMenuEvent& event : events) {
      if (!findNode(last_, event.id)) {
        // An unknown id is reported back but does not stop the remaining events of the group.
        errors.push_back(event.id);
        continue;
      }
      runLater(event.id, event.eventId);
    }
    return reply({QVariant::fromValue(errors)});
  }
  if (member == "AboutToShow" && message.signature() == "i") {
    int id = args[0].toInt();
    if (!findNode(last_, id)) return fail("no menu entry with this id");
    return reply({aboutToShow(id)});
  }
  if (member == "AboutToShowGroup" && message.signature() == "ai") {
    QList<int> updates, errors;
    for (int id : qdbus_cast<QList<int>>(args[0])) {
      // Looked up afresh for each id, since aboutToShow may have replaced last_ for the one
      // before: an entry that vanished through that refresh counts as an error.
      if (!findNode(last_, id)) {
        errors.push_back(id);
      } else if (aboutToShow(id)) {
        updates.push_back(id);
      }
    }
    return reply({QVariant::fromValue(updates), QVariant::fromValue(errors)});
  }
  // Reached by unknown methods and by known ones called with other argument types.
  return false;
}

}  // namespace platform
