/*
 * Moves plain text to and from Qt's clipboard. Both directions first check that the running
 * application is a QGuiApplication, because the clipboard belongs to one.
 */
#include "platform/ui/Pasteboard.h"

#include <QClipboard>
#include <QGuiApplication>

namespace platform {

void setPasteboardString(const std::string& text) {
  if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance())) return;
  QGuiApplication::clipboard()->setText(QString::fromStdString(text));
}

std::optional<std::string> pasteboardString() {
  if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance())) return std::nullopt;
  QString text = QGuiApplication::clipboard()->text();
  // An empty string that is not null still comes back as a present value.
  if (text.isNull()) return std::nullopt;
  return text.toStdString();
}

}  // namespace platform
