/*
 * Decides between light and dark by asking the desktop portal over the session bus and, when that
 * gives no preference, by measuring the palette. One watcher object listens for palette events and
 * portal signals. Both lead to the same refresh, which detects again from scratch instead of using
 * the value the signal carried.
 */
#include "platform/ui/DesktopAppearance.h"

#include <QDBusConnection>
#include <QDBusError>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QEvent>
#include <QGuiApplication>
#include <QPalette>
#include <optional>

#include "platform/core/Log.h"
#include "platform/ui/Appearance.h"

namespace platform {
namespace {

constexpr const char* kPortalService = "org.freedesktop.portal.Desktop";
constexpr const char* kPortalPath = "/org/freedesktop/portal/desktop";
constexpr const char* kPortalSettings = "org.freedesktop.portal.Settings";

// Peels nested D-Bus variants until a plain value is left; other values come back unchanged.
QVariant unwrap(QVariant v) {
  while (v.canConvert<QDBusVariant>() && v.userType() == qMetaTypeId<QDBusVariant>())
    v = v.value<QDBusVariant>().variant();
  return v;
}

// 1: prefers dark, 2: prefers light, 0 or absent: no preference.
std::optional<uint> portalColorScheme() {
  QDBusConnection bus = QDBusConnection::sessionBus();
  if (!bus.isConnected()) return std::nullopt;
  QDBusMessage call = QDBusMessage::createMethodCall(kPortalService, kPortalPath, kPortalSettings, "Read");
  call << QString("org.freedesktop.appearance") << QString("color-scheme");
  // Blocks the calling thread for up to 500 ms; a timeout then counts as no preference.
  QDBusMessage reply = bus.call(call, QDBus::Block, 500);
  if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) return std::nullopt;
  QVariant v = unwrap(reply.arguments().first());
  bool ok = false;
  uint scheme = v.toUInt(&ok);
  if (!ok) return std::nullopt;
  return scheme;
}

std::string fromPalette() {
  // The palette needs a GUI application, so a plain QCoreApplication, or none, gives light.
  if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance())) return AppearanceName::light;
  QColor window = QGuiApplication::palette().color(QPalette::Window);
  // Lightness runs from 0 to 255: a window colour at 127 gives dark, one at 128 light.
  return window.lightness() < 128 ? AppearanceName::dark : AppearanceName::light;
}

class Watcher : public QObject {
  Q_OBJECT
 public:
  using QObject::QObject;
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (watched == QCoreApplication::instance() && event->type() == QEvent::ApplicationPaletteChange) refresh();
    // Returning false lets the application still handle the event.
    return false;
  }
  static void refresh() {
    std::string now = detectDesktopAppearance();
    if (now != applicationAppearance()) logInfo("platform/ui", "desktop appearance is now {}", now);
    setDesktopAppearance(now);
  }
 public slots:
  // Takes the whole message: a slot with typed arguments is matched against
  // QtDBus's type table, which may not be filled yet this early, and the
  // connection then fails.
  void settingChanged(const QDBusMessage& message) {
    const QList<QVariant> arguments = message.arguments();
    if (arguments.size() >= 2 && arguments[0].toString() == "org.freedesktop.appearance" &&
        arguments[1].toString() == "color-scheme")
      refresh();
  }
};

}  // namespace

std::string detectDesktopAppearance() {
  // 0 falls through to the palette like a missing answer, while 2 and any higher value give light.
  if (auto scheme = portalColorScheme(); scheme && *scheme != 0) {
    return *scheme == 1 ? AppearanceName::dark : AppearanceName::light;
  }
  return fromPalette();
}

void followDesktopAppearance() {
  static Watcher* watcher = nullptr;
  // A second call stops here, so the filter and the signal are not hooked up twice.
  if (watcher || !QCoreApplication::instance()) return;
  watcher = new Watcher(QCoreApplication::instance());
  QCoreApplication::instance()->installEventFilter(watcher);
  QDBusConnection bus = QDBusConnection::sessionBus();
  if (bus.isConnected() && !bus.connect(kPortalService, kPortalPath, kPortalSettings, "SettingChanged", watcher,
                                        SLOT(settingChanged(QDBusMessage)))) {
    logWarning("platform/ui", "cannot follow the desktop's appearance: {}", bus.lastError().message().toStdString());
  }
  // Detecting after subscribing means a change in between still triggers a refresh.
  setDesktopAppearance(detectDesktopAppearance());
}

}  // namespace platform

#include "DesktopAppearance.moc"
