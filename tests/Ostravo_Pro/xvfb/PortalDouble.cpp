// A desktop portal's settings interface on the session bus, for tests: owns
// org.freedesktop.portal.Desktop, answers Read, ReadOne and ReadAll of
// org.freedesktop.portal.Settings with the appearance's color-scheme, and
// emits SettingChanged when a new scheme arrives as a line on standard input.
// Its org.freedesktop.portal.OpenURI opens nothing: it prints "opened URI"
// and answers on the request object with the response given (0 opened, 2
// could not be opened).
//   portal_double SCHEME [RESPONSE]   (0 no preference, 1 dark, 2 light; 0)
// Prints "ready" once the name is owned, and "changed N" after each signal.

#include <QCoreApplication>
#include <QDBusAbstractAdaptor>
#include <QDBusConnection>
#include <QDBusContext>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QDBusVariant>
#include <QObject>
#include <QSocketNotifier>
#include <QTimer>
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

  // The unique name of whoever makes the call being answered (also one of
  // an adaptor of this object).
  QString caller() const { return calledFromDBus() ? message().service() : QString(); }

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

// An adaptor: the portal's interfaces share one object path.
class PortalOpenUri : public QDBusAbstractAdaptor {
  Q_OBJECT
  Q_CLASSINFO("D-Bus Interface", "org.freedesktop.portal.OpenURI")

 public:
  PortalOpenUri(PortalSettings* portal, uint response)
      : QDBusAbstractAdaptor(portal), portal_(portal), response_(response) {}

 public slots:
  QDBusObjectPath OpenURI(const QString&, const QString& uri, const QVariantMap& options) {
    const QString sender = portal_->caller().mid(1).replace(QLatin1Char('.'), QLatin1Char('_'));
    const QString request =
        QStringLiteral("%1/request/%2/%3").arg(kPath, sender, options.value(QStringLiteral("handle_token")).toString());
    std::printf("opened %s\n", uri.toUtf8().constData());
    std::fflush(stdout);
    // The answer follows the call's reply, as the portal's does.
    QTimer::singleShot(0, this, [this, request] {
      QDBusMessage signal = QDBusMessage::createSignal(request, QStringLiteral("org.freedesktop.portal.Request"),
                                                       QStringLiteral("Response"));
      signal << response_ << QVariantMap();
      QDBusConnection::sessionBus().send(signal);
    });
    return QDBusObjectPath(request);
  }

 private:
  PortalSettings* portal_;
  uint response_;
};

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2 && argc != 3) {
    std::fprintf(stderr, "usage: %s SCHEME [RESPONSE]\n", argv[0]);
    return 2;
  }
  QCoreApplication app(argc, argv);
  qDBusRegisterMetaType<Settings>();
  QDBusConnection bus = QDBusConnection::sessionBus();
  PortalSettings settings(uint(std::stoul(argv[1])));
  new PortalOpenUri(&settings, argc == 3 ? uint(std::stoul(argv[2])) : 0);
  if (!bus.registerObject(kPath, &settings, QDBusConnection::ExportAllSlots | QDBusConnection::ExportAdaptors) ||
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
