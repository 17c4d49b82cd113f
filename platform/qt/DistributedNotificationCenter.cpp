/*
 * Sends notifications to other programs as D-Bus signals and hands those that arrive to the
 * observers registered here. The first observer of a name opens a bus subscription with its own
 * hook, and removing the last one closes it, so entries_ and hooks_ must change together. A signal
 * goes from the hook to deliver, which checks its shape, its texts and the sender's user before it
 * calls the matching observers. post attaches a sealed memory file where the connection can pass
 * descriptors, and deliver compares that file with the notification it came with.
 */
#include "platform/qt/DistributedNotificationCenter.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDBusMessage>
#include <QDBusUnixFileDescriptor>
#include <algorithm>

#include "platform/core/Log.h"
#include "platform/core/Utf8.h"

namespace platform {

constexpr const char* kCategory = "platform/distributed-notifications";

// One subscription on the bus; hands what arrives to the centre.
class DistributedNotificationHook : public QObject {
  Q_OBJECT
 public:
  explicit DistributedNotificationHook(std::function<void(const QDBusMessage&)> deliver)
      : deliver_(std::move(deliver)) {}

 public slots:
  // deliver_ is emptied when the subscription ends, while the hook itself lives on until the event
  // loop deletes it; a signal that comes in between stops here.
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
  // Waits at most 5000 ms. On failure the result is an error message instead of a reply, so a
  // caller that needs the answer must check the type.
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

// What a credential file holds: the notification it was made for.
std::string credentialText(const std::string& name, bool hasObject, const std::string& object) {
  // NUL can separate the parts because acceptableName and acceptableObject refuse texts that hold
  // one. The flag tells an empty object from none: "Ping" without an object gives "Ping", NUL,
  // "0", NUL, which is 7 bytes.
  std::string text = name;
  text.push_back('\0');
  text += hasObject ? "1" : "0";
  text.push_back('\0');
  text += object;
  return text;
}

constexpr int kCredentialSeals = F_SEAL_SEAL | F_SEAL_SHRINK | F_SEAL_GROW | F_SEAL_WRITE;

// A sealed memory file holding the text; -1 when none can be made.
int makeCredential(const std::string& text) {
  int fd = ::memfd_create("ostravo-notification", MFD_CLOEXEC | MFD_ALLOW_SEALING);
  if (fd < 0) return -1;
  // The text must be written before the seals are added, since F_SEAL_WRITE and F_SEAL_GROW forbid
  // any later write.
  bool ok = ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size()) &&
            ::fcntl(fd, F_ADD_SEALS, kCredentialSeals) == 0;
  if (!ok) {
    ::close(fd);
    return -1;
  }
  return fd;
}

// Whether the credential was made by a program of this user for exactly
// this notification, and can no longer change.
bool credentialHolds(int fd, const std::string& text) {
  struct stat status {};
  if (fd < 0 || ::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode) || status.st_uid != ::getuid()) return false;
  int seals = ::fcntl(fd, F_GET_SEALS);
  // All four seals must be there before the content is looked at; otherwise the file could still
  // change after the comparison.
  if (seals < 0 || (seals & kCredentialSeals) != kCredentialSeals) return false;
  // Comparing the size first refuses a longer file that merely begins with the right text. It also
  // keeps the buffer small: deliver has checked the lengths, so the text has at most 255 + 1 + 1 +
  // 1 + 1024 = 1282 bytes.
  if (status.st_size != static_cast<off_t>(text.size())) return false;
  std::string held(text.size(), '\0');
  // Reads from offset 0 explicitly, because a passed descriptor shares its file position with the
  // sender's, which stands at the end after the write.
  return ::pread(fd, held.data(), held.size(), 0) == static_cast<ssize_t>(held.size()) && held == text;
}

}  // namespace

DistributedNotificationCenter& DistributedNotificationCenter::defaultCenter() {
  // Never destroyed: observers may be removed during the program's exit.
  static auto* center = new DistributedNotificationCenter(QDBusConnection::sessionBus());
  return *center;
}

DistributedNotificationCenter::DistributedNotificationCenter(QDBusConnection connection)
    : connection_(std::move(connection)) {}

// Each hook's function holds a pointer to this centre, so it is emptied now; the hooks themselves
// are deleted later by the event loop.
DistributedNotificationCenter::~DistributedNotificationCenter() {
  for (auto& [name, hook] : hooks_) {
    hook->deliver_ = nullptr;
    hook->deleteLater();
  }
}

void DistributedNotificationCenter::addObserver(const void* observer, std::optional<std::string> name,
                                                std::optional<std::string> object, Callback callback) {
  if (name && !acceptableName(*name)) {
    logWarning(kCategory, "not observing {}: not a usable notification name", printable(*name));
    return;
  }
  // Must be worked out before the new entry is added, or the entry would find itself and listen
  // would not be called.
  bool first = std::none_of(entries_.begin(), entries_.end(), [&](const Entry& e) { return e.name == name; });
  entries_.push_back({observer, name, std::move(object), std::make_shared<Callback>(std::move(callback)),
                      std::make_shared<bool>(true)});
  if (first) listen(name);
}

void DistributedNotificationCenter::removeObserver(const void* observer, const std::optional<std::string>& name) {
  std::vector<std::optional<std::string>> touched;
  std::erase_if(entries_, [&](const Entry& e) {
    // With a name given, the observer's registration for every name stays, since an absent name
    // differs from any text.
    if (e.observer != observer || (name && e.name != name)) return false;
    *e.active = false;
    touched.push_back(e.name);
    return true;
  });
  for (const auto& n : touched) {
    // Another observer may still need the name. A name that occurs twice in touched does no harm,
    // as stopListening returns when the hook is gone.
    bool left = std::any_of(entries_.begin(), entries_.end(), [&](const Entry& e) { return e.name == n; });
    if (!left) stopListening(n);
  }
}

bool DistributedNotificationCenter::post(const std::string& name, const std::optional<std::string>& object) {
  if (!acceptableName(name) || (object && !acceptableObject(*object))) {
    logWarning(kCategory, "not posting {}: the name or object is not acceptable", printable(name));
    return false;
  }
  if (!connection_.isConnected()) {
    if (!warnedNoBus_) logWarning(kCategory, "no session bus: \"{}\" and later notifications are not sent", name);
    warnedNoBus_ = true;
    return false;
  }
  QDBusMessage message = QDBusMessage::createSignal(path, interface, member);
  // The name goes first because the subscriptions in listen match on the first argument. An absent
  // object is sent as an empty text with the flag false.
  message << QString::fromStdString(name) << bool(object) << QString::fromStdString(object.value_or(""));
  // The receivers' proof of this program's user, good after it has left.
  if (connection_.connectionCapabilities() & QDBusConnection::UnixFileDescriptorPassing) {
    int credential = makeCredential(credentialText(name, bool(object), object.value_or("")));
    // Without a credential the signal still goes out with three arguments, and the receiver asks
    // the bus about the sender instead.
    if (credential >= 0) {
      message << QVariant::fromValue(QDBusUnixFileDescriptor(credential));  // a copy of the descriptor
      ::close(credential);
    }
  }
  if (!connection_.send(message)) {
    logWarning(kCategory, "could not send \"{}\": {}", name, connection_.lastError().message().toStdString());
    return false;
  }
  // The message has been handed to the connection; this does not say that any program received it.
  return true;
}

void DistributedNotificationCenter::setSenderCheck(SenderCheck check) {
  senderCheck_ = std::move(check);
  // Forgets the cached answers, so the bus is asked afresh about each sender once the same-user
  // check is back.
  senders_.clear();
}

void DistributedNotificationCenter::listen(const std::optional<std::string>& name) {
  if (hooks_.count(name)) return;
  if (!connection_.isConnected()) {
    if (!warnedNoBus_) logWarning(kCategory, "no session bus: notifications from other programs cannot arrive");
    warnedNoBus_ = true;
    return;
  }
  // The name is captured by value, as the hook outlives this call and deliver needs to know which
  // subscription the signal came through.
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
  auto known = senders_.find(sender);
  if (known != senders_.end()) return known->second;
  QDBusMessage reply = askBus(connection_, "GetConnectionUnixUser", {sender});
  // An error reply, such as for a sender that has already left the bus, counts as another user.
  bool same = reply.type() == QDBusMessage::ReplyMessage && reply.arguments().size() == 1 &&
              reply.arguments()[0].toUInt() == ::getuid();
  // Unique names are never reused on a bus, so the answer holds.
  if (senders_.size() >= 256) senders_.clear();
  senders_[sender] = same;
  return same;
}

void DistributedNotificationCenter::dropped(LogLimit& reason, const std::string& line) {
  if (reason.admit()) {
    // The line goes in as an argument, not as the format, because it can hold a peer's text with
    // braces in it.
    logWarning(kCategory, "{}", line);
  } else if (reason.justPassed()) {
    logWarning(kCategory, "more notifications were dropped for the same reason; further ones are not logged");
  }
}

void DistributedNotificationCenter::deliver(const std::optional<std::string>& hookName, const QDBusMessage& message) {
  if (message.type() != QDBusMessage::SignalMessage) return;
  const QList<QVariant> args = message.arguments();
  // The signature and the count are settled before any argument is read by its index below.
  const bool withCredential = message.signature() == "sbsh" && args.size() == 4;
  if (!withCredential && (message.signature() != "sbs" || args.size() != 3)) {
    dropped(wrongShape_, fmt::format("dropped a notification of the wrong shape ({})",
                                     printable(message.signature().toStdString())));
    return;
  }
  DistributedNotification n;
  n.name = args[0].toString().toStdString();
  bool hasObject = args[1].toBool();
  std::string object = args[2].toString().toStdString();
  n.sender = message.service().toStdString();
  if (!acceptableName(n.name) || !acceptableObject(object)) {
    dropped(unusable_, fmt::format("dropped a notification from {}: the name or object is too long or unusable",
                                   printable(n.sender)));
    return;
  }
  if (hookName && n.name != *hookName) return;
  // The sender's user: from the credential it sent, else from the bus
  // (which knows only senders still connected).
  bool sameUserSent;
  const char* why = "the sender does not run as this user";
  // A check that was set takes precedence over both the credential and the bus.
  if (senderCheck_) {
    sameUserSent = senderCheck_(n.sender);
  } else if (withCredential) {
    const auto credential = qvariant_cast<QDBusUnixFileDescriptor>(args[3]);
    sameUserSent = credentialHolds(credential.fileDescriptor(), credentialText(n.name, hasObject, object));
    why = "its credential is not of this user or not of this notification";
  } else {
    sameUserSent = sameUser(message.service());
  }
  if (!sameUserSent) {
    dropped(otherUser_, fmt::format("dropped {} from {}: {}", printable(n.name), printable(n.sender), why));
    return;
  }
  // Moved only now, since the credential check above needs the text. When the flag is false, any
  // text sent along is ignored.
  if (hasObject) n.object = std::move(object);

  // Callbacks may add or remove observers and so change entries_, hence the copy. They may also
  // end this subscription, which destroys the function that hookName refers into, so hookName must
  // not be read once the callbacks have started.
  std::vector<Entry> matching;
  for (const auto& e : entries_) {
    // Compares with the subscription's name, not the notification's. With observers for "A" and
    // for every name, a posted "A" comes in through both hooks, and each hook serves only its own
    // entries, so no registration is called twice.
    if (e.name != hookName) continue;
    if (e.object && e.object != n.object) continue;
    matching.push_back(e);
  }
  for (const auto& e : matching) {
    // The flag is read right before each call, as an earlier callback in this loop may have
    // cleared it.
    if (*e.active) (*e.callback)(n);
  }
}

}  // namespace platform

#include "DistributedNotificationCenter.moc"
