#pragma once
// Global shortcuts through the desktop portal's GlobalShortcuts interface
// (org.freedesktop.portal.Desktop on the session bus), the way Wayland
// desktops offer them.
//
// One portal session holds every combination; each change binds the whole
// set again. The portal answers a bind later (often after asking the user),
// naming the shortcuts it bound: a registration is pending until then, and
// one whose shortcut is not named (or a bind the portal refuses) is refused.
// Activated and Deactivated signals are taken only from the portal's owner
// of the bus name, only for this session, and turn into presses and
// releases; a second activation of a shortcut that is already down is
// dropped. Shortcut ids are "key-<code>-<modifiers>"; the preferred trigger
// names modifiers and the key the way portal triggers do ("CTRL+SHIFT+a").

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QObject>
#include <QString>
#include <QVariantMap>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/hotkeys/GlobalShortcuts.h"

namespace platform::hotkeys {

class PortalShortcuts final : public QObject, public GlobalShortcuts {
  Q_OBJECT

 public:
  // Null when the bus has no portal with GlobalShortcuts.
  static std::shared_ptr<PortalShortcuts> connect(QDBusConnection bus = QDBusConnection::sessionBus());
  ~PortalShortcuts() override;

  Registration add(const KeyCombination& combination, const std::string& description, Handler pressed, Handler released,
                   Settled settled = {}) override;
  void remove(std::uint64_t id) override;
  bool available() const override { return !failed_; }

  // The shortcut id and the preferred trigger of a combination.
  static QString shortcutId(const KeyCombination& combination);
  static QString trigger(const KeyCombination& combination);

 private slots:
  void onActivated(const QDBusMessage& message);
  void onDeactivated(const QDBusMessage& message);
  void onResponse(uint code, const QVariantMap& results, const QDBusMessage& message);

 private:
  explicit PortalShortcuts(QDBusConnection bus);

  struct Entry {
    KeyCombination combination;
    Handler pressed, released;
    Settled settled;
    bool pending = true;
  };
  struct Shortcut {
    std::string description;
    int registrations = 0;
    bool accepted = false;
    bool down = false;
  };

  void createSession();
  void bindSoon();
  void bind();
  void sessionCreated(uint code, const QVariantMap& results);
  void bound(uint code, const QVariantMap& results, const std::vector<KeyCombination>& asked);
  void dispatch(const QString& session, const QString& id, bool pressed);
  // Ends a registration; a combination's last one leaves the portal's set
  // (told to the portal when tellPortal).
  void drop(std::uint64_t id, bool tellPortal);

  QDBusConnection bus_;
  QString session_;
  bool creating_ = false;
  bool binding_ = false;
  bool dirty_ = false;
  bool failed_ = false;
  std::uint64_t nextId_ = 1;
  int nextToken_ = 1;
  std::map<std::uint64_t, Entry> entries_;
  std::map<KeyCombination, Shortcut> shortcuts_;
  // Requests waiting for their Response, by object path.
  struct Waiting {
    enum class Kind { session, bind } kind;
    std::vector<KeyCombination> asked;
  };
  std::map<QString, Waiting> waiting_;

  // Watches for the Response of a request this connection is about to make;
  // gives the request's handle token.
  QString expectResponse(const char* purpose, Waiting waiting);
};

}  // namespace platform::hotkeys
