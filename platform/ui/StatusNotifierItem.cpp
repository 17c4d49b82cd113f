/*
 * Publishes one panel icon on the session bus and answers the panel's questions about it. The
 * setters store a new value and send a change signal; a host can then read the state back through
 * handleMessage, which builds its answers from properties(). Pictures travel two ways: as raw
 * pixels kept ready in pixmaps_, and as PNG files in a private folder, found by a path and a name
 * given as properties. The constructor exports the object before it registers with the watcher,
 * and signals are dropped until that export has succeeded. Deferred callbacks hold a weak pointer
 * to alive_ and check it before touching members.
 */
#include "platform/ui/StatusNotifierItem.h"

#include <signal.h>
#include <unistd.h>

#include <QBuffer>
#include <QCoreApplication>
#include <QDBusArgument>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusPendingCallWatcher>
#include <QDBusServiceWatcher>
#include <QDBusVariant>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QMetaType>
#include <QtEndian>
#include <algorithm>
#include <atomic>
#include <cerrno>
#include <filesystem>
#include <system_error>

#include "platform/core/Log.h"
#include "platform/core/PrivateFiles.h"
#include "platform/core/SmallFile.h"
#include "platform/ui/DBusMenu.h"
#include "platform/ui/IconTheme.h"
#include "platform/ui/Menu.h"

namespace platform {

// (iiay): one picture, ARGB32 in network byte order.
struct SniPixmap {
  int width = 0;
  int height = 0;
  // Rows follow each other without padding, four bytes a pixel, so a 22x22 picture takes 22 * 22 *
  // 4 = 1936 bytes.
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

// The macro specialises a Qt template, so it must stand outside the namespace, and it must come
// before the first QVariant::fromValue with these types.
Q_DECLARE_METATYPE(platform::SniPixmap)
Q_DECLARE_METATYPE(platform::SniToolTip)

namespace platform {

// The order and types of the fields written here are the D-Bus signature: Qt derives (iiay) by
// running this operator on a default value. A change here has to be matched in the reading
// operator and in the introspection XML.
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

// The same rule as for SniPixmap: the four fields in this order give (sa(iiay)ss), with the list
// marshalled through the SniPixmap operator.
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
  // The static initialiser runs once per process however many items are made. Without the
  // registration QtDBus cannot marshal the pictures or the tooltip in a property reply.
  static const bool done = [] {
    qDBusRegisterMetaType<SniPixmap>();
    qDBusRegisterMetaType<QList<SniPixmap>>();
    qDBusRegisterMetaType<SniToolTip>();
    return true;
  }();
  (void)done;
}

// Converts to 32-bit ARGB first, so that the copy below can treat each pixel as one quint32
// whatever format the picture came in.
SniPixmap pixmapOf(const QImage& image) {
  QImage argb = image.convertToFormat(QImage::Format_ARGB32);
  SniPixmap out{argb.width(), argb.height(), QByteArray(argb.width() * argb.height() * 4, Qt::Uninitialized)};
  auto* target = reinterpret_cast<quint32*>(out.bytes.data());
  for (int y = 0; y < argb.height(); ++y) {
    // Each row is fetched on its own because QImage may pad its scan lines, while the target is
    // filled without gaps.
    const auto* row = reinterpret_cast<const quint32*>(argb.constScanLine(y));
    // Big-endian order puts alpha first: opaque red, 0xFFFF0000, becomes the bytes FF FF 00 00 on
    // a machine of either endianness.
    for (int x = 0; x < argb.width(); ++x) *target++ = qToBigEndian(row[x]);
  }
  return out;
}

// The types declared here must agree with the QVariant types that properties() puts in its map,
// and the methods with the signatures handleMessage tests for.
const char* kIntrospection = R"xml(  <interface name="org.kde.StatusNotifierItem">
    <property name="Category" type="s" access="read"/>
    <property name="Id" type="s" access="read"/>
    <property name="Title" type="s" access="read"/>
    <property name="Status" type="s" access="read"/>
    <property name="WindowId" type="i" access="read"/>
    <property name="IconThemePath" type="s" access="read"/>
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
    <signal name="NewIconThemePath"><arg name="icon_theme_path" type="s"/></signal>
    <signal name="XAyatanaNewLabel"><arg name="label" type="s"/><arg name="guide" type="s"/></signal>
  </interface>
)xml";

}  // namespace

bool StatusNotifierItem::watcherPresent(const QDBusConnection& bus) {
  // interface() is null on a connection that is not up, so both are tested before the bus is
  // asked. The question itself blocks until the bus answers.
  if (!bus.isConnected() || !bus.interface()) return false;
  return bus.interface()->isServiceRegistered(watcherService).value();
}

namespace {

// Each item on a connection of its own, so that several items can each
// export the object paths the protocol fixes.
QDBusConnection connectionFor(const QDBusConnection& bus, const QString& name) {
  if (!bus.isConnected()) return bus;
  QDBusConnection own = QDBusConnection::connectToBus(QDBusConnection::SessionBus, name);
  // When no second connection can be made the caller's is shared; the destructor recognises this
  // by the connection's name and then leaves it open.
  return own.isConnected() ? own : bus;
}

int nextItemNumber() {
  // Numbers start at 1 and are not reused within the process. They keep apart the connection
  // names, bus names and icon file names of several items.
  static std::atomic<int> counter{0};
  return ++counter;
}

namespace fs = std::filesystem;

// The application's name as a file name's part: letters, digits, ".", "-", "_".
QString fileNamePart(const QString& name) {
  QString out;
  // Anything outside the allowed set becomes "_", including non-ASCII letters and "/", so the
  // result is a single path component: "My App" gives "my_app". An empty name gives "status".
  for (QChar c : name) out += (c.isLetterOrNumber() && c.unicode() < 128) || c == '.' || c == '-' ? c : QChar('_');
  return out.isEmpty() ? QString("status") : out.toLower();
}

QString namePrefix() { return fileNamePart(QCoreApplication::applicationName()) + "-status-"; }

fs::path sizeFolder(const fs::path& folder, int side) {
  return folder / "hicolor" / (std::to_string(side) + "x" + std::to_string(side)) / "apps";
}

// Pictures left by runs of the program that have ended (their process is
// gone); pictures of running processes stay.
void removeLeftovers(const fs::path& folder) {
  const std::string prefix = namePrefix().toStdString();
  std::vector<fs::path> folders{folder};
  // The files lie both in the folder itself and in each size folder, so all four places are
  // searched.
  for (int side : StatusNotifierItem::namedIconSizes) folders.push_back(sizeFolder(folder, side));
  for (const fs::path& f : folders) {
    std::error_code ec;
    for (fs::directory_iterator it(f, ec), end; !ec && it != end; it.increment(ec)) {
      // The process id follows the prefix directly: in "my_app-status-1234-1-3.png" strtol reads
      // 1234 and stops at the next "-". This depends on the name pattern in writeNamedIcon.
      const std::string name = it->path().filename().string();
      if (name.rfind(prefix, 0) != 0 || !it->is_regular_file(ec)) continue;
      const long pid = std::strtol(name.c_str() + prefix.size(), nullptr, 10);
      // Signal 0 only probes whether the process exists. ESRCH alone counts as gone; a process
      // that may not be signalled gives EPERM, and its files stay. The test for pid > 0 matters
      // because kill treats zero and negative numbers as process groups.
      if (pid > 0 && pid != ::getpid() && ::kill(pid_t(pid), 0) != 0 && errno == ESRCH) fs::remove(it->path(), ec);
    }
  }
}

// $XDG_RUNTIME_DIR/<application>/status-icons with a folder for each size,
// private to the user, or empty (with a log line) where there is none.
QString privateIconFolder() {
  // Worked out once per process and shared by all items, and an empty result is remembered too. It
  // therefore needs the application name to be set before the first item is made.
  static const QString folder = [] {
    const QByteArray runtime = qgetenv("XDG_RUNTIME_DIR");
    if (runtime.isEmpty() || runtime[0] != '/') {
      logInfo("platform/ui",
              "status notifier item: no runtime folder; hosts that draw a named icon get the application's");
      return QString();
    }
    const fs::path base =
        fs::path(runtime.toStdString()) / fileNamePart(QCoreApplication::applicationName()).toStdString();
    const fs::path root = base / "status-icons";
    std::string error;
    // The outer folder is made and checked before the one inside it, and a failure of either check
    // gives up named icons altogether.
    for (const fs::path& f : {base, root}) {
      if (!makePrivateFolder(f, error) || !isOwnClosedFolder(f, error)) {
        logWarning("platform/ui", "status notifier item: no private folder for the icon pictures ({}): {}",
                   loggable(f.string()), error);
        return QString();
      }
    }
    for (int side : StatusNotifierItem::namedIconSizes) {
      if (!makePrivateFolder(sizeFolder(root, side), error)) {
        logWarning("platform/ui", "status notifier item: no folder for the icon pictures: {}", error);
        return QString();
      }
    }
    // Runs once, before this process has written a picture of its own.
    removeLeftovers(root);
    return QString::fromStdString(root.string());
  }();
  return folder;
}

// Writes the bytes as a new private file (never through a link).
bool writePrivate(const fs::path& file, const QByteArray& bytes) {
  std::string error;
  const int fd = openPrivateFile(file, error);
  if (fd < 0) {
    logWarning("platform/ui", "status notifier item: cannot write {}: {}", loggable(file.string()), error);
    return false;
  }
  QFile out;
  // Once open succeeds the QFile owns the descriptor and closes it; after a failure it is still
  // ours to close.
  if (!out.open(fd, QIODevice::WriteOnly, QFileDevice::AutoCloseHandle)) {
    ::close(fd);
    return false;
  }
  // Emptying the file first leaves no tail of longer earlier content, and a short write counts as
  // failure.
  return out.resize(0) && out.write(bytes) == bytes.size();
}

QByteArray pngOf(const QImage& image) {
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  // The fastest compression: a picture of a few thousand bytes, written
  // into memory (tmpfs) at every change.
  image.save(&buffer, "PNG", 80);
  return bytes;
}

// The application's own icon: its name, and the icon folder beside the
// program where a build or an install laid one out.
std::pair<QString, QString> applicationIcon() {
  // The first name that is not empty wins: the icon name set for the application, then the desktop
  // file name, then the application name.
  QString name = QString::fromStdString(IconTheme::applicationIconName());
  if (name.isEmpty()) name = QGuiApplication::desktopFileName();
  if (name.isEmpty()) name = QCoreApplication::applicationName();
  QString folder;
  if (QCoreApplication::instance()) {
    // For a program in /opt/x/bin this is /opt/x/share/icons. It is used only when it holds a
    // "hicolor" folder; otherwise the folder returned is empty.
    QDir icons(QCoreApplication::applicationDirPath() + "/../share/icons");
    if (icons.exists("hicolor")) folder = icons.canonicalPath();
  }
  return {name, folder};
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
  // useApplicationIcon falls back on folder_, so it has to be set first. No signal goes out for
  // this first icon, since the object is not exported yet.
  folder_ = privateIconFolder();
  useApplicationIcon();
  service_ = QString("org.kde.StatusNotifierItem-%1-%2").arg(::getpid()).arg(number_);
  if (!bus_.isConnected()) {
    logWarning("platform/ui", "status notifier item: no session bus");
    return;
  }
  // Sends calls for itemPath alone to handleMessage; paths below it are not covered.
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
  // Watching starts before the first attempt to register, so a watcher that appears between the
  // two steps is not missed.
  watcher_ = std::make_unique<QDBusServiceWatcher>(watcherService, bus_, QDBusServiceWatcher::WatchForOwnerChange);
  std::weak_ptr<bool> alive = alive_;
  QObject::connect(watcher_.get(), &QDBusServiceWatcher::serviceOwnerChanged,
                   [this, alive](const QString&, const QString&, const QString& newOwner) {
                     if (alive.expired()) return;
                     // Any change of owner voids the earlier registration. A panel restart arrives
                     // as an empty owner and later a new one, and only the new one leads to
                     // registering again.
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
  for (const QString& name : writtenNames_) removeNamedIcon(name);
  // No owner change may start a new registration while the item is being taken off the bus.
  watcher_.reset();
  if (bus_.isConnected()) {
    bus_.unregisterService(service_);
    if (exported_) bus_.unregisterObject(itemPath);
  }
  menu_->unregister();
  // Closes only the item's own connection, and last, since the steps above still use it. A shared
  // fallback connection has another name and stays open for its other users.
  if (bus_.name() == connectionName_) QDBusConnection::disconnectFromBus(connectionName_);
}

void StatusNotifierItem::registerWithWatcher() {
  // Without a watcher this does nothing; the owner-change handler calls it again when one appears.
  if (!exported_ || !watcherPresent(bus_)) return;
  QDBusMessage call = QDBusMessage::createMethodCall(watcherService, "/StatusNotifierWatcher", watcherService,
                                                     "RegisterStatusNotifierItem");
  call << service_;
  // The call does not block the main thread. The pending object has no parent and can outlive the
  // item, so it deletes itself when finished and the handler tests alive before using this.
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
    // Set only once the watcher has accepted, so isRegistered() stays false while the answer is
    // pending.
    registered_ = true;
    ++registrations_;
    logInfo("platform/ui", "status notifier item: registered with the panel as {}", service_.toStdString());
  });
}

void StatusNotifierItem::emitSignal(const char* name, const QVariantList& args) {
  // Before the export, or after it failed, the setters still update their members and only the
  // signal is left out.
  if (!exported_) return;
  QDBusMessage signal = QDBusMessage::createSignal(itemPath, interfaceName, name);
  signal.setArguments(args);
  bus_.send(signal);
}

namespace {

bool samePictures(const std::vector<QImage>& a, const std::vector<QImage>& b) {
  // Compares contents, and order as well: the same pictures in another order count as a change.
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin());
}

}  // namespace

void StatusNotifierItem::setPictures(const std::vector<QImage>& pictures, const std::vector<QImage>& named) {
  const bool picturesChanged = !samePictures(pictures, pictures_);
  const bool namedChanged = !samePictures(named, named_);
  if (!picturesChanged && !namedChanged) return;
  if (picturesChanged) {
    pictures_ = pictures;
    QList<SniPixmap> list;
    for (const QImage& picture : pictures) {
      // Null pictures are left out of what is sent but stay in pictures_, so the next comparison
      // is against exactly what the caller gave.
      if (!picture.isNull()) list.push_back(pixmapOf(picture));
    }
    pixmaps_ = QVariant::fromValue(list);
  }
  if (namedChanged) {
    named_ = named;
    // Both branches set iconName_, and the theme path where it differs, before NewIcon goes out
    // below, so a host that reacts to the signal reads the new name.
    if (named_.empty() || !writeNamedIcon(named_)) useApplicationIcon();
  }
  ++picturesSent_;
  emitSignal("NewIcon");
}

void StatusNotifierItem::removeNamedIcon(const QString& name) {
  if (folder_.isEmpty()) return;
  const fs::path root = folder_.toStdString();
  const std::string file = name.toStdString() + ".png";
  std::error_code ec;
  fs::remove(root / file, ec);
  for (int side : namedIconSizes) fs::remove(sizeFolder(root, side) / file, ec);
}

bool StatusNotifierItem::writeNamedIcon(const std::vector<QImage>& named) {
  if (folder_.isEmpty()) return false;
  // The serial gives each attempt a new name, such as "my_app-status-1234-1-3" for process 1234,
  // item 1, third attempt. A host that caches icons by name thus looks the new one up. The chained
  // arg() calls are unambiguous because fileNamePart leaves no "%" in the prefix.
  const QString name = QString("%1%2-%3-%4").arg(namePrefix()).arg(::getpid()).arg(number_).arg(++iconSerial_);
  const fs::path root = folder_.toStdString();
  const std::string file = name.toStdString() + ".png";
  bool written = true;
  const std::size_t sizes = std::size(namedIconSizes);
  // Picture i goes to the folder of size i: 0 to 22x22, 1 to 32x32, 2 to 48x48. Further pictures
  // are ignored, and the first failure ends the loop.
  for (std::size_t i = 0; i < named.size() && i < sizes && written; ++i) {
    const QByteArray png = pngOf(named[i]);
    // The first picture is also written straight into the root folder, which lets a single picture
    // serve hosts that look for a plain file there.
    written =
        writePrivate(sizeFolder(root, namedIconSizes[i]) / file, png) && (i > 0 || writePrivate(root / file, png));
  }
  if (!written) {
    // Drops the sizes already written, so a failed attempt leaves no partial set; iconName_ has
    // not changed yet.
    removeNamedIcon(name);
    return false;
  }
  writtenNames_.push_back(name);
  // The previous picture stays for a host that is still reading it.
  while (writtenNames_.size() > 2) {
    // After a third write the list holds serials 1, 2 and 3, and the files of 1 go. The files are
    // removed before the entry, because the name is passed by reference into the list.
    removeNamedIcon(writtenNames_.front());
    writtenNames_.erase(writtenNames_.begin());
  }
  iconName_ = name;
  if (iconThemePath_ != folder_) {
    iconThemePath_ = folder_;
    emitSignal("NewIconThemePath", {iconThemePath_});
  }
  return true;
}

void StatusNotifierItem::useApplicationIcon() {
  auto [name, folder] = applicationIcon();
  iconName_ = name;
  // The private folder is the second choice for the path; where that is missing too, the path is
  // empty and hosts have only the name to go by.
  if (folder.isEmpty()) folder = folder_;
  if (iconThemePath_ != folder) {
    iconThemePath_ = folder;
    emitSignal("NewIconThemePath", {iconThemePath_});
  }
}

void StatusNotifierItem::setLabel(const QString& label, const QString& guide) {
  if (label == label_ && guide == guide_) return;
  label_ = label;
  guide_ = guide;
  ++labelsSent_;
  // This signal carries the new values itself, unlike NewToolTip and NewIcon, which only tell the
  // host to read the property again.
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
  // An empty list that still carries its type, so that it is marshalled as a(iiay).
  QVariant none = QVariant::fromValue(QList<SniPixmap>{});
  // The tooltip's text is markup for some hosts: the row's texts are shown as they are.
  SniToolTip tip{QString(), {}, tipTitle_, tipText_.toHtmlEscaped()};
  // Each value's C++ type decides its D-Bus type: 0 is sent as "i", 0u as "u", and the menu needs
  // QDBusObjectPath to be sent as "o" and not as a string.
  return {
      {"Category", QString("ApplicationStatus")},
      {"Id", id_},
      {"Title", title_},
      {"Status", QString(active_ ? "Active" : "Passive")},
      {"WindowId", 0},
      {"IconThemePath", iconThemePath_},
      {"IconName", iconName_},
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

// Returning true means that an answer has been sent; false leaves it to QtDBus to answer with an
// error.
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
      // Get is declared to return a variant, so the value is wrapped in QDBusVariant; the map of
      // GetAll gets its variants from QVariantMap itself.
      return reply({QVariant::fromValue(QDBusVariant(all.value(name)))});
    }
    if (member == "Set") {
      connection.send(message.createErrorReply(QDBusError::PropertyReadOnly, "the item's properties are read-only"));
      return true;
    }
    return false;
  }
  // D-Bus lets a caller leave the interface out, so an empty one is accepted and the member name
  // decides.
  if (!message.interface().isEmpty() && message.interface() != interfaceName) return false;
  // Matching the signature first guarantees that args holds the number and types of values read
  // below.
  const QString signature = message.signature();
  if ((member == "Activate" || member == "SecondaryActivate" || member == "ContextMenu") && signature == "ii") {
    int x = args[0].toInt(), y = args[1].toInt();
    // Activate and SecondaryActivate share onActivate; only ContextMenu takes the other callback.
    const bool context = member == "ContextMenu";
    reply({});
    // After the answer: the callback may open a menu and run its own loop.
    if ((context ? onContextMenu : onActivate) && QCoreApplication::instance()) {
      std::weak_ptr<bool> alive = alive_;
      QMetaObject::invokeMethod(
          QCoreApplication::instance(),
          [this, alive, x, y, context] {
            // The call is queued, so the item may be gone by the time it runs; the callback may
            // also have been replaced or cleared, hence the second test of fn.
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
    // Runs before the reply and not queued, so the panel's call stays open for as long as the
    // callback takes.
    if (onScroll) onScroll(delta, horizontal);
    return reply({});
  }
  if (member == "ProvideXdgActivationToken" && signature == "s") return reply({});
  return false;
}

}  // namespace platform
