/*
 * Looks up icon names in Qt's MIME database, and scans an XBEL list for the newest time recorded
 * for one path. The two lookups share no state, and the list is read afresh on each call.
 */
#include "platform/qt/FileTypes.h"

#include <QDateTime>
#include <QFileInfo>
#include <QMimeDatabase>
#include <QUrl>
#include <QXmlStreamReader>
#include <algorithm>

#include "platform/core/SmallFile.h"
#include "platform/core/XdgFolders.h"

namespace platform {

namespace fs = std::filesystem;

std::vector<std::string> fileTypeIconNames(const fs::path& file, bool byContents) {
  QMimeDatabase database;
  QString path = QString::fromStdString(file.string());
  QMimeType type = byContents ? database.mimeTypeForFile(QFileInfo(path))
                              : database.mimeTypeForFile(path, QMimeDatabase::MatchExtension);
  // Qt answers with its default type, application/octet-stream, when nothing matches; that counts
  // as no answer.
  if (!type.isValid() || type.isDefault()) return {};
  std::vector<std::string> names;
  for (const QString& name : {type.iconName(), type.genericIconName()}) {
    std::string text = name.toStdString();
    // Both names can be the same, and the second is then dropped.
    if (!text.empty() && std::find(names.begin(), names.end(), text) == names.end()) names.push_back(text);
  }
  return names;
}

fs::path recentlyUsedList() { return dataHome().value_or(fs::path("/nonexistent")) / "recently-used.xbel"; }

std::optional<double> lastUsedTime(const fs::path& file, const fs::path& list) {
  auto text = readSmallFile(list, kMaximumRecentlyUsedBytes);
  if (!text) return std::nullopt;
  // Normalising is purely lexical: "/a/./b" matches "/a/b", but a symbolic link does not match its
  // target.
  const fs::path wanted = file.lexically_normal();
  // fromRawData does not copy the bytes, so text has to outlive the reader.
  QXmlStreamReader reader(QByteArray::fromRawData(text->data(), static_cast<qsizetype>(text->size())));
  std::optional<double> latest;
  while (!reader.atEnd()) {
    if (reader.readNext() != QXmlStreamReader::StartElement || reader.name() != QLatin1String("bookmark")) continue;
    auto attributes = reader.attributes();
    QUrl href(attributes.value("href").toString());
    if (!href.isLocalFile() || fs::path(href.toLocalFile().toStdString()).lexically_normal() != wanted) continue;
    for (const char* key : {"visited", "modified"}) {
      QDateTime when = QDateTime::fromString(attributes.value(QLatin1String(key)).toString(), Qt::ISODateWithMs);
      if (!when.isValid()) continue;
      double seconds = static_cast<double>(when.toMSecsSinceEpoch()) / 1000.0;
      // The maximum runs over both keys and over repeated bookmarks: visited at 100.5 and modified
      // at 90 give 100.5.
      if (!latest || seconds > *latest) latest = seconds;
    }
  }
  // A list cut short or damaged further on still counts up to there.
  return latest;
}

}  // namespace platform
