#include "platform/ui/StatusNotifierItem.h"

#include <unistd.h>

#include <QCoreApplication>
#include <QDBusArgument>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusPendingCallWatcher>
#include <QDBusServiceWatcher>
#include <QDBusVariant>
#include <QMetaType>
#include <QtEndian>
#include <algorithm>
#include <atomic>

#include "platform/core/Log.h"
#include "platform/ui/DBusMenu.h"
#include "platform/ui/Menu.h"

namespace platform {

// (iiay): one picture, ARGB32 in network byte order.
struct SniPixmap {
  int width = 0;
  int height = 0;
  QByteArray bytes;
};

// (sa(iiay)ss): icon name, pictures, title, text.
struct SniToolTip {
  QString iconName;
  QList<SniPixmap> pictures;
  QString title;
  QString text;
};

}  // namespace platform

Q_DECLARE_METATYPE(platform::SniPixmap)
Q_DECLARE_METATYPE(platform::SniToolTip)

namespace platform {

QDBusArgument& operator<<(QDBusArgument& out, const SniPixmap& pixmap) {
  out.beginStructure();
  out << pixmap.width << pixmap.height << pixmap.bytes;
  out.endStructure();
  return out;
}

const QDBusArgument& operator>>(const QDBusArgument& in, SniPixmap& pixmap) {
  in.beginStructure();
  in >> pixmap.width >> pixmap.height >> pixmap.bytes;
  in.endStructure();
  return in;
}

QDBusArgument& operator<<(QDBusArgument& out, const SniToolTip& tip) {
  out.beginStructure();
  out << tip.iconName << tip.pictures << tip.title << tip.text;
  out.endStructure();
  return out;
}

const QDBusArgument& operator>>(const QDBusArgument& in, SniToolTip& tip) {
  in.beginStructure();
  in >> tip.iconName >> tip.pictures >> tip.title >> tip.text;
  in.endStructure();
  return in;
}

namespace {

void registerTypes() {
  static const bool done = [] {
    qDBusRegisterMetaType<SniPixmap>();
    qDBusRegisterMetaType<QList<SniPixmap>>();
    qDBusRegisterMetaType<SniToolTip>();
    return true;
  }();
  (void)done;
}

SniPixmap pixmapOf(const QImage& image) {
  QImage argb = image.convertToFormat(QImage::Format_ARGB32);
  SniPixmap out{argb.width(), argb.height(), QByteArray(argb.width() * argb.height() * 4, Qt::Uninitialized)};
  auto* target = reinterpret_cast<quint32*>(out.bytes.data());
  for (int y = 0; y < argb.height(); ++y) {
    const auto* row = reinterpret_cast<const quint32*>(argb.constScanLine(y));
    for (int x = 0; x < argb.width(); ++x) *target++ = qToBigEndian(row[x]);
  }
  return out;
}

const char* kIntrospection = R"xml(  <interface name="org.kde.StatusNotifierItem">
    <property name="Category" type="s" access="read"/>
    <property name="Id" type="s" access="read"/>
    <property name="Title" type="s" access="read"/>
    <property name="Status" type="s" access="read"/>
    <property name="WindowId" type="i" access="read"/>
    <property name="IconName" type="s" access="read"/>
    <property name="IconPixmap" type="a(iiay)" access="read"/>
    <property name="OverlayIconName" type="s" access="read"/>
    <property name="OverlayIconPixmap" type="a(iiay)" access="read"/>
    <property name="AttentionIconName" type="s" access="read"/>
    <property name="AttentionIconPixmap" type="a(iiay)" access="read"/>
    <property name="AttentionMovieName" type="s" access="read"/>
    <property name="ToolTip" type="(sa(iiay)ss)" access="read"/>
    <property name="ItemIsMenu" type="b" access="read"/>
    <property name="Menu" type="o" access="read"/>
    <property name="XAyatanaLabel" type="s" access="read"/>
    <property name="XAyatanaLabelGuide" type="s" access="read"/>
    <property name="XAyatanaOrderingIndex" type="u" access="read"/>
    <method name="Activate"><arg name="x" type="i" direction="in"/><arg name="y" type="i" direction="in"/></method>
    <method name="SecondaryActivate"><arg name="x" type="i" direction="in"/><arg name="y" type="i" direction="in"/></method>
    <method name="ContextMenu"><arg name="x" type="i" direction="in"/><arg name="y" type="i" direction="in"/></method>
    <method name="Scroll"><arg name="delta" type="i" direction="in"/><arg name="orientation" type="s" direction="in"/></method>
    <method name="ProvideXdgActivationToken"><arg name="token" type="s" direction="in"/></method>
    <signal name="NewTitle"/>
    <signal name="NewIcon"/>
    <signal name="NewAttentionIcon"/>
    <signal name="NewOverlayIcon"/>
    <signal name="NewToolTip"/>
    <signal name="NewStatus"><arg name="status" type="s"/></signal>
    <signal name="XAyatanaNewLabel"><arg name="label" type="s"/><arg name="guide" type="s"/></signal>
  </interface>
)xml";

}  // namespace

bool StatusNotifierItem::watcherPresent(const QDBusConnection& bus) {
  if (!bus.isConnected() || !bus.interface()) return false;
  return bus.interface()->isServiceRegistered(watcherService).value();
}

namespace {

// Each item on a connection of its own, so that several items can each
// export the object paths the protocol fixes.
QDBusConnection connectionFor(const QDBusConnection& bus, const QString& name) {
  if (!bus.isConnected()) return bus;
  QDBusConnection own = QDBusConnection::connectToBus(QDBusConnection::SessionBus, name);
  return own.isConnected() ? own : bus;
}

int nextItemNumber() {
  static std::atomic<int> counter{0};
  return ++counter;
}

}  // namespace

StatusNotifierItem::StatusNotifierItem(const QDBusConnection& bus, QString id, QString title)
    : number_(nextItemNumber()),
      connectionName_(QString("ostravo-status-item-%1").arg(number_)),
      bus_(connectionFor(bus, connectionName_)),
      id_(std::move(id)),
      title_(std::move(title)),
      menu_(std::make_unique<DBusMenuExporter>()) {
  registerTypes();
  pixmaps_ = QVariant::fromValue(QList<SniPixmap>{});
  service_ = QString("org.kde.StatusNotifierItem-%1-%2").arg(::getpid()).arg(number_);
  if (!bus_.isConnected()) {
    logWarning("platform/ui", "status notifier item: no session bus");
    return;
  }
  exported_ = bus_.registerVirtualObject(itemPath, this, QDBusConnection::SingleNode);
  if (!exported_) {
    logWarning("platform/ui", "status notifier item: cannot export {}: {}", itemPath,
               bus_.lastError().message().toStdString());
    return;
  }
  menu_->registerOn(bus_, menuPath);
  if (!bus_.registerService(service_)) {
    logWarning("platform/ui", "status notifier item: cannot take the bus name {}: {}", service_.toStdString(),
               bus_.lastError().message().toStdString());
  }
  watcher_ = std::make_unique<QDBusServiceWatcher>(watcherService, bus_, QDBusServiceWatcher::WatchForOwnerChange);
  std::weak_ptr<bool> alive = alive_;
  QObject::connect(watcher_.get(), &QDBusServiceWatcher::serviceOwnerChanged,
                   [this, alive](const QString&, const QString&, const QString& newOwner) {
                     if (alive.expired()) return;
                     registered_ = false;
                     if (newOwner.isEmpty()) {
                       logInfo("platform/ui", "status notifier item: the panel's watcher went away");
                       return;
                     }
                     registerWithWatcher();
                   });
  registerWithWatcher();
}

StatusNotifierItem::~StatusNotifierItem() {
  *alive_ = false;
  watcher_.reset();
  if (bus_.isConnected()) {
    bus_.unregisterService(service_);
    if (exported_) bus_.unregisterObject(itemPath);
  }
  menu_->unregister();
  if (bus_.name() == connectionName_) QDBusConnection::disconnectFromBus(connectionName_);
}

void StatusNotifierItem::registerWithWatcher() {
  if (!exported_ || !watcherPresent(bus_)) return;
  QDBusMessage call = QDBusMessage::createMethodCall(watcherService, "/StatusNotifierWatcher", watcherService,
                                                     "RegisterStatusNotifierItem");
  call << service_;
  auto* pending = new QDBusPendingCallWatcher(bus_.asyncCall(call));
  std::weak_ptr<bool> alive = alive_;
  QObject::connect(pending, &QDBusPendingCallWatcher::finished, [this, alive](QDBusPendingCallWatcher* done) {
    done->deleteLater();
    if (alive.expired()) return;
    if (done->isError()) {
      logWarning("platform/ui", "status notifier item: the panel's watcher refused the item: {}",
                 done->error().message().toStdString());
      return;
    }
    registered_ = true;
    ++registrations_;
    logInfo("platform/ui", "status notifier item: registered with the panel as {}", service_.toStdString());
  });
}

void StatusNotifierItem::emitSignal(const char* name, const QVariantList& args) {
  if (!exported_) return;
  QDBusMessage signal = QDBusMessage::createSignal(itemPath, interfaceName, name);
  signal.setArguments(args);
  bus_.send(signal);
}

void StatusNotifierItem::setPictures(const std::vector<QImage>& pictures) {
  if (pictures.size() == pictures_.size() && std::equal(pictures.begin(), pictures.end(), pictures_.begin())) return;
  pictures_ = pictures;
  QList<SniPixmap> list;
  for (const QImage& picture : pictures) {
    if (!picture.isNull()) list.push_back(pixmapOf(picture));
  }
  pixmaps_ = QVariant::fromValue(list);
  ++picturesSent_;
  emitSignal("NewIcon");
}

void StatusNotifierItem::setLabel(const QString& label, const QString& guide) {
  if (label == label_ && guide == guide_) return;
  label_ = label;
  guide_ = guide;
  ++labelsSent_;
  emitSignal("XAyatanaNewLabel", {label_, guide_});
}

void StatusNotifierItem::setToolTip(const QString& title, const QString& text) {
  if (title == tipTitle_ && text == tipText_) return;
  tipTitle_ = title;
  tipText_ = text;
  emitSignal("NewToolTip");
}

void StatusNotifierItem::setActive(bool active) {
  if (active == active_) return;
  active_ = active;
  emitSignal("NewStatus", {QString(active_ ? "Active" : "Passive")});
}

void StatusNotifierItem::setMenu(std::shared_ptr<Menu> menu) { menu_->setMenu(std::move(menu)); }

QVariantMap StatusNotifierItem::properties() const {
  QVariant none = QVariant::fromValue(QList<SniPixmap>{});
  // The tooltip's text is markup for some hosts: the row's texts are shown as they are.
  SniToolTip tip{QString(), {}, tipTitle_, tipText_.toHtmlEscaped()};
  return {
      {"Category", QString("ApplicationStatus")},
      {"Id", id_},
      {"Title", title_},
      {"Status", QString(active_ ? "Active" : "Passive")},
      {"WindowId", 0},
      {"IconName", QString()},
      {"IconPixmap", pixmaps_},
      {"OverlayIconName", QString()},
      {"OverlayIconPixmap", none},
      {"AttentionIconName", QString()},
      {"AttentionIconPixmap", none},
      {"AttentionMovieName", QString()},
      {"ToolTip", QVariant::fromValue(tip)},
      {"ItemIsMenu", false},
      {"Menu", QVariant::fromValue(QDBusObjectPath(menuPath))},
      {"XAyatanaLabel", label_},
      {"XAyatanaLabelGuide", guide_},
      {"XAyatanaOrderingIndex", 0u},
  };
}

QString StatusNotifierItem::introspect(const QString&) const { return kIntrospection; }

bool StatusNotifierItem::handleMessage(const QDBusMessage& message, const QDBusConnection& connection) {
  const QString member = message.member();
  const QVariantList args = message.arguments();
  auto reply = [&](const QVariantList& values) {
    connection.send(message.createReply(values));
    return true;
  };
  if (message.interface() == "org.freedesktop.DBus.Properties") {
    if (member == "GetAll") return reply({properties()});
    if (member == "Get" && args.size() == 2) {
      QVariantMap all = properties();
      QString name = args[1].toString();
      if (!all.contains(name)) {
        connection.send(message.createErrorReply(QDBusError::UnknownProperty, "no property " + name));
        return true;
      }
      return reply({QVariant::fromValue(QDBusVariant(all.value(name)))});
    }
    if (member == "Set") {
      connection.send(message.createErrorReply(QDBusError::PropertyReadOnly, "the item's properties are read-only"));
      return true;
    }
    return false;
  }
  if (!message.interface().isEmpty() && message.interface() != interfaceName) return false;
  const QString signature = message.signature();
  if ((member == "Activate" || member == "SecondaryActivate" || member == "ContextMenu") && signature == "ii") {
    int x = args[0].toInt(), y = args[1].toInt();
    const bool context = member == "ContextMenu";
    reply({});
    // After the answer: the callback may open a menu and run its own loop.
    if ((context ? onContextMenu : onActivate) && QCoreApplication::instance()) {
      std::weak_ptr<bool> alive = alive_;
      QMetaObject::invokeMethod(
          QCoreApplication::instance(),
          [this, alive, x, y, context] {
            if (alive.expired()) return;
            auto& fn = context ? onContextMenu : onActivate;
            if (fn) fn(x, y);
          },
          Qt::QueuedConnection);
    }
    return true;
  }
  if (member == "Scroll" && signature == "is") {
    int delta = args[0].toInt();
    bool horizontal = args[1].toString().compare("horizontal", Qt::CaseInsensitive) == 0;
    if (onScroll) onScroll(delta, horizontal);
    return reply({});
  }
  if (member == "ProvideXdgActivationToken" && signature == "s") return reply({});
  return false;
}

}  // namespace platform
