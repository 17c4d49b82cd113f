/*
 * Serves embedded files by path and looks up translated texts in them. A lookup goes from
 * localizedString to table, which parses a strings file on first request and keeps the result for
 * later ones. File contents are held as views, so the embedded bytes must outlive the bundle. The
 * main bundle is likewise kept by address and must outlive its use.
 */
#include "platform/core/Resources.h"

#include <atomic>
#include <cctype>
#include <mutex>

#include "platform/core/Locale.h"

namespace platform {

namespace {
// Guards the parsed tables of every bundle, as lookups on a const bundle may fill them.
std::mutex tablesMutex;
std::atomic<const ResourceBundle*> installedMainBundle{nullptr};

void skipSpaceAndComments(std::string_view text, size_t& i) {
  while (i < text.size()) {
    if (std::isspace(static_cast<unsigned char>(text[i]))) {
      ++i;
    } else if (text.compare(i, 2, "//") == 0) {
      while (i < text.size() && text[i] != '\n') ++i;
    } else if (text.compare(i, 2, "/*") == 0) {
      // An unclosed comment swallows the rest of the text.
      size_t end = text.find("*/", i + 2);
      i = end == std::string_view::npos ? text.size() : end + 2;
    } else {
      break;
    }
  }
}

// On success i stands just past the closing quote. An unknown escape loses its backslash, so \q
// gives q; a missing closing quote gives no value.
std::optional<std::string> readQuoted(std::string_view text, size_t& i) {
  if (i >= text.size() || text[i] != '"') return std::nullopt;
  std::string out;
  for (++i; i < text.size(); ++i) {
    char c = text[i];
    if (c == '"') {
      ++i;
      return out;
    }
    if (c == '\\' && i + 1 < text.size()) {
      char e = text[++i];
      out += e == 'n' ? '\n' : e == 't' ? '\t' : e;
    } else {
      out += c;
    }
  }
  return std::nullopt;
}
}  // namespace

std::map<std::string, std::string> parseStringsFile(std::string_view text) {
  std::map<std::string, std::string> out;
  size_t i = 0;
  while (i < text.size()) {
    skipSpaceAndComments(text, i);
    if (i >= text.size()) break;
    size_t entryStart = i;
    auto key = readQuoted(text, i);
    skipSpaceAndComments(text, i);
    bool ok = key && i < text.size() && text[i] == '=';
    std::optional<std::string> value;
    if (ok) {
      ++i;
      skipSpaceAndComments(text, i);
      value = readQuoted(text, i);
      skipSpaceAndComments(text, i);
      ok = value && i < text.size() && text[i] == ';';
    }
    if (ok) {
      // A repeated key takes the last value.
      out[*key] = *value;
      ++i;
    } else {
      // Skip the rest of the line the broken entry started on.
      size_t end = text.find('\n', entryStart);
      i = end == std::string_view::npos ? text.size() : end + 1;
    }
  }
  return out;
}

ResourceBundle::ResourceBundle(std::string name, std::vector<std::pair<std::string_view, std::string_view>> files)
    : name_(std::move(name)) {
  // A repeated path keeps its first bytes, since emplace does not replace.
  for (auto& [path, bytes] : files) files_.emplace(std::string(path), bytes);
}

std::optional<std::string_view> ResourceBundle::data(std::string_view path) const {
  auto it = files_.find(path);
  if (it == files_.end()) return std::nullopt;
  return it->second;
}

std::vector<std::string> ResourceBundle::paths() const {
  std::vector<std::string> out;
  for (auto& [path, _] : files_) out.push_back(path);
  return out;
}

// The returned pointer stays good after the lock is released: map entries do not move and nothing
// here erases them. A missing file is not remembered, so it is looked up again each time.
const std::map<std::string, std::string>* ResourceBundle::table(std::string_view language,
                                                                std::string_view tableName) const {
  std::string path = std::string(language) + ".lproj/" + std::string(tableName) + ".strings";
  std::lock_guard lock(tablesMutex);
  if (auto it = tables_.find(path); it != tables_.end()) return &it->second;
  auto bytes = data(path);
  if (!bytes) return nullptr;
  return &tables_.emplace(path, parseStringsFile(*bytes)).first->second;
}

std::string ResourceBundle::localizedString(std::string_view key, std::string_view tableName,
                                            std::string_view language) const {
  for (std::string_view lang : {language, std::string_view("en")}) {
    if (auto* t = table(lang, tableName)) {
      // An empty translation counts as found and stops the search.
      if (auto it = t->find(std::string(key)); it != t->end()) return it->second;
    }
  }
  return std::string(key);
}

std::string ResourceBundle::localizedString(std::string_view key, std::string_view tableName) const {
  return localizedString(key, tableName, currentLanguage());
}

const ResourceBundle& mainBundle() {
  // Pairs with the release store in setMainBundle, so a thread that sees the pointer also sees the
  // bundle built before it was installed.
  if (const ResourceBundle* bundle = installedMainBundle.load(std::memory_order_acquire)) return *bundle;
  static const ResourceBundle empty("main", {});
  return empty;
}

void setMainBundle(const ResourceBundle& bundle) { installedMainBundle.store(&bundle, std::memory_order_release); }

}  // namespace platform
