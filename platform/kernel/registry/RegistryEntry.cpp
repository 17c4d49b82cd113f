/*
 * Resolves a folder below a root to its real location, classifies it by that location and serves
 * its files as properties. deviceTreeNode goes through Registry::entry and narrows the answer. The
 * resulting entry holds an absolute folder and no longer needs the registry.
 */
#include "platform/kernel/registry/RegistryEntry.h"

#include <sys/stat.h>
#include <climits>
#include <cstdlib>

#include "platform/kernel/FileReader.h"

namespace platform::kernel {

namespace {

constexpr size_t kMaxPropertyBytes = 64 * 1024;
constexpr std::string_view kDeviceTree = "sys/firmware/devicetree/base";

bool isPlainName(std::string_view name) {
  return !name.empty() && name != "." && name != ".." && name.find('/') == std::string_view::npos &&
         name.find('\0') == std::string_view::npos;
}

std::optional<std::string> realPath(const std::string& path) {
  char buffer[PATH_MAX];
  if (!::realpath(path.c_str(), buffer)) return std::nullopt;
  return std::string(buffer);
}

// Whether path is folder itself or lies below it.
bool isWithin(std::string_view path, std::string_view folder) {
  if (path.substr(0, folder.size()) != folder) return false;
  // The prefix must end at a component border: "/sys" covers "/sys/class" but not "/system".
  return path.size() == folder.size() || path[folder.size()] == '/' || folder.back() == '/';
}

}  // namespace

std::optional<std::string> RegistryEntry::property(std::string_view name) const {
  if (auto it = properties.find(name); it != properties.end()) return it->second;
  if (folder.empty() || !isPlainName(name)) return std::nullopt;
  std::string path = folder + "/" + std::string(name);
  struct stat info {};
  // Subfolders and devices count as absent; stat follows links, so a link to a regular file
  // passes.
  if (::stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) return std::nullopt;
  auto bytes = FileReader("/").read(path, kMaxPropertyBytes);
  // Only sysfs text is trimmed: in a device tree the last byte may belong to a number, as in the
  // cell 00 00 00 0a for 10.
  if (bytes && kind == Kind::sysfs && !bytes->empty() && bytes->back() == '\n') bytes->pop_back();
  return bytes;
}

Registry::Registry(std::string root) : root_(std::move(root)) {}

std::optional<RegistryEntry> Registry::entry(std::string_view path) const {
  FileReader files(root_);
  auto folder = realPath(files.path(path));
  auto root = realPath(files.root());
  if (!folder || !root) return std::nullopt;
  struct stat info {};
  if (::stat(folder->c_str(), &info) != 0 || !S_ISDIR(info.st_mode)) return std::nullopt;
  std::string base = *root == "/" ? "/" : *root + "/";
  RegistryEntry entry;
  // This test must come before the one for sys: the tree's usual real place lies below sys too,
  // and its nodes would otherwise be taken for sysfs.
  if (auto tree = realPath(files.path(kDeviceTree)); tree && isWithin(*folder, *tree)) {
    entry.kind = RegistryEntry::Kind::deviceTree;
  } else if (isWithin(*folder, base + "sys")) {
    entry.kind = RegistryEntry::Kind::sysfs;
  } else {
    return std::nullopt;
  }
  entry.folder = *folder;
  return entry;
}

std::optional<RegistryEntry> Registry::deviceTreeNode(std::string_view nodePath) const {
  while (!nodePath.empty() && nodePath.front() == '/') nodePath.remove_prefix(1);
  std::string path(kDeviceTree);
  if (!nodePath.empty()) path += "/" + std::string(nodePath);
  auto found = entry(path);
  // A path with ".." or a link can lead out of the tree to a sysfs folder; the kind check turns
  // that into absent.
  if (!found || found->kind != RegistryEntry::Kind::deviceTree) return std::nullopt;
  return found;
}

}  // namespace platform::kernel
