/*
 * Gathers the sandbox flags from two independent sources. The text of /.flatpak-info passes
 * through keyFileValue, which picks out one value, and then grantsHostFiles, which reduces that
 * list to yes or no. The Snap half starts from the environment and reads an AppArmor label only
 * when that names a snap.
 */
#include "platform/kernel/process/Confinement.h"

#include <cstdlib>
#include <string_view>

namespace platform::kernel {

namespace {

std::string_view trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) s.remove_suffix(1);
  return s;
}

// The value of a key in one group of a key file ("[Context]", "filesystems").
std::string keyFileValue(std::string_view text, std::string_view group, std::string_view key) {
  bool inGroup = false;
  while (!text.empty()) {
    auto end = text.find('\n');
    std::string_view line = trim(text.substr(0, end));
    // The last line may lack a newline: npos + 1 would wrap to 0 and hand back the same text, so
    // the loop would never end.
    text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
    if (line.empty() || line.front() == '#') continue;
    if (line.front() == '[') {
      // The 2 counts the brackets: "[Context]" has 9 characters, "Context" 7. A longer name such
      // as "[Context2]" fails on size.
      inGroup = line.size() == group.size() + 2 && line.substr(1, group.size()) == group && line.back() == ']';
      continue;
    }
    auto eq = line.find('=');
    if (inGroup && eq != std::string_view::npos && trim(line.substr(0, eq)) == key) {
      return std::string(trim(line.substr(eq + 1)));
    }
  }
  return {};
}

}  // namespace

bool grantsHostFiles(const std::string& filesystems) {
  bool granted = false;
  std::string_view list = filesystems;
  while (!list.empty()) {
    auto end = list.find(';');
    std::string_view item = trim(list.substr(0, end));
    list = end == std::string_view::npos ? std::string_view() : list.substr(end + 1);
    bool negated = !item.empty() && item.front() == '!';
    if (negated) item.remove_prefix(1);
    std::string_view name = item.substr(0, item.find(':'));
    // The last mention wins: "host:ro;!host" ends false, "!host;host" ends true. Only the whole
    // name counts, so "host-os" changes nothing.
    if (name == "host") granted = !negated;
  }
  return granted;
}

Confinement currentConfinement(const FileReader& files) {
  Confinement result;
  if (auto info = files.read("/.flatpak-info", 1024 * 1024)) {
    result.flatpak = true;
    result.flatpakHostFiles = grantsHostFiles(keyFileValue(*info, "Context", "filesystems"));
  }
  const char* snapName = std::getenv("SNAP_NAME");
  if (snapName && *snapName) {
    result.snap = true;
    // Newer kernels keep the AppArmor label in its own folder.
    auto label = files.readLine("/proc/self/attr/apparmor/current");
    if (!label || label->empty()) label = files.readLine("/proc/self/attr/current");
    result.snapEnforced = label && label->find("(enforce)") != std::string::npos;
  }
  return result;
}

}  // namespace platform::kernel
