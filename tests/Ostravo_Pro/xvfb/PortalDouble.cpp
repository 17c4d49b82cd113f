// A desktop portal's settings interface on the session bus, for tests: owns
// org.freedesktop.portal.Desktop, answers Read, ReadOne and ReadAll of
// org.freedesktop.portal.Settings with the appearance's color-scheme, and
// emits SettingChanged when a new scheme arrives as a line on standard input.
//   portal_double SCHEME          (0 no preference, 1 dark, 2 light)
// Prints "ready" once the name is owned, and "changed N" after each signal.

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusContext>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusVariant>
#include <QObject>
#include <QSocketNotifier>
#include <cstdio>
#include <iostream>
#include <string>

namespace {

const QString kNamespace = QStringLiteral("org.freedesktop.appearance");
const QString kKey = QStringLiteral("color-scheme");
const QString kPath = QStringLiteral("/org/freedesktop/portal/desktop");
const QString kInterface = QStringLiteral("org.freedesktop.portal.Settings");

using Settings = QMap<QString, QVariantMap>;

class PortalSettings : public QObject, protected QDBusContext {
  Q_OBJECT
  Q_CLASSINFO("D-Bus Interface", "org.freedesktop.portal.Settings")

 public:
  explicit PortalSettings(uint scheme) : scheme_(scheme) {}

  void change(uint scheme) {
    scheme_ = scheme;
    QDBusMessage signal = QDBusMessage::createSignal(kPath, kInterface, QStringLiteral("SettingChanged"));
    signal << kNamespace << kKey << QVariant::fromValue(QDBusVariant(QVariant::fromValue(scheme_)));
    QDBusConnection::sessionBus().send(signal);
    std::printf("changed %u\n", scheme_);
    std::fflush(stdout);
  }

 public slots:
  // The older call wraps the value in a second variant, as the portal does.
  QDBusVariant Read(const QString& nameSpace, const QString& key) {
    if (!known(nameSpace, key)) return {};
    return QDBusVariant(QVariant::fromValue(QDBusVariant(QVariant::fromValue(scheme_))));
  }
  QDBusVariant ReadOne(const QString& nameSpace, const QString& key) {
    if (!known(nameSpace, key)) return {};
    return QDBusVariant(QVariant::fromValue(scheme_));
  }
  Settings ReadAll(const QStringList&) {
    Settings all;
    all[kNamespace][kKey] = QVariant::fromValue(scheme_);
    return all;
  }

 private:
  bool known(const QString& nameSpace, const QString& key) {
    if (nameSpace == kNamespace && key == kKey) return true;
    sendErrorReply(QStringLiteral("org.freedesktop.portal.Error.NotFound"),
                   QStringLiteral("Requested setting not found"));
    return false;
  }

  uint scheme_;
};

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s SCHEME\n", argv[0]);
    return 2;
  }
  QCoreApplication app(argc, argv);
  qDBusRegisterMetaType<Settings>();
  QDBusConnection bus = QDBusConnection::sessionBus();
  PortalSettings settings(uint(std::stoul(argv[1])));
  if (!bus.registerObject(kPath, &settings, QDBusConnection::ExportAllSlots) ||
      !bus.registerService(QStringLiteral("org.freedesktop.portal.Desktop"))) {
    std::fprintf(stderr, "cannot own the portal's name on the session bus\n");
    return 1;
  }
  QSocketNotifier input(0, QSocketNotifier::Read);
  QObject::connect(&input, &QSocketNotifier::activated, &app, [&] {
    std::string line;
    if (!std::getline(std::cin, line)) {
      app.quit();
      return;
    }
    if (!line.empty()) settings.change(uint(std::stoul(line)));
  });
  std::printf("ready\n");
  std::fflush(stdout);
  return app.exec();
}

#include "PortalDouble.moc"
