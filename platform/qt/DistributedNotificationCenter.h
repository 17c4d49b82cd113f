#pragma once
// Notifications between programs: each one is a D-Bus signal on the user's
// session bus, sent to every program that listens (no destination).
//
//   path      /com/kelvane/DistributedNotifications
//   interface com.kelvane.DistributedNotifications
//   member    Notification
//   arguments name (s), has object (b), object (s)[, credential (h)]
//
// The credential is the sender's proof of its user that holds after it has
// left the bus: a sealed memory file, made and owned by the sender, holding
// the notification itself (name, NUL, "1" or "0" for the object, NUL, the
// object). A receiver takes the sender's user from the file's owner, so a
// program that posts and quits at once (the application's "TerminateHelper"
// at quit) is still heard; the file must be sealed against change and hold
// exactly this notification, so it cannot be taken from one notification
// and sent with another. Posts carry one wherever the connection can pass
// files; a notification without one is checked by asking the bus about its
// sender, which works only while the sender is still connected.
//
// - Observers are keyed by an address and register for one name (or every
//   name) and, optionally, one object text; a notification posted with an
//   object reaches the observers of that object and those without one, a
//   notification without an object only those without one.
// - Delivery runs on the thread that owns the centre (the main thread), from
//   its event loop; observers are called in registration order, on a copy of
//   the list, so they may add and remove observers while they are called.
// - What arrives is checked before any observer sees it: the arguments must
//   have the types above, the name must be 1 to maximumNameBytes bytes and
//   the object at most maximumObjectBytes, and the sender must run as the
//   same user as this program. Anything else is dropped with a log line (at
//   most loggedDrops lines for each reason, then one line saying that
//   further ones are not logged).
// - The bus daemon filters by name, so a program hears only the names it
//   observes (or every name while some observer takes every name).
// - Without a session bus, posts and observations do nothing (logged once).

#include <QDBusConnection>
#include <QObject>
#include <QString>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/core/Log.h"

class QDBusMessage;

namespace platform {

class DistributedNotificationHook;

struct DistributedNotification {
  std::string name;
  std::optional<std::string> object;
  // The poster's unique name on the bus (":1.42"), for a receiver that wants
  // to know which program posted.
  std::string sender;
};

class DistributedNotificationCenter {
 public:
  using Callback = std::function<void(const DistributedNotification&)>;
  // Decides whether a sender (its unique bus name) may be heard.
  using SenderCheck = std::function<bool(const std::string& sender)>;

  static constexpr const char* path = "/com/kelvane/DistributedNotifications";
  static constexpr const char* interface = "com.kelvane.DistributedNotifications";
  static constexpr const char* member = "Notification";
  static constexpr std::size_t maximumNameBytes = 255;
  static constexpr std::size_t maximumObjectBytes = 1024;
  // Log lines of dropped notifications, for each reason.
  static constexpr std::size_t loggedDrops = 10;

  // The centre on the session bus, made on first use.
  static DistributedNotificationCenter& defaultCenter();

  explicit DistributedNotificationCenter(QDBusConnection connection);
  ~DistributedNotificationCenter();
  DistributedNotificationCenter(const DistributedNotificationCenter&) = delete;
  DistributedNotificationCenter& operator=(const DistributedNotificationCenter&) = delete;

  // Registers the callback under the observer's address for the name (every
  // name when absent) and, when given, only for notifications whose object
  // equals the text.
  void addObserver(const void* observer, std::optional<std::string> name, std::optional<std::string> object,
                   Callback callback);
  // Removes the observer's registrations for the name (for every object),
  // or every registration of the observer when the name is absent.
  void removeObserver(const void* observer, const std::optional<std::string>& name);
  // Sends the notification at once. False, with a log line, when the name or
  // object is not acceptable (see above) or there is no bus.
  bool post(const std::string& name, const std::optional<std::string>& object);

  std::size_t observerCount() const { return entries_.size(); }
  // Replaces the same-user check (tests); an empty check restores it.
  void setSenderCheck(SenderCheck check);

 private:
  struct Entry {
    const void* observer;
    std::optional<std::string> name;
    std::optional<std::string> object;
    std::shared_ptr<Callback> callback;
    std::shared_ptr<bool> active;
  };
  void listen(const std::optional<std::string>& name);
  void stopListening(const std::optional<std::string>& name);
  void deliver(const std::optional<std::string>& hookName, const QDBusMessage& message);
  bool sameUser(const QString& sender);
  // Logs a dropped notification within the reason's limit.
  void dropped(LogLimit& reason, const std::string& line);

  QDBusConnection connection_;
  std::vector<Entry> entries_;
  // One bus subscription per observed name (absent: every name).
  std::map<std::optional<std::string>, DistributedNotificationHook*> hooks_;
  std::map<QString, bool> senders_;
  SenderCheck senderCheck_;
  bool warnedNoBus_ = false;
  LogLimit wrongShape_{loggedDrops}, unusable_{loggedDrops}, otherUser_{loggedDrops};
};

}  // namespace platform
