/*
 * Hands addresses, folders and programs to other processes through one replaceable launcher
 * function, once the target has passed a check. A target that fails its check is logged and
 * refused before anything is started. Web and mail addresses alone have a second route: when
 * xdg-open does not start, a request object made on the event loop asks the desktop portal over
 * the session bus and deletes itself when answered. Failure on that later route reaches the
 * program through the cannot-open handler, not the return value. One mutex guards both the
 * launcher and the handler.
 */
#include "platform/qt/Workspace.h"

#include <unistd.h>

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QObject>
#include <QProcess>
#include <QStandardPaths>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <QVariantMap>
#include <atomic>
#include <filesystem>
#include <mutex>

#include "platform/core/Log.h"
#include "platform/qt/DesktopEntry.h"

namespace platform {

namespace {

// The arguments stay a list and pass through no shell, so blanks or quotes in one need no
// escaping.
bool startDetached(const std::string& program, const std::vector<std::string>& arguments) {
  QStringList args;
  for (const auto& a : arguments) args << QString::fromStdString(a);
  return QProcess::startDetached(QString::fromStdString(program), args);
}

// Also guards cannotOpenHandler(). Both accessors return references to shared objects, so hold
// this lock while using either.
std::mutex launcherMutex;
Workspace::Launcher& launcher() {
  static Workspace::Launcher current = startDetached;
  return current;
}

// Returns a copy so that the launcher runs outside the lock; one that called setLauncher would
// otherwise deadlock, as std::mutex is not recursive.
Workspace::Launcher currentLauncher() {
  std::lock_guard lock(launcherMutex);
  return launcher();
}

Workspace::CannotOpenHandler& cannotOpenHandler() {
  static Workspace::CannotOpenHandler handler;
  return handler;
}

// Runs on the thread of the event loop, from the loop; at once without one.
void onMainLoop(std::function<void()> work) {
  if (QCoreApplication* app = QCoreApplication::instance()) {
    // Queued even when the caller is already on the loop's thread, so the work runs after the
    // caller has moved on and must own what it captures.
    QMetaObject::invokeMethod(app, std::move(work), Qt::QueuedConnection);
  } else {
    work();
  }
}

void cannotOpen(const std::string& url) {
  logWarning("platform/workspace", "nothing could open {}: no xdg-open and no desktop portal that opens it", url);
  Workspace::CannotOpenHandler handler;
  {
    std::lock_guard lock(launcherMutex);
    handler = cannotOpenHandler();
  }
  // Called after the lock is released, so a handler may itself call setCannotOpenHandler.
  if (handler) handler(url);
}

const QString kPortalService = QStringLiteral("org.freedesktop.portal.Desktop");
const QString kPortalPath = QStringLiteral("/org/freedesktop/portal/desktop");
const QString kOpenUriInterface = QStringLiteral("org.freedesktop.portal.OpenURI");
const QString kRequestInterface = QStringLiteral("org.freedesktop.portal.Request");

// One OpenURI request to the desktop portal; it goes away when answered.
// The portal answers the call with the path of a request object, whose
// Response signal says whether the address was opened (0), the user
// cancelled the choice of a program (1), or it could not be (2).
class PortalOpenRequest : public QObject {
  Q_OBJECT

 public:
  PortalOpenRequest(QDBusConnection bus, std::string url) : bus_(std::move(bus)), url_(std::move(url)) {}

  // The object must live on the heap, because finish() ends its life with deleteLater().
  void send() {
    // Numbers the requests of this process so that two open at once listen on different paths; the
    // third gets a token ending in 2.
    static std::atomic<unsigned> next{0};
    const QString token = QStringLiteral("ostravo_open_%1").arg(next++);
    // An object path element allows neither colon nor dot, so the unique bus name ":1.42" becomes
    // "1_42".
    const QString sender = bus_.baseService().mid(1).replace(QLatin1Char('.'), QLatin1Char('_'));
    // Subscribed before the call, so the answer cannot pass unseen.
    listen(QStringLiteral("%1/request/%2/%3").arg(kPortalPath, sender, token));
    QDBusMessage call =
        QDBusMessage::createMethodCall(kPortalService, kPortalPath, kOpenUriInterface, QStringLiteral("OpenURI"));
    // The portal builds its request path from handle_token, which is what makes the path
    // subscribed to above the expected one.
    call << QString() << QString::fromStdString(url_) << QVariantMap{{QStringLiteral("handle_token"), token}};
    // The call does not block the loop, and as a child of this object the watcher cannot outlive
    // it.
    auto* watcher = new QDBusPendingCallWatcher(bus_.asyncCall(call), this);
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher* w) {
      w->deleteLater();
      QDBusPendingReply<QDBusObjectPath> reply = *w;
      if (reply.isError()) {
        logWarning("platform/workspace", "the desktop portal did not open {}: {}", url_,
                   loggable(reply.error().message().toStdString()));
        // After an error no Response signal is to be expected, so the request has to end here.
        finish(false);
        return;
      }
      // An older portal makes the request object where it likes.
      if (reply.value().path() != path_) listen(reply.value().path());
    });
  }

 private slots:
  // A cancelled choice (1) counts as opened, because the user decided it and needs no failure
  // message. The SLOT strings name this signature, so a change here must be made there too, or the
  // connection fails at run time.
  void onResponse(uint code, const QVariantMap&) {
    if (code == 2) logWarning("platform/workspace", "the desktop portal could not open {}", url_);
    finish(code != 2);
  }

 private:
  // Keeps one subscription at a time: a second call, with the path the portal really used, drops
  // the first.
  void listen(const QString& path) {
    if (!path_.isEmpty()) stopListening();
    path_ = path;
    bus_.connect(kPortalService, path_, kRequestInterface, QStringLiteral("Response"), this,
                 SLOT(onResponse(uint, QVariantMap)));
  }
  void stopListening() {
    bus_.disconnect(kPortalService, path_, kRequestInterface, QStringLiteral("Response"), this,
                    SLOT(onResponse(uint, QVariantMap)));
  }
  // Both the error reply and the Response signal can lead here; done_ lets the first one win, so
  // the handler runs at most once per request. Deletion is deferred because this runs inside
  // callbacks of the object itself.
  void finish(bool opened) {
    if (done_) return;
    done_ = true;
    stopListening();
    if (!opened) cannotOpen(url_);
    deleteLater();
  }

  QDBusConnection bus_;
  std::string url_;
  QString path_;
  bool done_ = false;
};

// Asks the desktop portal on the session bus to open the address; what
// then happens is told by the portal's answer.
void openThroughPortal(const std::string& url) {
  onMainLoop([url] {
    QDBusConnection bus = QDBusConnection::sessionBus();
    // Without an application or a bus connection no answer could arrive, so the address is
    // reported as unopened straight away.
    if (!QCoreApplication::instance() || !bus.isConnected()) {
      cannotOpen(url);
      return;
    }
    logInfo("platform/workspace", "asking the desktop portal to open {}", url);
    (new PortalOpenRequest(bus, url))->send();
  });
}

}  // namespace

std::optional<std::string> Workspace::checkedUrl(std::string_view text) {
  // Control characters and blanks never belong in an address; refusing them
  // here also keeps line breaks out of the log and of the handler's argument.
  for (unsigned char c : text) {
    // The bytes are read as unsigned: as signed char, the UTF-8 bytes of a letter such as é would
    // be negative and be refused as control characters.
    if (c <= 0x20 || c == 0x7f) return std::nullopt;
  }
  QUrl url(QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())), QUrl::StrictMode);
  if (!url.isValid()) return std::nullopt;
  QString scheme = url.scheme().toLower();
  if (scheme == "http" || scheme == "https") {
    if (url.host().isEmpty()) return std::nullopt;
  } else if (scheme == "mailto") {
    if (url.path().isEmpty()) return std::nullopt;
  } else {
    return std::nullopt;
  }
  return url.toString(QUrl::FullyEncoded).toStdString();
}

bool Workspace::openUrl(std::string_view text) {
  auto url = checkedUrl(text);
  if (!url) {
    logWarning("platform/workspace", "refused to open {}: not an http, https or mailto URL", loggable(text));
    return false;
  }
  if (currentLauncher()("xdg-open", {*url})) return true;
  logWarning("platform/workspace", "could not start xdg-open for {}", *url);
  // Where xdg-open is missing (a minimal desktop, a sandbox) the desktop
  // portal opens addresses.
  if (!QCoreApplication::instance()) {
    // The portal's reply needs an event loop, so here the handler runs before openUrl returns
    // false.
    cannotOpen(*url);
    return false;
  }
  openThroughPortal(*url);
  return true;
}

bool Workspace::openApplication(const std::string& path) {
  std::vector<std::string> command;
  std::error_code ec;
  // The suffix has 8 characters, so a path that is just ".desktop" is treated as an ordinary file.
  // A desktop entry is read for its command even when the file itself is executable.
  if (path.size() > 8 && path.compare(path.size() - 8, 8, ".desktop") == 0) {
    auto entry = DesktopEntry::load(path);
    if (auto arguments = entry ? entry->execArguments() : std::nullopt) command = std::move(*arguments);
  } else if (std::filesystem::is_regular_file(path, ec) && ::access(path.c_str(), X_OK) == 0) {
    command = {path};
  }
  // An unreadable entry, an entry without a command and a file that cannot be executed all end up
  // here with an empty command.
  if (command.empty()) {
    logWarning("platform/workspace", "cannot open {}: neither a program nor a desktop entry with a command",
               loggable(path));
    return false;
  }
  std::string program = command.front();
  command.erase(command.begin());
  if (!currentLauncher()(program, command)) {
    logWarning("platform/workspace", "could not start {}", loggable(program));
    return false;
  }
  return true;
}

bool Workspace::openFolder(const std::string& path) {
  std::error_code ec;
  if (path.empty() || path.front() != '/' || !std::filesystem::is_directory(path, ec)) {
    logWarning("platform/workspace", "cannot open {}: not an absolute path of a folder", loggable(path));
    return false;
  }
  std::string uri = QUrl::fromLocalFile(QString::fromStdString(path)).toString(QUrl::FullyEncoded).toStdString();
  if (!currentLauncher()("xdg-open", {uri})) {
    logWarning("platform/workspace", "could not start xdg-open for {}", loggable(uri));
    return false;
  }
  return true;
}

// A name with a slash is tested as a path, relative ones against the current directory; a bare
// name is searched on PATH. The test comes before the launcher, so an injected launcher is not
// reached for a missing program either.
bool Workspace::startProgram(const std::string& program, const std::vector<std::string>& arguments) {
  bool found = false;
  if (program.find('/') != std::string::npos) {
    found = ::access(program.c_str(), X_OK) == 0;
  } else if (!program.empty()) {
    found = !QStandardPaths::findExecutable(QString::fromStdString(program)).isEmpty();
  }
  if (!found) {
    logWarning("platform/workspace", "cannot start {}: no such program", loggable(program));
    return false;
  }
  if (!currentLauncher()(program, arguments)) {
    logWarning("platform/workspace", "could not start {}", loggable(program));
    return false;
  }
  return true;
}

// A failure that has already copied the old handler may still call it after this returns.
Workspace::CannotOpenHandler Workspace::setCannotOpenHandler(CannotOpenHandler handler) {
  std::lock_guard lock(launcherMutex);
  CannotOpenHandler previous = std::move(cannotOpenHandler());
  cannotOpenHandler() = std::move(handler);
  return previous;
}

// The stored launcher is never left empty, which is why the methods above call it without testing
// it.
Workspace::Launcher Workspace::setLauncher(Launcher next) {
  std::lock_guard lock(launcherMutex);
  Launcher previous = std::move(launcher());
  launcher() = next ? std::move(next) : Launcher(startDetached);
  return previous;
}

}  // namespace platform

#include "Workspace.moc"
