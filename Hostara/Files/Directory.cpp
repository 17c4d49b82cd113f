/*
 * Works out the path of each well-known folder from the account database, the environment and the
 * user-dirs.dirs text. url chooses the case; most cases start from realHome or realBase and append
 * fixed parts, while documents and downloads go through userFolder, which parses the text with
 * userDirectory. path and name only reshape what url returns. Nothing is cached, so a changed
 * variable or file shows on the next call.
 */
#include "Hostara/Files/Directory.h"

#include <cstdlib>
#include <string_view>

#include "platform/core/SmallFile.h"
#include "platform/core/XdgFolders.h"

namespace Hostara {

namespace fs = std::filesystem;

namespace {

constexpr std::uintmax_t kMaximumUserDirsBytes = 64 * 1024;

// Unset, empty and relative values all count as absent, so callers go on to their default.
std::optional<fs::path> absoluteVariable(const char* name) {
  const char* value = std::getenv(name);
  if (!value || *value != '/') return std::nullopt;
  return fs::path(value);
}

bool insideFlatpak() {
  // The error_code overload makes a failed check return false instead of throwing.
  std::error_code ec;
  return fs::exists("/.flatpak-info", ec);
}

fs::path realHome() {
  if (auto account = platform::currentUserAccount(); account && account->home.is_absolute()) return account->home;
  if (auto home = platform::homeFolder()) return *home;
  return "/";
}

// An XDG base folder as the host sees it.
fs::path realBase(const char* variable, const char* below) {
  if (insideFlatpak()) {
    // Without a usable HOST_ variable the sandbox's own one is not tried; the result is the
    // default below the real home.
    if (auto host = absoluteVariable((std::string("HOST_") + variable).c_str())) return *host;
  } else if (auto own = absoluteVariable(variable)) {
    return *own;
  }
  return realHome() / below;
}

fs::path realConfig() { return realBase("XDG_CONFIG_HOME", ".config"); }
fs::path realData() { return realBase("XDG_DATA_HOME", ".local/share"); }
fs::path realCache() { return realBase("XDG_CACHE_HOME", ".cache"); }

fs::path userFolder(const fs::path& config, const fs::path& home, const char* key, const char* fallback) {
  if (auto text = platform::readSmallFile(config / "user-dirs.dirs", kMaximumUserDirsBytes)) {
    if (auto folder = userDirectory(*text, key, home)) return *folder;
  }
  return home / fallback;
}

fs::path volumes() {
  auto account = platform::currentUserAccount();
  std::string user = account ? account->name : std::string();
  std::error_code ec;
  fs::path udisks = fs::path("/run/media") / user;
  // An empty user name would make this test /run/media itself, so it is ruled out first.
  if (!user.empty() && fs::is_directory(udisks, ec)) return udisks;
  return fs::path("/media") / user;
}

}  // namespace

// With home /home/u, the line XDG_DOWNLOAD_DIR="$HOME/Files" gives /home/u/Files. A malformed
// later line is skipped and leaves an earlier result in place.
std::optional<fs::path> userDirectory(const std::string& text, const std::string& key, const fs::path& home) {
  std::optional<fs::path> found;
  std::string_view rest = text;
  while (!rest.empty()) {
    auto end = rest.find('\n');
    std::string_view line = rest.substr(0, end);
    // The last line needs its own case: npos + 1 wraps to 0 and the loop would never end.
    rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
    while (!line.empty() && (line.front() == ' ' || line.front() == '\t')) line.remove_prefix(1);
    // The "=" must follow the key directly, so a longer name that starts with the key does not
    // match.
    if (line.substr(0, key.size()) != key || line.substr(key.size(), 1) != "=") continue;
    std::string_view value = line.substr(key.size() + 1);
    while (!value.empty() && (value.back() == ' ' || value.back() == '\t' || value.back() == '\r'))
      value.remove_suffix(1);
    // The length test keeps a single quote mark from counting as both opening and closing.
    if (value.size() < 2 || value.front() != '"' || value.back() != '"') continue;
    value = value.substr(1, value.size() - 2);
    std::string unescaped;
    for (std::size_t i = 0; i < value.size(); ++i) {
      if (value[i] == '\\' && i + 1 < value.size()) ++i;
      unescaped += value[i];
    }
    static constexpr std::string_view homePrefix = "$HOME";
    // The character after $HOME must be a slash or the end, so "$HOMEWORK" is not taken for the
    // home folder.
    if (unescaped.compare(0, homePrefix.size(), homePrefix) == 0 &&
        (unescaped.size() == homePrefix.size() || unescaped[homePrefix.size()] == '/')) {
      // Leading slashes must go, because appending an absolute path with / would replace home.
      std::string below = unescaped.substr(homePrefix.size());
      while (!below.empty() && below.front() == '/') below.erase(0, 1);
      found = below.empty() ? home : home / below;
    } else if (!unescaped.empty() && unescaped.front() == '/') {
      found = fs::path(unescaped);
    }
    // The last well-formed line wins, as when the file was sourced.
  }
  return found;
}

fs::path url(Directory directory) {
  switch (directory) {
    case Directory::applications:
      return realData() / "applications";
    case Directory::user:
      return realHome();
    case Directory::preferences:
      return realConfig();
    case Directory::caches:
      return realCache();
    case Directory::applicationSupport:
      return realData();
    case Directory::containers:
      return realHome() / ".var" / "app";
    case Directory::savedState:
      return realBase("XDG_STATE_HOME", ".local/state");
    case Directory::trash:
      return realData() / "Trash";
    case Directory::spotifyCache:
      return realCache() / "spotify";
    case Directory::userLaunchAgents:
      return realConfig() / "systemd" / "user";
    case Directory::volumes:
      return volumes();
    case Directory::documents:
      return userFolder(realConfig(), realHome(), "XDG_DOCUMENTS_DIR", "Documents");
    case Directory::downloads:
      return userFolder(realConfig(), realHome(), "XDG_DOWNLOAD_DIR", "Downloads");
    case Directory::appDocuments: {
      fs::path home = platform::homeFolder().value_or(realHome());
      return userFolder(platform::configHome().value_or(home / ".config"), home, "XDG_DOCUMENTS_DIR", "Documents");
    }
  }
  // Reached only by a value outside the enumerators.
  return realHome();
}

std::string path(Directory directory) { return url(directory).string(); }

std::string name(Directory directory) { return url(directory).filename().string(); }

}  // namespace Hostara
