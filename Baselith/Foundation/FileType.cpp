/*
 * Answers what kind of file lies at a path by reducing it to a MIME type and matching that against
 * abstract kinds. typeIdentifier does the real work: it rules out missing files and directories,
 * asks libmagic about the contents, and falls back to the extension table when that answer is
 * absent or generic. contentType wraps the result as a UniformType, and the is... tests and
 * fileType compare it through conforms. The only shared mutable state is the libmagic handle,
 * which its own mutex guards, so results are not cached and each question reads the file again.
 */
#include "Baselith/Foundation/FileType.h"

#include <magic.h>

#include <algorithm>
#include <iterator>
#include <mutex>
#include <string_view>

#include "Baselith/Foundation/Resources.h"
#include "platform/core/Log.h"

namespace Baselith {

namespace {

constexpr auto logCategory = "Baselith/files";

// MIME types of archives and compressed files.
constexpr std::string_view archiveTypes[] = {
    "application/zip",
    "application/x-zip-compressed",
    "application/gzip",
    "application/x-gzip",
    "application/x-tar",
    "application/x-gtar",
    "application/x-bzip2",
    "application/x-bzip",
    "application/x-xz",
    "application/x-lzma",
    "application/x-lzip",
    "application/x-lz4",
    "application/zstd",
    "application/x-zstd",
    "application/x-compress",
    "application/x-7z-compressed",
    "application/vnd.rar",
    "application/x-rar",
    "application/x-rar-compressed",
    "application/x-cpio",
    "application/x-archive",
    "application/java-archive",
};

// The extension is written without its dot, because typeForExtension strips the dot before
// comparing. For an archive format the type must also appear in archiveTypes, or a file known only
// by its extension would not count as an archive.
struct ExtensionType {
  std::string_view extension;
  std::string_view type;
};

// Lower-case extensions of common files.
constexpr ExtensionType extensionTable[] = {
    {"jpg", "image/jpeg"},
    {"jpeg", "image/jpeg"},
    {"png", "image/png"},
    {"gif", "image/gif"},
    {"bmp", "image/bmp"},
    {"tif", "image/tiff"},
    {"tiff", "image/tiff"},
    {"webp", "image/webp"},
    {"heic", "image/heic"},
    {"heif", "image/heif"},
    {"avif", "image/avif"},
    {"svg", "image/svg+xml"},
    {"ico", "image/vnd.microsoft.icon"},
    {"mov", "video/quicktime"},
    {"mp4", "video/mp4"},
    {"m4v", "video/x-m4v"},
    {"avi", "video/x-msvideo"},
    {"mkv", "video/x-matroska"},
    {"webm", "video/webm"},
    {"mpg", "video/mpeg"},
    {"mpeg", "video/mpeg"},
    {"ogv", "video/ogg"},
    {"3gp", "video/3gpp"},
    {"mp3", "audio/mpeg"},
    {"m4a", "audio/mp4"},
    {"aac", "audio/aac"},
    {"wav", "audio/x-wav"},
    {"flac", "audio/flac"},
    {"ogg", "audio/ogg"},
    {"oga", "audio/ogg"},
    {"opus", "audio/ogg"},
    {"aif", "audio/x-aiff"},
    {"aiff", "audio/x-aiff"},
    {"mid", "audio/midi"},
    {"midi", "audio/midi"},
    {"zip", "application/zip"},
    {"gz", "application/gzip"},
    {"tgz", "application/gzip"},
    {"tar", "application/x-tar"},
    {"bz2", "application/x-bzip2"},
    {"xz", "application/x-xz"},
    {"lz", "application/x-lzip"},
    {"lzma", "application/x-lzma"},
    {"zst", "application/zstd"},
    {"7z", "application/x-7z-compressed"},
    {"rar", "application/vnd.rar"},
    {"jar", "application/java-archive"},
    {"pdf", "application/pdf"},
    {"txt", "text/plain"},
    {"csv", "text/csv"},
    {"json", "application/json"},
    {"xml", "application/xml"},
    {"html", "text/html"},
    {"htm", "text/html"},
};

// What libmagic says when the contents give no specific type.
bool isGeneric(std::string_view type) {
  // Plain text counts as generic because structured text is often reported that way: a short
  // "list.csv" seen as text/plain becomes text/csv through the table.
  return type == "application/octet-stream" || type == "text/plain" || type == "inode/x-empty";
}

// libmagic handles are not thread-safe: one shared handle behind a mutex,
// opened on first use.
class Magic {
 public:
  // The lock covers opening, the query and the copy of its answer. Absent when libmagic could not
  // be set up or could not examine the file.
  std::optional<std::string> mimeType(const std::filesystem::path& location) {
    std::lock_guard lock(mutex_);
    if (!opened_) open();
    if (!cookie_) return std::nullopt;
    const char* type = magic_file(cookie_, location.c_str());
    if (!type) return std::nullopt;
    // The text belongs to the handle and the next query may overwrite it, so it is copied while
    // the lock is still held.
    return std::string(type);
  }

 private:
  // Call with the mutex held. Afterwards cookie_ is either a handle with a loaded database or
  // null.
  void open() {
    // Set before the attempt, so a failed start is logged once and not tried again on every query.
    opened_ = true;
    // MAGIC_SYMLINK looks at a link's target, as typeIdentifier's own status check does.
    // MAGIC_ERROR turns system errors into a null result; without it their description would come
    // back as if it were a type.
    cookie_ = magic_open(MAGIC_MIME_TYPE | MAGIC_SYMLINK | MAGIC_ERROR);
    if (cookie_ && magic_load(cookie_, nullptr) != 0) {
      // The message belongs to the handle, so it has to be read before magic_close.
      platform::logWarning(logCategory, "cannot load the file-type database: {}", magic_error(cookie_));
      magic_close(cookie_);
      cookie_ = nullptr;
    } else if (!cookie_) {
      platform::logWarning(logCategory, "cannot start libmagic");
    }
  }

  std::mutex mutex_;
  // Tells "not tried yet" from "tried and failed"; cookie_ is null in both cases.
  bool opened_ = false;
  magic_t cookie_ = nullptr;
};

Magic& magic() {
  // Never deleted, so code that runs during program exit still finds a usable mutex and handle.
  static Magic* instance = new Magic();  // lives for the whole run
  return *instance;
}

// A file without a determinable type belongs to no kind, so errors come out as false.
bool hasKind(const std::filesystem::path& location, const UniformType& kind) {
  auto type = contentType(location);
  return type && type->conforms(kind);
}

}  // namespace

std::string localizedName(FileType type) {
  // Indexed by the enumerator's value, so the order must follow FileType: photo is 2 and picks
  // "PHOTO". A new kind needs its key at the same position, and the value passed must be one of
  // the enumerators.
  static constexpr const char* keys[] = {"OTHER", "VIDEO", "PHOTO", "ARCHIVE", "AUDIO", "DOCUMENT"};
  return bundle().localizedString(keys[static_cast<int>(type)]);
}

bool UniformType::conforms(const UniformType& kind) const {
  if (identifier_ == kind.identifier_) return true;
  // Archive formats share no top-level MIME type, so this kind is looked up in the table and never
  // reaches the prefix test below.
  if (kind == archive()) {
    return std::find(std::begin(archiveTypes), std::end(archiveTypes), identifier_) != std::end(archiveTypes);
  }
  const std::string& pattern = kind.identifier_;
  if (pattern.size() > 2 && pattern.ends_with("/*")) {
    return identifier_.size() > pattern.size() - 1 && identifier_.starts_with(pattern.substr(0, pattern.size() - 1));
  }
  // A concrete kind such as application/pdf has no pattern, so only the equality test at the top
  // can match it.
  return false;
}

const UniformType& UniformType::image() {
  // Built on first call, so this and the kinds below can be used from other static initialisers,
  // and the returned reference stays valid between calls.
  static const UniformType type("image/*");
  return type;
}
const UniformType& UniformType::movie() {
  static const UniformType type("video/*");
  return type;
}
const UniformType& UniformType::audio() {
  static const UniformType type("audio/*");
  return type;
}
const UniformType& UniformType::archive() {
  static const UniformType type("archive/*");
  return type;
}
const UniformType& UniformType::pdf() {
  static const UniformType type("application/pdf");
  return type;
}

std::optional<std::string> typeForExtension(const std::filesystem::path& location) {
  std::string extension = location.extension().string();
  // Covers a name without an extension and one that ends in a dot, whose extension is just ".". A
  // leading dot alone starts no extension, so ".zip" is absent too.
  if (extension.size() < 2) return std::nullopt;
  extension.erase(0, 1);
  // Lowers only ASCII letters, whatever the locale; other bytes, such as those of UTF-8 sequences,
  // stay as they are.
  std::transform(extension.begin(), extension.end(), extension.begin(),
                 [](unsigned char c) { return static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c); });
  // Only the last extension counts: "backup.tar.gz" is looked up as "gz" and gives
  // application/gzip.
  for (const auto& entry : extensionTable) {
    if (entry.extension == extension) return std::string(entry.type);
  }
  return std::nullopt;
}

bool isDirectory(const std::filesystem::path& location) {
  std::error_code error;
  // The overload with an error code reports a failure as false instead of throwing.
  return std::filesystem::is_directory(location, error);
}

std::string fileName(const std::filesystem::path& location) {
  std::string text = location.string();
  while (text.size() > 1 && text.back() == '/') text.pop_back();
  // The loop above stops at one character, so "/" and "///" both arrive here as "/"; cutting after
  // the slash would leave an empty name.
  if (text == "/") return text;
  const auto slash = text.rfind('/');
  return slash == std::string::npos ? text : text.substr(slash + 1);
}

std::optional<std::string> typeIdentifier(const std::filesystem::path& location) {
  std::error_code error;
  // Follows symbolic links, so a link to a directory counts as a directory and a dangling link as
  // missing.
  const auto status = std::filesystem::status(location, error);
  if (error || !std::filesystem::exists(status)) return std::nullopt;
  if (std::filesystem::is_directory(status)) return std::string("inode/directory");
  auto fromContents = magic().mimeType(location);
  // An absent answer also tries the extension, so "photo.png" still gets image/png when libmagic
  // has no usable database.
  if (!fromContents || isGeneric(*fromContents)) {
    if (auto fromExtension = typeForExtension(location)) return fromExtension;
  }
  // Reached with a specific type, or with a generic or absent one that the extension could not
  // improve: a plain text file named "README" stays text/plain.
  return fromContents;
}

std::optional<UniformType> contentType(const std::filesystem::path& location) {
  auto identifier = typeIdentifier(location);
  if (!identifier) return std::nullopt;
  return UniformType(std::move(*identifier));
}

bool isImage(const std::filesystem::path& location) { return hasKind(location, UniformType::image()); }
bool isMovie(const std::filesystem::path& location) { return hasKind(location, UniformType::movie()); }
bool isAudio(const std::filesystem::path& location) { return hasKind(location, UniformType::audio()); }
bool isArchive(const std::filesystem::path& location) { return hasKind(location, UniformType::archive()); }
bool isPDF(const std::filesystem::path& location) { return hasKind(location, UniformType::pdf()); }

FileType fileType(const std::filesystem::path& location) {
  // One look at the file for all five tests.
  auto type = contentType(location);
  // Directories do have a type, inode/directory, but it matches none of the tests below and also
  // ends as other.
  if (!type) return FileType::other;
  // The five kinds do not overlap: the archive table holds only application types and leaves out
  // application/pdf. At most one test succeeds.
  if (type->conforms(UniformType::image())) return FileType::photo;
  if (type->conforms(UniformType::movie())) return FileType::video;
  if (type->conforms(UniformType::audio())) return FileType::audio;
  if (type->conforms(UniformType::archive())) return FileType::archive;
  if (type->conforms(UniformType::pdf())) return FileType::document;
  return FileType::other;
}

}  // namespace Baselith
