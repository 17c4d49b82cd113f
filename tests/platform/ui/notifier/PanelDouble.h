#pragma once
// A panel on the test's private session bus, on a connection of its own: the
// StatusNotifierWatcher that items register with, and the host side that
// reads an item's properties, counts its signals and drives its menu the way
// a panel does. Calls go out asynchronously and the event loop runs until
// the answer is there, since the item answers on the same thread.

#include <QCoreApplication>
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusPendingCall>
#include <QDBusPendingCallWatcher>
#include <QDBusVariant>
#include <QDBusVirtualObject>
#include <QElapsedTimer>
#include <QImage>
#include <QObject>
#include <QStringList>
#include <map>

namespace testing_support {

// The watcher: takes registrations and tells who registered.
class WatcherDouble final : public QDBusVirtualObject {
 public:
  explicit WatcherDouble(QDBusConnection bus) : bus_(std::move(bus)) {}
  ~WatcherDouble() override { stop(); }

  bool start() {
    if (running_) return true;
    running_ = bus_.registerVirtualObject("/StatusNotifierWatcher", this, QDBusConnection::SingleNode) &&
               bus_.registerService("org.kde.StatusNotifierWatcher");
    return running_;
  }
  // The panel quits: the name and the object go, and with them every registration.
  void stop() {
    if (!running_) return;
    bus_.unregisterService("org.kde.StatusNotifierWatcher");
    bus_.unregisterObject("/StatusNotifierWatcher");
    items.clear();
    running_ = false;
  }

  QStringList items;          // registered now
  int registrationCount = 0;  // ever

  QString introspect(const QString&) const override { return {}; }
  bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override {
    if (message.member() == "RegisterStatusNotifierItem" && message.signature() == "s") {
      QString service = message.arguments().at(0).toString();
      // A bus name or a path on the caller's connection, as panels accept.
      if (service.startsWith('/')) service = message.service() + service;
      items.removeAll(service);
      items.push_back(service);
      ++registrationCount;
      connection.send(message.createReply());
      QDBusMessage signal = QDBusMessage::createSignal("/StatusNotifierWatcher", "org.kde.StatusNotifierWatcher",
                                                       "StatusNotifierItemRegistered");
      signal << service;
      connection.send(signal);
      return true;
    }
    if (message.interface() == "org.freedesktop.DBus.Properties" && message.member() == "Get") {
      QString name = message.arguments().value(1).toString();
      QVariant value;
      if (name == "RegisteredStatusNotifierItems") value = items;
      if (name == "IsStatusNotifierHostRegistered") value = true;
      if (name == "ProtocolVersion") value = 0;
      connection.send(message.createReply(QVariant::fromValue(QDBusVariant(value))));
      return true;
    }
    return false;
  }

 private:
  QDBusConnection bus_;
  bool running_ = false;
};

// Counts the signals an item sends, by name.
class SignalCounter : public QObject {
  Q_OBJECT
 public:
  std::map<QString, int> counts;
  std::map<QString, QStringList> lastArguments;
 public slots:
  void received(const QDBusMessage& message) {
    ++counts[message.member()];
    QStringList& last = lastArguments[message.member()];
    last.clear();
    for (const QVariant& v : message.arguments()) last << v.toString();
  }
};

struct Picture {
  int width = 0;
  int height = 0;
  QByteArray bytes;
  // The pixel at (x, y) as ARGB.
  QColor at(int x, int y) const {
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.constData()) + (y * width + x) * 4;
    return QColor(p[1], p[2], p[3], p[0]);
  }
};

class PanelDouble {
 public:
  PanelDouble() : bus_(QDBusConnection::connectToBus(QDBusConnection::SessionBus, "panel-double")), watcher_(bus_) {}
  ~PanelDouble() {
    watcher_.stop();
    QDBusConnection::disconnectFromBus("panel-double");
  }

  WatcherDouble& watcher() { return watcher_; }
  QDBusConnection& bus() { return bus_; }

  // Calls a method and waits for the answer.
  QDBusMessage call(const QString& service, const QString& path, const QString& interface, const QString& member,
                    const QVariantList& args = {}) {
    QDBusMessage message = QDBusMessage::createMethodCall(service, path, interface, member);
    message.setArguments(args);
    QDBusPendingCall pending = bus_.asyncCall(message, 10000);
    QElapsedTimer t;
    t.start();
    while (!pending.isFinished() && t.elapsed() < 15000) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    return pending.reply();
  }

  QVariantMap properties(const QString& service) {
    QDBusMessage reply = call(service, "/StatusNotifierItem", "org.freedesktop.DBus.Properties", "GetAll",
                              {QString("org.kde.StatusNotifierItem")});
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) return {};
    return qdbus_cast<QVariantMap>(reply.arguments().at(0));
  }

  static std::vector<Picture> pictures(const QVariant& value) {
    std::vector<Picture> out;
    const auto arg = value.value<QDBusArgument>();
    arg.beginArray();
    while (!arg.atEnd()) {
      Picture p;
      arg.beginStructure();
      arg >> p.width >> p.height >> p.bytes;
      arg.endStructure();
      out.push_back(p);
    }
    arg.endArray();
    return out;
  }

  // The tooltip's title and text.
  static std::pair<QString, QString> toolTip(const QVariant& value) {
    const auto arg = value.value<QDBusArgument>();
    QString icon, title, text;
    arg.beginStructure();
    arg >> icon;
    arg.beginArray();
    while (!arg.atEnd()) {
      Picture p;
      arg.beginStructure();
      arg >> p.width >> p.height >> p.bytes;
      arg.endStructure();
    }
    arg.endArray();
    arg >> title >> text;
    arg.endStructure();
    return {title, text};
  }

  // Listens to every signal of the item's object.
  void listen(const QString& service, SignalCounter& counter) {
    for (const char* name : {"NewIcon", "XAyatanaNewLabel", "NewToolTip", "NewStatus"}) {
      bus_.connect(service, "/StatusNotifierItem", "org.kde.StatusNotifierItem", name, &counter,
                   SLOT(received(QDBusMessage)));
    }
    bus_.connect(service, "/MenuBar", "com.canonical.dbusmenu", "LayoutUpdated", &counter,
                 SLOT(received(QDBusMessage)));
  }

 private:
  QDBusConnection bus_;
  WatcherDouble watcher_;
};

// One entry of a menu layout as the panel reads it.
struct MenuNode {
  int id = 0;
  QVariantMap properties;
  std::vector<MenuNode> children;
};

inline MenuNode readMenuNode(const QDBusArgument& arg) {
  MenuNode node;
  arg.beginStructure();
  arg >> node.id;
  arg >> node.properties;
  arg.beginArray();
  while (!arg.atEnd()) {
    QDBusVariant child;
    arg >> child;
    node.children.push_back(readMenuNode(child.variant().value<QDBusArgument>()));
  }
  arg.endArray();
  arg.endStructure();
  return node;
}

}  // namespace testing_support
