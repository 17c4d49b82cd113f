/*
 * Pins down how a path becomes a content type and then a coarse kind. Small byte strings stand in
 * for real formats; they are written to a temporary folder, and the functions under test read them
 * back from there. For a file that exists, telling contents come first and the extension is the
 * fallback; for a missing one there is no type at all. Pure text lookups, such as conformance,
 * extension, file name and localized kind name, are checked without touching the disk.
 */
#include <gtest/gtest.h>

#include <string>

#include "Baselith/Foundation/FileType.h"
#include "platform/core/Locale.h"
#include "tests/support/TempFolder.h"

using namespace Baselith;
using namespace std::string_literals;

namespace {

// The first bytes of each format, enough for a content sniff.
const std::string jpeg = "\xFF\xD8\xFF\xE0\x00\x10JFIF\x00\x01\x01\x00\x00\x01\x00\x01\x00\x00"s;
// The literal is split after \x14 because a hex escape takes in every hex digit that follows, so
// the "f" of "ftyp" would become part of it. The s suffix keeps the zero bytes, which would
// otherwise end the string at its first character.
const std::string quickTime =
    "\x00\x00\x00\x14"
    "ftypqt  \x00\x00\x02\x00qt  "s;
const std::string mp3Frame = "\xFF\xFB\x90\x64\x00\x00\x00\x00\x00\x00\x00\x00"s;
// A tag with no audio frame after it, so the "tagged.mp3" row has to get its type from the
// extension.
const std::string id3Only = "ID3\x03\x00\x00\x00\x00\x00\x00"s;
const std::string zip = "PK\x05\x06\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00"s;
// There are no zero bytes here, so plain conversion from a C string keeps the whole text and no s
// suffix is needed.
const std::string pdf = "%PDF-1.4\n%%EOF\n";

}  // namespace

TEST(FileType, ClassifiesFilesByContentsThenExtension) {
  testing_support::TempFolder dir;
  struct Case {
    const char* name;
    std::string contents;
    const char* type;
    FileType kind;
  };
  // Names matter as much as contents: "empty.PNG" also shows that the extension is matched without
  // regard to case, and "notes.unknown" that readable text with an unknown extension still counts
  // as text/plain.
  const Case cases[] = {
      {"photo.jpg", jpeg, "image/jpeg", FileType::photo},
      {"photo-without-extension", jpeg, "image/jpeg", FileType::photo},
      {"movie.mov", quickTime, "video/quicktime", FileType::video},
      {"song.mp3", mp3Frame, "audio/mpeg", FileType::audio},
      // The contents say nothing specific: the extension decides.
      {"tagged.mp3", id3Only, "audio/mpeg", FileType::audio},
      {"empty.PNG", "", "image/png", FileType::photo},
      {"bundle.zip", zip, "application/zip", FileType::archive},
      {"paper.pdf", pdf, "application/pdf", FileType::document},
      {"notes.txt", "hello\n", "text/plain", FileType::other},
      {"notes.unknown", "hello\n", "text/plain", FileType::other},
      // The contents win over a misleading extension.
      {"disguised.txt", jpeg, "image/jpeg", FileType::photo},
  };
  for (const auto& c : cases) {
    const auto file = dir.write(c.name, c.contents);
    // A missing type becomes the text "absent", so the row fails with a readable message instead
    // of reading an empty optional.
    EXPECT_EQ(typeIdentifier(file).value_or("absent"), c.type) << c.name;
    EXPECT_EQ(fileType(file), c.kind) << c.name;
    EXPECT_FALSE(isDirectory(file)) << c.name;
  }
  // The files written by the loop stay in the folder until the test ends, and the checks below
  // open them by name. Renaming or dropping a row in the table breaks these checks too.
  const auto jpegFile = dir.path() / "photo.jpg";
  EXPECT_TRUE(isImage(jpegFile));
  EXPECT_FALSE(isMovie(jpegFile));
  EXPECT_TRUE(isMovie(dir.path() / "movie.mov"));
  EXPECT_TRUE(isAudio(dir.path() / "song.mp3"));
  EXPECT_TRUE(isArchive(dir.path() / "bundle.zip"));
  EXPECT_TRUE(isPDF(dir.path() / "paper.pdf"));
  EXPECT_FALSE(isPDF(dir.path() / "notes.txt"));
  EXPECT_EQ(contentType(dir.path() / "paper.pdf"), UniformType("application/pdf"));
}

TEST(FileType, FoldersAndMissingLocations) {
  testing_support::TempFolder dir;
  EXPECT_TRUE(isDirectory(dir.path()));
  // A folder does have a type, yet its kind is the catch-all one.
  EXPECT_EQ(typeIdentifier(dir.path()), "inode/directory");
  EXPECT_EQ(fileType(dir.path()), FileType::other);

  // The .jpg ending is deliberate: the extension must not supply a type when there is no file
  // behind the path.
  const auto missing = dir.path() / "missing.jpg";
  EXPECT_FALSE(isDirectory(missing));
  EXPECT_FALSE(typeIdentifier(missing));
  EXPECT_FALSE(contentType(missing));
  EXPECT_FALSE(isImage(missing));
  EXPECT_EQ(fileType(missing), FileType::other);
}

TEST(FileType, ConformanceToKinds) {
  struct Case {
    const char* type;
    const UniformType& kind;
    bool conforms;
  };
  const Case cases[] = {
      {"image/jpeg", UniformType::image(), true},
      {"image/svg+xml", UniformType::image(), true},
      {"imagex/jpeg", UniformType::image(), false},
      {"video/mp4", UniformType::movie(), true},
      {"audio/mp4", UniformType::movie(), false},
      {"application/gzip", UniformType::archive(), true},
      {"application/x-7z-compressed", UniformType::archive(), true},
      {"application/pdf", UniformType::archive(), false},
      {"application/pdf", UniformType::pdf(), true},
      {"text/plain", UniformType::pdf(), false},
      {"image/*", UniformType::image(), true},
  };
  for (const auto& c : cases) EXPECT_EQ(UniformType(c.type).conforms(c.kind), c.conforms) << c.type;
  // Works on the text of the path alone: no such file exists. Case is ignored, and a name with no
  // dot or with nothing after the dot gives no type.
  EXPECT_EQ(typeForExtension("a/b/Photo.JPEG"), "image/jpeg");
  EXPECT_FALSE(typeForExtension("README"));
  EXPECT_FALSE(typeForExtension("archive."));
}

TEST(FileType, FileNamesAndLocalizedKindNames) {
  // Trailing slashes are dropped before the last component is taken, so "x/y//" gives "y"; the
  // root has no component and stays "/".
  const std::pair<const char*, const char*> names[] = {
      {"/a/b/c.txt", "c.txt"}, {"/a/b/", "b"}, {"/", "/"}, {"relative", "relative"}, {"x/y//", "y"},
  };
  for (const auto& [path, name] : names) EXPECT_EQ(fileName(path), name) << path;

  platform::ScopedLocale english("en_US");
  const std::pair<FileType, const char*> kinds[] = {
      {FileType::other, "Other"},     {FileType::video, "Video"}, {FileType::photo, "Photo"},
      {FileType::archive, "Archive"}, {FileType::audio, "Audio"}, {FileType::document, "Document"},
  };
  for (const auto& [kind, text] : kinds) EXPECT_EQ(localizedName(kind), text);
  // Takes over while the English guard is still alive. The two are destroyed in reverse order,
  // German first.
  platform::ScopedLocale german("de_DE");
  EXPECT_EQ(localizedName(FileType::photo), "Foto");
  // Pins the numeric value, so adding or moving an enumerator ahead of document fails here.
  EXPECT_EQ(static_cast<int>(FileType::document), 5);
}
