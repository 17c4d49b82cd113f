#pragma once
// A coarse classification of files into six kinds, with localized names, and
// helpers on file locations that read a file's directory flag, name and type
// and map the type onto a kind.
//
// A file's type is a MIME type (UniformType) found from its contents with
// libmagic; when the contents say nothing specific (empty, plain text or
// unknown binary data), the extension decides if the table knows it.
// Directories are "inode/directory". Every call asks the file system afresh;
// errors give false, an absent value or FileType::other.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

namespace Baselith {

// The order is the stored tag, 0 to 5.
enum class FileType : std::uint8_t { other, video, photo, archive, audio, document };

// The localized text of the kind's key ("OTHER", "VIDEO", "PHOTO", "ARCHIVE",
// "AUDIO", "DOCUMENT") from the Baselith bundle; the key itself when the
// bundle has no text for it.
std::string localizedName(FileType type);

// A file type: a MIME type such as "image/jpeg", or one of the abstract kinds
// below, which no file has directly.
class UniformType {
 public:
  explicit UniformType(std::string identifier) : identifier_(std::move(identifier)) {}
  const std::string& identifier() const { return identifier_; }

  // True when both are the same type, or `kind` is a kind this type belongs
  // to: image/*, video/* and audio/* by their MIME top-level type, archives
  // by a table of archive and compressed-file formats.
  bool conforms(const UniformType& kind) const;

  static const UniformType& image();    // "image/*"
  static const UniformType& movie();    // "video/*"
  static const UniformType& audio();    // "audio/*"
  static const UniformType& archive();  // "archive/*"
  static const UniformType& pdf();      // "application/pdf"

  friend bool operator==(const UniformType&, const UniformType&) = default;

 private:
  std::string identifier_;
};

// The MIME type the extension table gives a file name ("photo.JPG" gives
// "image/jpeg"); absent for an unknown or missing extension.
std::optional<std::string> typeForExtension(const std::filesystem::path& location);

// True when the location is a directory (following symbolic links); false
// otherwise and on any error.
bool isDirectory(const std::filesystem::path& location);
// The last path component ("b" for "/a/b/"; "/" for the root).
std::string fileName(const std::filesystem::path& location);
// The file's type as text; absent on any error (for example a missing file).
std::optional<std::string> typeIdentifier(const std::filesystem::path& location);
std::optional<UniformType> contentType(const std::filesystem::path& location);

bool isImage(const std::filesystem::path& location);
bool isMovie(const std::filesystem::path& location);
bool isAudio(const std::filesystem::path& location);
bool isArchive(const std::filesystem::path& location);
bool isPDF(const std::filesystem::path& location);

// photo, video, audio, archive, document (PDF), in that order of testing;
// other for anything else.
FileType fileType(const std::filesystem::path& location);

}  // namespace Baselith
