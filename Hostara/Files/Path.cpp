/*
 * Classifies paths, measures them and lists folders, using the error_code forms of the file-system
 * calls so that a failed lookup becomes an empty or partial result. Recursive queries share one
 * walk, which hands each entry to a callback that collects, sums or stops; the direct listing has
 * its own loop. Links are not entered by either, so a link cycle cannot trap them. Nothing is
 * remembered between calls.
 */
#include "Hostara/Files/Path.h"

#include <fmt/format.h>

#include <cstdio>

#include "platform/core/Saturating.h"

namespace Hostara {
namespace fs = std::filesystem;

namespace {

bool isHidden(const fs::path& p) {
  std::string name = p.filename().string();
  return !name.empty() && name[0] == '.';
}

void printError(const fs::path& path, const std::error_code& ec) {
  std::fputs(fmt::format("{}: {}\n", path.string(), ec.message()).c_str(), stdout);
  std::fflush(stdout);
}

bool isFolder(const fs::path& p) {
  std::error_code ec;
  // The link's own status is used, so a link to a folder is not a folder here.
  return fs::symlink_status(p, ec).type() == fs::file_type::directory;
}

// Walks below a folder; hidden entries are skipped (and not entered) when asked.
template <typename Visit>
void walk(const fs::path& root, bool skipHidden, Visit&& visit) {
  std::error_code ec;
  // Links to folders are visited but not entered, and folders this process may not open are passed
  // over without an error.
  fs::recursive_directory_iterator it(root, fs::directory_options::skip_permission_denied, ec), end;
  if (ec) return;
  while (it != end) {
    const fs::directory_entry& entry = *it;
    bool hidden = skipHidden && isHidden(entry.path());
    if (hidden) {
      // Without this the next increment would descend into the hidden folder and visit its
      // contents.
      it.disable_recursion_pending();
    } else if (!visit(entry)) {
      return;
    }
    it.increment(ec);
    // An error midway ends the walk quietly; what the callback has gathered so far stands.
    if (ec) return;
  }
}

}  // namespace

PathType Path::type(const std::string& path) {
  std::error_code ec;
  // Links are followed: a link to a folder is a directory and a broken link is invalid. Whatever
  // else exists, devices and sockets included, counts as a file.
  fs::file_status st = fs::status(path, ec);
  if (ec || !fs::exists(st)) return PathType::invalid;
  return fs::is_directory(st) ? PathType::directory : PathType::file;
}

std::optional<std::uint64_t> Path::fileSize(const Url& url) {
  std::error_code ec;
  fs::file_status st = fs::symlink_status(url, ec);
  if (ec || !fs::exists(st)) return std::nullopt;
  if (st.type() == fs::file_type::regular) {
    auto size = fs::file_size(url, ec);
    if (ec) return std::nullopt;
    return static_cast<std::uint64_t>(size);
  }
  if (st.type() == fs::file_type::symlink) {
    std::error_code e2;
    // file_size would follow the link, so the length of the stored target is taken instead: a link
    // to "../a.txt" has size 8.
    fs::path target = fs::read_symlink(url, e2);
    if (e2) return std::nullopt;
    return static_cast<std::uint64_t>(target.native().size());
  }
  return std::nullopt;
}

std::uint64_t Path::directorySize(const Url& url) {
  std::uint64_t total = 0;
  walk(url, false, [&](const fs::directory_entry& entry) {
    // Folders and special files have no size and add nothing. A file with two hard links below the
    // folder is added once for each name.
    if (auto size = fileSize(entry.path())) {
      total = platform::saturatingAdd(total, *size);
    }
    return true;
  });
  return total;
}

std::vector<Path::Url> Path::contents(const Url& url, bool directories) {
  std::vector<Url> out;
  std::error_code ec;
  fs::directory_iterator it(url, ec), end;
  if (ec) {
    printError(url, ec);
    return out;
  }
  for (; it != end; it.increment(ec)) {
    if (ec) break;
    const fs::path& p = it->path();
    if (isHidden(p)) continue;
    // One comparison serves both modes. Links are not followed, so a link to a folder is listed
    // with the files.
    if (isFolder(p) == directories) out.push_back(p);
  }
  return out;
}

std::vector<Path::Url> Path::contents(const Url& url, bool directories, bool skipLibrary) {
  std::vector<Url> out = contents(url, directories);
  if (skipLibrary) std::erase_if(out, [](const Url& u) { return isUserLibrary(u); });
  return out;
}

std::vector<Path::Url> Path::allItems(const Url& url) {
  std::vector<Url> out;
  walk(url, true, [&](const fs::directory_entry& entry) {
    out.push_back(entry.path());
    return true;
  });
  return out;
}

std::vector<Path::Url> Path::items(const Url& url, const std::string& suffix) {
  std::vector<Url> out;
  walk(url, true, [&](const fs::directory_entry& entry) {
    std::string name = entry.path().filename().string();
    // The length check comes first because the subtraction would wrap for a suffix longer than the
    // name. For "photo.png" and ".png" the comparison starts at 9 - 4 = 5. Folders match too, and
    // an empty suffix matches every name.
    if (name.size() >= suffix.size() && name.compare(name.size() - suffix.size(), suffix.size(), suffix) == 0) {
      out.push_back(entry.path());
    }
    return true;
  });
  return out;
}

std::vector<Path::Url> Path::allDirectories(const Url& url) {
  std::vector<Url> out;
  walk(url, true, [&](const fs::directory_entry& entry) {
    std::error_code ec;
    // is_directory follows links, so the second test is what keeps links to folders out.
    bool folder = entry.is_directory(ec) && !entry.is_symlink(ec);
    if (ec) {
      printError(entry.path(), ec);
      // Ends the whole walk, not just this entry; the folders found before it are still returned.
      return false;
    }
    if (folder) out.push_back(entry.path());
    return true;
  });
  return out;
}

std::vector<Path::Url> Path::directories(const Url& url, bool skipLibrary) {
  // The filter runs after the walk, so library folders are still read, then dropped together with
  // everything below them.
  std::vector<Url> out = allDirectories(url);
  if (skipLibrary) std::erase_if(out, [](const Url& u) { return isUserLibrary(u); });
  return out;
}

bool Path::isUserLibrary(const Url& url) {
  std::vector<std::string> parts;
  // The root counts as a part: "/Users/name/Library" splits into "/", "Users", "name", "Library",
  // so index 3 is the library. Deeper paths match as well. Only the text is examined, not the
  // disk.
  for (const auto& part : url) {
    if (!part.empty()) parts.push_back(part.string());
  }
  return parts.size() > 3 && parts[3] == "Library";
}

}  // namespace Hostara
