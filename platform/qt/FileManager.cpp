/*
 * Percent-encodes the usable paths as URIs and hands them to the file manager in one asynchronous
 * D-Bus call. The reply, an error or the timeout then decides between done(true) and opening the
 * folder of the first usable item. That fallback is one lambda, shared by the branch without a bus
 * and the reply handler, so both end in done(false).
 */
#include "platform/qt/FileManager.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QStringList>
#include <QUrl>

#include "platform/core/Log.h"
#include "platform/qt/Workspace.h"

namespace platform {

namespace fs = std::filesystem;

std::string FileManager::fileUri(const fs::path& path) {
  return QUrl::fromLocalFile(QString::fromStdString(path.string())).toString(QUrl::FullyEncoded).toStdString();
}

void FileManager::showItems(const std::vector<fs::path>& items, std::function<void(bool)> done) {
  QStringList uris;
  std::vector<fs::path> usable;
  for (const auto& item : items) {
    if (!item.is_absolute()) continue;
    usable.push_back(item);
    uris << QString::fromStdString(fileUri(item));
  }
  if (usable.empty()) {
    logWarning("filemanager", "nothing to show: the items are not absolute paths");
    if (done) done(false);
    return;
  }
  fs::path folder = usable.front().parent_path();
  auto openFolder = [folder, done] {
    Workspace::openFolder(folder.string());
    if (done) done(false);
  };

  QDBusConnection bus = QDBusConnection::sessionBus();
  if (!bus.isConnected()) {
    logInfo("filemanager", "no session bus: opening the folder instead");
    openFolder();
    return;
  }
  QDBusMessage call = QDBusMessage::createMethodCall(service, objectPath, service, "ShowItems");
  // ShowItems takes an array of URIs and then a startup id, so both arguments are needed, in this
  // order.
  call << uris << QString();
  auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(call, timeoutMilliseconds));
  QObject::connect(watcher, &QDBusPendingCallWatcher::finished, [openFolder, done](QDBusPendingCallWatcher* w) {
    // The watcher has no parent, so it must be released here; deletion waits for the event loop,
    // which keeps w readable below.
    w->deleteLater();
    if (w->isError()) {
      logInfo("filemanager", "the file manager did not show the items ({}): opening the folder instead",
              w->error().name().toStdString());
      openFolder();
    } else if (done) {
      done(true);
    }
  });
}

}  // namespace platform
