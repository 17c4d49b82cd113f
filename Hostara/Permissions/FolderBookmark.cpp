/*
 * Records a folder as its path plus the file system's identity for it, so that a later check can
 * tell whether the same folder is still there. make() takes both from the disk, data() writes them
 * as text, and fromData() reads that text back without looking at the disk. resolve() then
 * compares the record with what the path holds now.
 */
#include "Hostara/Permissions/FolderBookmark.h"

#include <charconv>
#include <string>
#include <string_view>

namespace Hostara {

namespace fs = std::filesystem;

namespace {

constexpr std::string_view kHeader = "folder-bookmark 1\n";

bool isFolder(const fs::path& path) {
  // With the error_code form a failed lookup gives false instead of throwing.
  std::error_code ec;
  return fs::is_directory(path, ec);
}

// A decimal number up to the next line break, which is consumed.
std::optional<std::uint64_t> number(std::string_view& text) {
  auto end = text.find('\n');
  // The largest 64-bit value, 18446744073709551615, has 20 digits; a greater number of 20 digits
  // is refused by from_chars as out of range.
  if (end == std::string_view::npos || end == 0 || end > 20) return std::nullopt;
  std::uint64_t value = 0;
  auto [ptr, ec] = std::from_chars(text.data(), text.data() + end, value);
  if (ec != std::errc() || ptr != text.data() + end) return std::nullopt;
  text.remove_prefix(end + 1);
  return value;
}

}  // namespace

// Works on the text alone and does not resolve symbolic links: "/a/b/../c/" becomes "/a/c", while
// "/" keeps its slash.
fs::path FolderBookmark::normalized(const fs::path& folder) {
  fs::path normal = folder.lexically_normal();
  std::string text = normal.string();
  while (text.size() > 1 && text.back() == '/') text.pop_back();
  return text;
}

bool FolderBookmark::canAccess(const fs::path& folder) {
  // Read access allows listing the folder, execute access reaching its entries.
  return platform::kernel::isAccessible(folder, platform::kernel::readAccess | platform::kernel::executeAccess);
}

std::optional<FolderBookmark> FolderBookmark::make(const fs::path& folder) {
  if (!folder.is_absolute()) return std::nullopt;
  fs::path path = normalized(folder);
  if (path.string().size() + 64 > maximumBytes || !isFolder(path)) return std::nullopt;
  auto identity = platform::kernel::fileIdentity(path);
  if (!identity) return std::nullopt;
  FolderBookmark bookmark;
  bookmark.path_ = std::move(path);
  bookmark.identity_ = *identity;
  return bookmark;
}

std::optional<FolderBookmark> FolderBookmark::fromData(const std::vector<std::uint8_t>& data) {
  if (data.size() > maximumBytes) return std::nullopt;
  std::string_view text(reinterpret_cast<const char*>(data.data()), data.size());
  if (text.substr(0, kHeader.size()) != kHeader) return std::nullopt;
  text.remove_prefix(kHeader.size());
  // Each call consumes one line, so the order must match data(): "7\n42\n900\n/home/a" gives
  // device 7, inode 42, birth 900 and leaves "/home/a". The path comes last and may therefore
  // contain line breaks itself.
  auto device = number(text);
  if (!device) return std::nullopt;
  auto inode = number(text);
  if (!inode) return std::nullopt;
  auto birth = number(text);
  if (!birth) return std::nullopt;
  if (text.empty() || text.front() != '/' || text.find('\0') != std::string_view::npos) return std::nullopt;
  fs::path path{std::string(text)};
  // Refuses a path such as "/a/../b", which normalizes to "/b".
  if (normalized(path) != path) return std::nullopt;
  FolderBookmark bookmark;
  bookmark.path_ = std::move(path);
  bookmark.identity_ = {*device, *inode, *birth};
  return bookmark;
}

std::vector<std::uint8_t> FolderBookmark::data() const {
  std::string text(kHeader);
  text += std::to_string(identity_.device) + "\n" + std::to_string(identity_.inode) + "\n" +
          std::to_string(identity_.birthNanoseconds) + "\n" + path_.string();
  return {text.begin(), text.end()};
}

FolderBookmark::Resolution FolderBookmark::resolve() const {
  if (!isFolder(path_)) return Resolution::missing;
  auto now = platform::kernel::fileIdentity(path_);
  if (!now) return Resolution::missing;
  // If the folder was moved away the result is missing; if another one now stands at its path, the
  // identities differ and it is stale.
  return *now == identity_ ? Resolution::resolved : Resolution::stale;
}

}  // namespace Hostara
