#include "platform/qt/Workspace.h"

#include <unistd.h>

#include <QProcess>
#include <QStandardPaths>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <filesystem>
#include <mutex>

#include "platform/core/Log.h"
#include "platform/qt/DesktopEntry.h"

namespace platform {

namespace {

bool startDetached(const std::string& program, const std::vector<std::string>& arguments) {
  QStringList args;
  for (const auto& a : arguments) args << QString::fromStdString(a);
  return QProcess::startDetached(QString::fromStdString(program), args);
}

std::mutex launcherMutex;
Workspace::Launcher& launcher() {
  static Workspace::Launcher current = startDetached;
  return current;
}

Workspace::Launcher currentLauncher() {
  std::lock_guard lock(launcherMutex);
  return launcher();
}

}  // namespace

std::optional<std::string> Workspace::checkedUrl(std::string_view text) {
  // Control characters and blanks never belong in an address; refusing them
  // here also keeps line breaks out of the log and of the handler's argument.
  for (unsigned char c : text) {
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
  if (!currentLauncher()("xdg-open", {*url})) {
    logWarning("platform/workspace", "could not start xdg-open for {}", *url);
    return false;
  }
  return true;
}

bool Workspace::openApplication(const std::string& path) {
  std::vector<std::string> command;
  std::error_code ec;
  if (path.size() > 8 && path.compare(path.size() - 8, 8, ".desktop") == 0) {
    auto entry = DesktopEntry::load(path);
    if (auto arguments = entry ? entry->execArguments() : std::nullopt) command = std::move(*arguments);
  } else if (std::filesystem::is_regular_file(path, ec) && ::access(path.c_str(), X_OK) == 0) {
    command = {path};
  }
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

Workspace::Launcher Workspace::setLauncher(Launcher next) {
  std::lock_guard lock(launcherMutex);
  Launcher previous = std::move(launcher());
  launcher() = next ? std::move(next) : Launcher(startDetached);
  return previous;
}

}  // namespace platform
