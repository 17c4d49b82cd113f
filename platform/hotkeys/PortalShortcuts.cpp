/*
 * Carries global shortcuts through the desktop portal over D-Bus. Adding the first registration of
 * a combination marks the set dirty and starts a session if there is none; once the session
 * exists, the whole set is bound in one request, and its answer settles the pending registrations.
 * Activation signals are then matched by session and shortcut id and passed to the handlers. At
 * most one session request and one bind request are under way at a time. No lock guards the
 * tables, so calls and D-Bus answers have to run on the same thread.
 */
#include "platform/hotkeys/PortalShortcuts.h"

#include <QDBusArgument>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusVariant>
#include <QMetaObject>
#include <set>

#include "platform/core/Log.h"
#include "platform/hotkeys/KeyboardLayout.h"

namespace {

struct PortalShortcut {
  QString id;
  QVariantMap properties;
};
using PortalShortcutList = QList<PortalShortcut>;

// The order of the fields is the wire format, a structure of a string and a property map; the
// reading operator below has to keep the same order.
QDBusArgument& operator<<(QDBusArgument& argument, const PortalShortcut& shortcut) {
  argument.beginStructure();
  argument << shortcut.id << shortcut.properties;
  argument.endStructure();
  return argument;
}

const QDBusArgument& operator>>(const QDBusArgument& argument, PortalShortcut& shortcut) {
  argument.beginStructure();
  argument >> shortcut.id >> shortcut.properties;
  argument.endStructure();
  return argument;
}

}  // namespace

// The macro specialises a Qt template and has to stand outside any namespace, which is why the
// type is declared before platform::hotkeys opens.
Q_DECLARE_METATYPE(PortalShortcut)

namespace platform::hotkeys {

namespace {

const QString kService = QStringLiteral("org.freedesktop.portal.Desktop");
const QString kPath = QStringLiteral("/org/freedesktop/portal/desktop");
const QString kInterface = QStringLiteral("org.freedesktop.portal.GlobalShortcuts");
const QString kRequest = QStringLiteral("org.freedesktop.portal.Request");

void registerTypes() {
  // The static's initialiser runs once, however often connect() is called. Qt needs the
  // registration before it can marshal the list in bind().
  static bool done = [] {
    qDBusRegisterMetaType<PortalShortcut>();
    qDBusRegisterMetaType<PortalShortcutList>();
    return true;
  }();
  (void)done;
}

}  // namespace

QString PortalShortcuts::shortcutId(const KeyCombination& combination) {
  // The id is how answers and signals are matched to a combination, so it must be unique and
  // stable: key 30 with control and shift (2 | 1) gives "key-30-3".
  return QStringLiteral("key-%1-%2").arg(combination.keyCode).arg(combination.modifiers);
}

// The modifiers come first, then the key's name in the current layout: key 30 with control and
// shift gives "CTRL+SHIFT+a" on a US layout.
QString PortalShortcuts::trigger(const KeyCombination& combination) {
  QString text;
  if (combination.modifiers & control) text += QStringLiteral("CTRL+");
  if (combination.modifiers & alt) text += QStringLiteral("ALT+");
  if (combination.modifiers & shift) text += QStringLiteral("SHIFT+");
  if (combination.modifiers & super) text += QStringLiteral("LOGO+");
  auto name = KeyboardLayout::keysymNameOf(combination.keyCode);
  return text + QString::fromStdString(name.value_or(std::string()));
}

std::shared_ptr<PortalShortcuts> PortalShortcuts::connect(QDBusConnection bus) {
  registerTypes();
  if (!bus.isConnected()) return nullptr;
  QDBusMessage get = QDBusMessage::createMethodCall(kService, kPath, QStringLiteral("org.freedesktop.DBus.Properties"),
                                                    QStringLiteral("Get"));
  get << kInterface << QStringLiteral("version");
  // Reading the version only tests whether the interface is there; the value is not used. The call
  // blocks for up to 5 seconds.
  QDBusMessage reply = bus.call(get, QDBus::Block, 5000);
  if (reply.type() != QDBusMessage::ReplyMessage) {
    logInfo("hotkeys", "No GlobalShortcuts portal: {}", reply.errorMessage().toStdString());
    return nullptr;
  }
  auto shortcuts = std::shared_ptr<PortalShortcuts>(new PortalShortcuts(bus));
  // Only the portal's owner of the name, only its object.
  // (QtDBus cannot hand an object path to a slot parameter: the slots read the message.)
  bool listening = bus.connect(kService, kPath, kInterface, QStringLiteral("Activated"), shortcuts.get(),
                               SLOT(onActivated(QDBusMessage))) &&
                   bus.connect(kService, kPath, kInterface, QStringLiteral("Deactivated"), shortcuts.get(),
                               SLOT(onDeactivated(QDBusMessage)));
  if (!listening) {
    logWarning("hotkeys", "Cannot listen to the GlobalShortcuts portal: {}", bus.lastError().message().toStdString());
    return nullptr;
  }
  return shortcuts;
}

PortalShortcuts::PortalShortcuts(QDBusConnection bus) : bus_(std::move(bus)) {}

PortalShortcuts::~PortalShortcuts() {
  // Sent without waiting for an answer, so destruction is not held up by the portal.
  if (!session_.isEmpty()) {
    bus_.call(QDBusMessage::createMethodCall(kService, session_, QStringLiteral("org.freedesktop.portal.Session"),
                                             QStringLiteral("Close")),
              QDBus::NoBlock);
  }
}

// Prepares for the answer to a request that is yet to be sent, and returns the token the caller
// must pass as handle_token. The portal builds the request's object path from the sender's bus
// name and that token, so the path can be worked out beforehand: sender ":1.42" appears in it as
// "1_42".
QString PortalShortcuts::expectResponse(const char* purpose, Waiting waiting) {
  QString token = QStringLiteral("ostravo_%1_%2").arg(QString::fromLatin1(purpose)).arg(nextToken_++);
  QString sender = bus_.baseService().mid(1).replace(QLatin1Char('.'), QLatin1Char('_'));
  QString path = QStringLiteral("/org/freedesktop/portal/desktop/request/%1/%2").arg(sender, token);
  // Subscribed before the call, so the answer cannot pass unseen.
  bus_.connect(kService, path, kRequest, QStringLiteral("Response"), this,
               SLOT(onResponse(uint, QVariantMap, QDBusMessage)));
  // onResponse() finds the purpose of an answer by this path.
  waiting_[path] = std::move(waiting);
  return token;
}

void PortalShortcuts::createSession() {
  // One attempt at a time, and none after a failure: failed_ is not cleared again in this code.
  if (creating_ || !session_.isEmpty() || failed_) return;
  creating_ = true;
  QString token = expectResponse("session", {Waiting::Kind::session, {}});
  QVariantMap options{{QStringLiteral("handle_token"), token},
                      {QStringLiteral("session_handle_token"), QStringLiteral("ostravo_%1").arg(nextToken_++)}};
  QDBusMessage call = QDBusMessage::createMethodCall(kService, kPath, kInterface, QStringLiteral("CreateSession"));
  call << options;
  auto* watcher = new QDBusPendingCallWatcher(bus_.asyncCall(call), this);
  // A successful reply only means that the request was taken; the session itself arrives with the
  // Response signal. Only an error is handled here.
  QObject::connect(watcher, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher* w) {
    w->deleteLater();
    if (w->isError()) {
      logWarning("hotkeys", "The portal refused a shortcut session: {}", w->error().message().toStdString());
      creating_ = false;
      failed_ = true;
      // Any code but 0 takes the failure path, which refuses everything that waits.
      sessionCreated(2, {});
    }
  });
}

// Asks for the current set to be bound, now or later. Without a session, sessionCreated() queues
// the bind; while another bind is under way, bound() does so after its answer. Both look at
// dirty_, so it is set first.
void PortalShortcuts::bindSoon() {
  dirty_ = true;
  if (session_.isEmpty()) {
    createSession();
    return;
  }
  if (binding_) return;
  // Queued rather than called, so that several add() or remove() calls in one turn of the event
  // loop share one request. The first queued bind() clears dirty_ and the others return at once.
  QMetaObject::invokeMethod(this, [this] { bind(); }, Qt::QueuedConnection);
}

void PortalShortcuts::bind() {
  if (!dirty_ || binding_ || session_.isEmpty()) return;
  dirty_ = false;
  binding_ = true;
  PortalShortcutList list;
  std::vector<KeyCombination> asked;
  // The list holds each combination still registered, not just the new ones; removed ones are
  // simply absent.
  for (auto& [combination, shortcut] : shortcuts_) {
    asked.push_back(combination);
    QVariantMap properties{{QStringLiteral("description"), QString::fromStdString(shortcut.description)},
                           {QStringLiteral("preferred_trigger"), trigger(combination)}};
    list.append({shortcutId(combination), properties});
  }
  // asked records what this request contained, as shortcuts_ may change before the answer comes.
  QString token = expectResponse("bind", {Waiting::Kind::bind, asked});
  QDBusMessage call = QDBusMessage::createMethodCall(kService, kPath, kInterface, QStringLiteral("BindShortcuts"));
  call << QVariant::fromValue(QDBusObjectPath(session_)) << QVariant::fromValue(list) << QString()
       << QVariantMap{{QStringLiteral("handle_token"), token}};
  auto* watcher = new QDBusPendingCallWatcher(bus_.asyncCall(call), this);
  QObject::connect(watcher, &QDBusPendingCallWatcher::finished, this, [this, asked](QDBusPendingCallWatcher* w) {
    w->deleteLater();
    if (w->isError()) {
      logWarning("hotkeys", "The portal refused to bind shortcuts: {}", w->error().message().toStdString());
      bound(2, {}, asked);
    }
  });
}

void PortalShortcuts::onResponse(uint code, const QVariantMap& results, const QDBusMessage& message) {
  // The request's path tells which request this answers.
  QString path = message.path();
  auto it = waiting_.find(path);
  // A second answer for the same path finds no entry and is ignored.
  if (it == waiting_.end()) return;
  // Taken out of the map before it is handled, because the handlers below run call-backs that may
  // start new requests.
  Waiting waiting = std::move(it->second);
  waiting_.erase(it);
  bus_.disconnect(kService, path, kRequest, QStringLiteral("Response"), this,
                  SLOT(onResponse(uint, QVariantMap, QDBusMessage)));
  if (waiting.kind == Waiting::Kind::session) {
    sessionCreated(code, results);
  } else {
    bound(code, results, waiting.asked);
  }
}

void PortalShortcuts::sessionCreated(uint code, const QVariantMap& results) {
  creating_ = false;
  QVariant handle = results.value(QStringLiteral("session_handle"));
  // The handle is accepted as an object path or as a plain string.
  QString session = handle.canConvert<QDBusObjectPath>() ? handle.value<QDBusObjectPath>().path() : handle.toString();
  if (code != 0 || session.isEmpty()) {
    failed_ = true;
    logWarning("hotkeys", "Global shortcuts are unavailable: the portal gave no shortcut session (answer {})", code);
    // Everything waiting is refused.
    std::vector<std::uint64_t> ids;
    // The ids are copied first: drop() erases from entries_, and a call-back may add or remove
    // registrations, so a direct walk over the map could break. Each id is looked up again for the
    // same reason.
    for (auto& [id, entry] : entries_) ids.push_back(id);
    for (auto id : ids) {
      auto entry = entries_.find(id);
      if (entry == entries_.end()) continue;
      // Moved out before drop() destroys the entry that holds it.
      Settled settled = std::move(entry->second.settled);
      drop(id, false);
      if (settled) settled(false);
    }
    return;
  }
  session_ = session;
  // Registrations made while the session was being created have only set dirty_; this sends them.
  if (dirty_) QMetaObject::invokeMethod(this, [this] { bind(); }, Qt::QueuedConnection);
}

// Settles the combinations of one bind request. A combination is accepted when its id is in the
// portal's list; with any code but 0 the list stays empty, so all that were asked count as not
// accepted.
void PortalShortcuts::bound(uint code, const QVariantMap& results, const std::vector<KeyCombination>& asked) {
  // Cleared before the call-backs run, so that an add() or remove() made from one of them can
  // queue the next bind().
  binding_ = false;
  std::set<QString> boundIds;
  if (code == 0) {
    PortalShortcutList list;
    QVariant value = results.value(QStringLiteral("shortcuts"));
    // The value may still be raw D-Bus data, which the reading operator unpacks, or already be the
    // converted list.
    if (value.canConvert<QDBusArgument>()) {
      value.value<QDBusArgument>() >> list;
    } else if (value.canConvert<PortalShortcutList>()) {
      list = value.value<PortalShortcutList>();
    }
    for (const auto& shortcut : list) boundIds.insert(shortcut.id);
  } else {
    logWarning("hotkeys", "The portal did not bind the shortcuts (answer {})", code);
  }
  std::vector<std::pair<std::uint64_t, bool>> settledIds;
  for (const auto& combination : asked) {
    auto shortcut = shortcuts_.find(combination);
    // Its last registration was removed while the answer was on its way.
    if (shortcut == shortcuts_.end()) continue;
    bool accepted = boundIds.count(shortcutId(combination)) > 0;
    shortcut->second.accepted = accepted;
    for (auto& [id, entry] : entries_) {
      // This includes registrations that joined the combination after the request was sent. Those
      // already settled are not told again.
      if (entry.combination == combination && entry.pending) settledIds.emplace_back(id, accepted);
    }
  }
  for (auto [id, accepted] : settledIds) {
    auto entry = entries_.find(id);
    if (entry == entries_.end()) continue;
    entry->second.pending = false;
    Settled settled = std::move(entry->second.settled);
    if (!accepted) drop(id, false);  // the portal has not bound it: nothing to tell
    if (settled) settled(accepted);
  }
  if (dirty_) QMetaObject::invokeMethod(this, [this] { bind(); }, Qt::QueuedConnection);
}

Registration PortalShortcuts::add(const KeyCombination& combination, const std::string& description, Handler pressed,
                                  Handler released, Settled settled) {
  // A key without a name in the current layout is refused, as its trigger would consist of
  // modifiers alone.
  if (failed_ || combination.keyCode <= 0 || !KeyboardLayout::keysymNameOf(combination.keyCode)) {
    return {0, Outcome::refused};
  }
  std::uint64_t id = nextId_++;
  auto& shortcut = shortcuts_[combination];
  ++shortcut.registrations;
  // The first description that is not empty serves all registrations sharing the combination.
  if (shortcut.description.empty()) shortcut.description = description;
  bool known = shortcut.accepted;
  entries_[id] = {combination, std::move(pressed), std::move(released), std::move(settled), !known};
  if (known) return {id, Outcome::accepted};
  // Later registrations of a pending combination send nothing; they are settled by the answer to
  // the first one's request.
  if (shortcut.registrations == 1) bindSoon();
  return {id, Outcome::pending};
}

void PortalShortcuts::remove(std::uint64_t id) { drop(id, true); }

// Removes an entry and, with the last one for its combination, the combination itself. tellPortal
// is false when the portal refused, so that no new request follows. Unknown ids do nothing, which
// makes a second removal harmless.
void PortalShortcuts::drop(std::uint64_t id, bool tellPortal) {
  auto it = entries_.find(id);
  if (it == entries_.end()) return;
  KeyCombination combination = it->second.combination;
  entries_.erase(it);
  auto shortcut = shortcuts_.find(combination);
  if (shortcut == shortcuts_.end() || --shortcut->second.registrations > 0) return;
  shortcuts_.erase(shortcut);
  if (tellPortal && !failed_) bindSoon();
}

// Calls the handlers of one combination, in order of id and so of registration if entries_ is
// sorted by key. The down flag is changed before any handler runs.
void PortalShortcuts::dispatch(const QString& session, const QString& id, bool pressed) {
  // The test for an empty session_ matters because two empty strings would compare equal before a
  // session exists.
  if (session != session_ || session_.isEmpty()) return;
  for (auto& [combination, shortcut] : shortcuts_) {
    if (shortcutId(combination) != id || !shortcut.accepted) continue;
    if (shortcut.down == pressed) return;  // a repeated activation, or a release of a key not down
    shortcut.down = pressed;
    // Copied, like the ids below, because a handler may remove registrations and with them the
    // shortcut that combination refers to.
    KeyCombination key = combination;
    std::vector<std::uint64_t> ids;
    for (auto& [entryId, entry] : entries_)
      if (entry.combination == key && !entry.pending) ids.push_back(entryId);
    for (auto entryId : ids) {
      auto entry = entries_.find(entryId);
      if (entry == entries_.end()) continue;
      // The handler is copied so that it survives its own call even if it removes its
      // registration.
      Handler handler = pressed ? entry->second.pressed : entry->second.released;
      if (handler) handler();
    }
    // The loop must not go on: the handlers may have changed shortcuts_ and made its iterator
    // invalid.
    return;
  }
}

namespace {

// The session and the shortcut id of an Activated or Deactivated signal
// (o session_handle, s shortcut_id, t timestamp, a{sv} options).
std::optional<std::pair<QString, QString>> activation(const QDBusMessage& message) {
  const QVariantList arguments = message.arguments();
  // Signals with too few arguments or other types are ignored rather than read as empty values.
  if (arguments.size() < 2 || !arguments[0].canConvert<QDBusObjectPath>() ||
      arguments[1].metaType() != QMetaType::fromType<QString>()) {
    return std::nullopt;
  }
  return std::pair{arguments[0].value<QDBusObjectPath>().path(), arguments[1].toString()};
}

}  // namespace

void PortalShortcuts::onActivated(const QDBusMessage& message) {
  if (auto found = activation(message)) dispatch(found->first, found->second, true);
}

void PortalShortcuts::onDeactivated(const QDBusMessage& message) {
  if (auto found = activation(message)) dispatch(found->first, found->second, false);
}

}  // namespace platform::hotkeys
