/*
 * Finds application versions in metadata installed on disk. load gathers the metainfo files of the
 * data folders, passes each through parseFile to parse and fills versions_, which version then
 * only looks up, so later changes on disk need a new load. versionIn and snapVersion leave that
 * map alone and read one application's files at each call. Missing or malformed input gives an
 * absent value or is passed over.
 */
#include "platform/qt/AppStream.h"

#include <QDateTime>
#include <QXmlStreamReader>
#include <algorithm>
#include <sstream>

#include "platform/core/SmallFile.h"
#include "platform/core/Utf8.h"
#include "platform/core/XdgFolders.h"

namespace platform {

namespace fs = std::filesystem;

namespace {

std::string withoutDesktopSuffix(std::string id) {
  static constexpr std::string_view suffix = ".desktop";
  // The strict comparison leaves a bare ".desktop" as it is, so a non-empty ID never becomes empty
  // here.
  if (id.size() > suffix.size() && id.compare(id.size() - suffix.size(), suffix.size(), suffix) == 0) {
    id.resize(id.size() - suffix.size());
  }
  return id;
}

// Seconds since 1970 of a release's timestamp, else of its date (YYYY-MM-DD
// and optional time, compared as text since the form sorts by time).
std::optional<std::string> releaseKey(const QXmlStreamAttributes& attributes) {
  bool ok = false;
  qlonglong timestamp = attributes.value("timestamp").toLongLong(&ok);
  // UTC text lets both kinds of key compare as strings: 1700000000 gives 2023-11-14T22:13:20Z,
  // which sorts after a plain 2023-11-14 and before 2023-11-15.
  if (ok) return QDateTime::fromSecsSinceEpoch(timestamp, Qt::UTC).toString(Qt::ISODate).toStdString();
  auto date = attributes.value("date").toString();
  if (date.size() >= 10) return date.toStdString();
  return std::nullopt;
}

bool metainfoName(const std::string& name) {
  auto ends = [&](std::string_view s) {
    return name.size() > s.size() && name.compare(name.size() - s.size(), s.size(), s) == 0;
  };
  return ends(".metainfo.xml") || ends(".appdata.xml");
}

}  // namespace

std::optional<AppStreamVersions::Component> AppStreamVersions::parse(std::string_view xml) {
  if (!isValidUtf8(xml)) return std::nullopt;
  QXmlStreamReader reader(QByteArray(xml.data(), static_cast<qsizetype>(xml.size())));
  Component component;
  std::optional<std::string> componentId;
  std::optional<std::string> newestKey;
  bool firstRelease = true;
  bool sawComponent = false;
  // The level of the element being read: 1 for the root, 2 for its children, 3 for a release
  // inside its list. An id or release nested deeper is ignored.
  int depth = 0;
  while (!reader.atEnd()) {
    auto token = reader.readNext();
    if (token == QXmlStreamReader::StartElement) {
      ++depth;
      auto name = reader.name();
      if (depth == 1) {
        if (name != QLatin1String("component")) return std::nullopt;
        sawComponent = true;
      } else if (depth == 2 && name == QLatin1String("id")) {
        componentId = reader.readElementText().trimmed().toStdString();
        // readElementText has already consumed the end tag, so the EndElement branch will not see
        // it. Without this step the elements that follow would count as one level too deep.
        --depth;
      } else if (depth == 2 && name == QLatin1String("launchable") &&
                 reader.attributes().value("type") == QLatin1String("desktop-id")) {
        auto id = reader.readElementText().trimmed().toStdString();
        if (!id.empty()) component.desktopIds.push_back(withoutDesktopSuffix(id));
        --depth;
      } else if (depth == 3 && name == QLatin1String("release")) {
        auto attributes = reader.attributes();
        auto version = attributes.value("version").toString().trimmed().toStdString();
        auto key = releaseKey(attributes);
        if (!version.empty()) {
          // The first release with a version is taken even without a key; a later one needs a key
          // that is greater, or any key if the current one has none. With 1.0 undated, 1.1 of
          // 2024-01-05 and 0.9 of 2023-12-01, the result is 1.1. Equal keys keep the release
          // listed first.
          bool newer = firstRelease ? true : (key && (!newestKey || *key > *newestKey));
          if (newer) {
            component.version = version;
            newestKey = key;
          }
          firstRelease = false;
        }
      }
    } else if (token == QXmlStreamReader::EndElement) {
      --depth;
    }
  }
  // An XML error anywhere, such as a truncated end, discards the whole component, including a
  // version already read.
  if (reader.hasError() || !sawComponent) return std::nullopt;
  if (component.desktopIds.empty() && componentId && !componentId->empty()) {
    component.desktopIds.push_back(withoutDesktopSuffix(*componentId));
  }
  return component;
}

std::optional<AppStreamVersions::Component> AppStreamVersions::parseFile(const fs::path& file) {
  auto text = readSmallFile(file, maximumFileBytes);
  if (!text) return std::nullopt;
  return parse(*text);
}

AppStreamVersions AppStreamVersions::load(const std::vector<fs::path>& given) {
  std::vector<fs::path> folders = given;
  if (folders.empty()) {
    if (auto home = dataHome()) folders.push_back(*home);
    for (const auto& dir : dataDirs()) folders.push_back(dir);
  }
  AppStreamVersions result;
  for (const auto& folder : folders) {
    for (const char* sub : {"metainfo", "appdata"}) {
      std::vector<fs::path> files;
      std::error_code ec;
      for (fs::directory_iterator it(folder / sub, ec), end; !ec && it != end; it.increment(ec)) {
        if (metainfoName(it->path().filename().string())) files.push_back(it->path());
      }
      // Directory order is unspecified; sorting makes the same file win each time when two in one
      // folder name the same ID.
      std::sort(files.begin(), files.end());
      for (const auto& file : files) {
        auto component = parseFile(file);
        // A component without a version does not claim its IDs, so a later file can still supply
        // one.
        if (!component || !component->version) continue;
        // emplace keeps an existing value, so precedence follows the loops: earlier folder, then
        // metainfo before appdata, then file name.
        for (const auto& id : component->desktopIds) result.versions_.emplace(id, *component->version);
      }
    }
  }
  return result;
}

std::optional<std::string> AppStreamVersions::version(const std::string& desktopId) const {
  auto it = versions_.find(desktopId);
  if (it == versions_.end()) return std::nullopt;
  return it->second;
}

// Tries up to four file names and returns the first version found, going on past files that are
// missing, malformed or without a version. The component's own IDs are not compared with the given
// one.
std::optional<std::string> AppStreamVersions::versionIn(const fs::path& shareFolder, const std::string& id) {
  for (const char* sub : {"metainfo", "appdata"}) {
    for (const char* suffix : {".metainfo.xml", ".appdata.xml"}) {
      if (auto component = parseFile(shareFolder / sub / (id + suffix)); component && component->version) {
        return component->version;
      }
    }
  }
  return std::nullopt;
}

std::optional<std::string> AppStreamVersions::snapVersion(const fs::path& snapFolder) {
  auto text = readSmallFile(snapFolder / "current" / "meta" / "snap.yaml", 256 * 1024);
  if (!text) return std::nullopt;
  std::istringstream lines(*text);
  std::string line;
  while (std::getline(lines, line)) {
    // Only a key at the very start of a line counts, so an indented "version:" nested under
    // another key is not taken.
    if (line.compare(0, 8, "version:") != 0) continue;
    std::string value = line.substr(8);
    auto first = value.find_first_not_of(" \t");
    auto last = value.find_last_not_of(" \t\r");
    if (first == std::string::npos) return std::nullopt;
    value = value.substr(first, last - first + 1);
    // A matching pair of quotes is removed, so '1.2' gives 1.2. The size test keeps a lone quote
    // character from counting as both ends of a pair.
    if (value.size() >= 2 && (value.front() == '\'' || value.front() == '"') && value.back() == value.front()) {
      value = value.substr(1, value.size() - 2);
    }
    if (value.empty() || !isValidUtf8(value)) return std::nullopt;
    return value;
  }
  return std::nullopt;
}

}  // namespace platform
