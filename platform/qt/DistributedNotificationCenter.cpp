#include "platform/qt/DistributedNotificationCenter.h"

#include <unistd.h>

#include <QDBusMessage>
#include <algorithm>

#include "platform/core/Log.h"
#include "platform/core/Utf8.h"

namespace platform {

constexpr const char* kCategory = "distributed notifications";

// One subscription on the bus; hands what arrives to the centre.
class DistributedNotificationHook : public QObject {
  Q_OBJECT
 public:
  explicit DistributedNotificationHook(std::function<void(const QDBusMessage&)> deliver)
      : deliver_(std::move(deliver)) {}

 public slots:
  void onSignal(const QDBusMessage& message) {
    if (deliver_) deliver_(message);
  }

 public:
  std::function<void(const QDBusMessage&)> deliver_;
};

namespace {

// A call to the bus daemon that waits without running the event loop: a
// nested loop would deliver later notifications before the current one.
QDBusMessage askBus(const QDBusConnection& connection, const char* method, const QList<QVariant>& arguments = {}) {
  QDBusMessage call =
      QDBusMessage::createMethodCall("org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", method);
  call.setArguments(arguments);
  return connection.call(call, QDBus::Block, 5000);
}

bool acceptableName(const std::string& name) {
  return !name.empty() && name.size() <= DistributedNotificationCenter::maximumNameBytes && isValidUtf8(name) &&
         name.find('\0') == std::string::npos;
}

bool acceptableObject(const std::string& object) {
  return object.size() <= DistributedNotificationCenter::maximumObjectBytes && isValidUtf8(object) &&
         object.find('\0') == std::string::npos;
}

// A peer's text for a log line.
std::string printable(const std::string& text) { return loggable(text, 64); }

}  // namespace

DistributedNotificationCenter& DistributedNotificationCenter::defaultCenter() {
  // Never destroyed: observers may be removed during the program's exit.
  static auto* center = new DistributedNotificationCenter(QDBusConnection::sessionBus());
  return *center;
}

DistributedNotificationCenter::DistributedNotificationCenter(QDBusConnection connection)
    : connection_(std::move(connection)) {}

DistributedNotificationCenter::~DistributedNotificationCenter() {
  for (auto& [name, hook] : hooks_) {
    hook->deliver_ = nullptr;
    hook->deleteLater();
  }
}

void DistributedNotificationCenter::addObserver(const void* observer, std::optional<std::string> name,
                                                std::optional<std::string> object, Callback callback) {
  if (name && !acceptableName(*name)) {
    logWarning(kCategory, "not observing \"{}\": not a usable notification name", printable(*name));
    return;
  }
  bool first = std::none_of(entries_.begin(), entries_.end(), [&](const Entry& e) { return e.name == name; });
  entries_.push_back({observer, name, std::move(object), std::make_shared<Callback>(std::move(callback)),
                      std::make_shared<bool>(true)});
  if (first) listen(name);
}

void DistributedNotificationCenter::removeObserver(const void* observer, const std::optional<std::string>& name) {
  std::vector<std::optional<std::string>> touched;
  std::erase_if(entries_, [&](const Entry& e) {
    if (e.observer != observer || (name && e.name != name)) return false;
    *e.active = false;
    touched.push_back(e.name);
    return true;
  });
  for (const auto& n : touched) {
    bool left = std::any_of(entries_.begin(), entries_.end(), [&](const Entry& e) { return e.name == n; });
    if (!left) stopListening(n);
  }
}

bool DistributedNotificationCenter::post(const std::string& name, const std::optional<std::string>& object) {
  if (!acceptableName(name) || (object && !acceptableObject(*object))) {
    logWarning(kCategory, "not posting \"{}\": the name or object is not acceptable", printable(name));
    return false;
  }
  if (!connection_.isConnected()) {
    if (!warnedNoBus_) logWarning(kCategory, "no session bus: \"{}\" and later notifications are not sent", name);
    warnedNoBus_ = true;
    return false;
  }
  QDBusMessage message = QDBusMessage::createSignal(path, interface, member);
  message << QString::fromStdString(name) << bool(object) << QString::fromStdString(object.value_or(""));
  if (!connection_.send(message)) {
    logWarning(kCategory, "could not send \"{}\": {}", name, connection_.lastError().message().toStdString());
    return false;
  }
  return true;
}

void DistributedNotificationCenter::setSenderCheck(SenderCheck check) {
  senderCheck_ = std::move(check);
  senders_.clear();
}

void DistributedNotificationCenter::listen(const std::optional<std::string>& name) {
  if (hooks_.count(name)) return;
  if (!connection_.isConnected()) {
    if (!warnedNoBus_) logWarning(kCategory, "no session bus: notifications from other programs cannot arrive");
    warnedNoBus_ = true;
    return;
  }
  auto* hook = new DistributedNotificationHook([this, name](const QDBusMessage& m) { deliver(name, m); });
  bool ok = name ? connection_.connect(QString(), path, interface, member, QStringList{QString::fromStdString(*name)},
                                       QString(), hook, SLOT(onSignal(QDBusMessage)))
                 : connection_.connect(QString(), path, interface, member, hook, SLOT(onSignal(QDBusMessage)));
  if (!ok) {
    logWarning(kCategory, "could not listen on the bus: {}", connection_.lastError().message().toStdString());
    delete hook;
    return;
  }
  hooks_[name] = hook;
  // The bus handles one program's messages in order: once this answer is
  // back, the subscription is in place, so a notification posted from now
  // on by any program arrives.
  askBus(connection_, "GetId");
}

void DistributedNotificationCenter::stopListening(const std::optional<std::string>& name) {
  auto it = hooks_.find(name);
  if (it == hooks_.end()) return;
  DistributedNotificationHook* hook = it->second;
  hooks_.erase(it);
  if (name) {
    connection_.disconnect(QString(), path, interface, member, QStringList{QString::fromStdString(*name)}, QString(),
                           hook, SLOT(onSignal(QDBusMessage)));
  } else {
    connection_.disconnect(QString(), path, interface, member, hook, SLOT(onSignal(QDBusMessage)));
  }
  // The hook may be the one delivering right now.
  hook->deliver_ = nullptr;
  hook->deleteLater();
}

bool DistributedNotificationCenter::sameUser(const QString& sender) {
  if (senderCheck_) return senderCheck_(sender.toStdString());
  auto known = senders_.find(sender);
  if (known != senders_.end()) return known->second;
  QDBusMessage reply = askBus(connection_, "GetConnectionUnixUser", {sender});
  bool same = reply.type() == QDBusMessage::ReplyMessage && reply.arguments().size() == 1 &&
              reply.arguments()[0].toUInt() == ::getuid();
  // Unique names are never reused on a bus, so the answer holds.
  if (senders_.size() >= 256) senders_.clear();
  senders_[sender] = same;
  return same;
}

void DistributedNotificationCenter::deliver(const std::optional<std::string>& hookName, const QDBusMessage& message) {
  if (message.type() != QDBusMessage::SignalMessage) return;
  const QList<QVariant> args = message.arguments();
  if (message.signature() != "sbs" || args.size() != 3) {
    logWarning(kCategory, "dropped a notification of the wrong shape ({})", message.signature().toStdString());
    return;
  }
  DistributedNotification n;
  n.name = args[0].toString().toStdString();
  bool hasObject = args[1].toBool();
  std::string object = args[2].toString().toStdString();
  n.sender = message.service().toStdString();
  if (!acceptableName(n.name) || !acceptableObject(object)) {
    logWarning(kCategory, "dropped a notification from {}: the name or object is too long or unusable",
               printable(n.sender));
    return;
  }
  if (hookName && n.name != *hookName) return;
  if (!sameUser(message.service())) {
    logWarning(kCategory, "dropped \"{}\" from {}: the sender does not run as this user", printable(n.name),
               printable(n.sender));
    return;
  }
  if (hasObject) n.object = std::move(object);

  std::vector<Entry> matching;
  for (const auto& e : entries_) {
    if (e.name != hookName) continue;
    if (e.object && e.object != n.object) continue;
    matching.push_back(e);
  }
  for (const auto& e : matching) {
    if (*e.active) (*e.callback)(n);
  }
}

}  // namespace platform

#include "DistributedNotificationCenter.moc"
