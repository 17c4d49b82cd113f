// The other-applications catalogue: strict decoding with caps, leaving an
// entry out, German texts only for the language "de", fetchable addresses
// and icons with size and pixel limits. The fetch and the window, whose
// answers come from the web worker, are tested in threads/.

#include <QBuffer>
#include <QImage>
#include <QImageReader>

#include "Vistel/Marketing/OtherApps.h"
#include "Vistel/Marketing/OtherAppsWindow.h"
#include "tests/Vistel/ControlTestSupport.h"
#include "tests/Vistel/SolidPng.h"

namespace {

using namespace Vistel;
using namespace control_testing;

// The German and English texts differ for each name, so a test can tell which one was chosen.
OtherApp app(const std::string& id, const std::string& name, const std::string& icon = "") {
  return {id, name, name + " auf Deutsch", name + " in English", icon, "https://ostravo.example/apps/" + name};
}

// Decoding is all or nothing: one bad entry refuses the whole document, even when a good entry
// comes before it.
TEST(OtherAppsCatalogue, DecodingIsStrictAndCapped) {
  const std::string entry =
      R"({"bundleIdentifier":"a","name":"A","german":"g","english":"e","iconUrl":"https://x/i.png","storeUrl":"https://x/a"})";
  struct Case {
    const char* name;
    std::string json;
    // Empty means the document must be refused, which is different from 0, an accepted document
    // with no entries.
    std::optional<std::size_t> entries;
  };
  std::string many = R"({"apps":[)";
  // The loop runs through the maximum itself, giving one entry too many. Each entry but the first
  // gets a comma before it, so the count is the only thing wrong with the JSON.
  for (std::size_t i = 0; i <= OtherApps::kMaximumEntries; ++i) many += (i ? "," : "") + entry;
  many += "]}";
  const std::string longName(OtherApps::kMaximumTextBytes + 1, 'n');
  // Each refused row breaks one rule. For the extra keys, the entry loses its opening brace so
  // that the added key joins the same object. In the oversized document the padding alone uses up
  // the whole byte limit, and the text around it goes over.
  const Case cases[] = {
      {"one entry", R"({"apps":[)" + entry + "]}", 1},
      {"empty list", R"({"apps":[]})", 0},
      {"extra keys", R"({"x":1,"apps":[{"more":true,)" + entry.substr(1) + "]}", 1},
      {"missing storeUrl",
       R"({"apps":[)" + entry + R"(,{"bundleIdentifier":"b","name":"B","german":"g","english":"e","iconUrl":""}]})",
       std::nullopt},
      {"number instead of text",
       R"({"apps":[{"bundleIdentifier":1,"name":"A","german":"g","english":"e","iconUrl":"","storeUrl":""}]})",
       std::nullopt},
      {"key case differs", R"({"Apps":[]})", std::nullopt},
      {"apps not an array", R"({"apps":{}})", std::nullopt},
      {"top level array", "[]", std::nullopt},
      {"HTML page", "<html><body>Not Found</body></html>", std::nullopt},
      {"truncated", R"({"apps":[)" + entry, std::nullopt},
      {"too many entries", many, std::nullopt},
      {"text too long",
       R"({"apps":[{"bundleIdentifier":"a","name":")" + longName +
           R"(","german":"g","english":"e","iconUrl":"","storeUrl":""}]})",
       std::nullopt},
      {"document too large", R"({"apps":[],"pad":")" + std::string(OtherApps::kMaximumDocumentBytes, ' ') + "\"}",
       std::nullopt},
  };
  for (const Case& c : cases) {
    auto decoded = OtherApps::decode(c.json);
    EXPECT_EQ(decoded.has_value(), c.entries.has_value()) << c.name;
    if (decoded && c.entries) {
      EXPECT_EQ(decoded->apps.size(), *c.entries) << c.name;
    }
  }
  // The empty identifier and the quotes inside a name must survive encoding and decoding.
  OtherApps round{{app("x", "X"), app("", "Y\"quoted\"")}};
  const std::string text = round.encoded();
  // The text before the first key, {"apps":[{, is 10 characters long, so this also fixes that no
  // spaces are written.
  EXPECT_EQ(text.find("\"bundleIdentifier\""), 10u) << "members in field order: " << text;
  EXPECT_LT(text.find("\"name\""), text.find("\"german\""));
  EXPECT_LT(text.find("\"iconUrl\""), text.find("\"storeUrl\""));
  EXPECT_EQ(OtherApps::decode(text), round);
}

TEST(OtherAppsCatalogue, LeavingOutKeepsOrderAndGermanIsChosenOnlyForDe) {
  // One identifier appears twice and one is empty, to show that every match is dropped and that an
  // empty identifier is kept like any other.
  const std::vector<OtherApp> list = {app("X", "A1"), app("b", "B"), app("X", "A2"), app("c", "C"), app("", "E")};
  auto names = [](const std::vector<OtherApp>& apps) {
    std::vector<std::string> out;
    for (const auto& a : apps) out.push_back(a.name);
    return out;
  };
  EXPECT_EQ(names(leavingOut(list, "X")), (std::vector<std::string>{"B", "C", "E"}));
  // With no identifier given nothing is left out, not even the entry whose identifier is empty.
  EXPECT_EQ(names(leavingOut(list, std::nullopt)), (std::vector<std::string>{"A1", "B", "A2", "C", "E"}));
  EXPECT_EQ(names(leavingOut(list, "x")).size(), 5u) << "exact comparison";
  const OtherApp a = app("a", "A");
  for (const char* code : {"de", "DE", "De"}) EXPECT_EQ(a.description(code), a.german) << code;
  // The whole code must match, in either case: codes that merely begin with, end with or contain
  // parts of it get English.
  for (const char* code : {"en", "fr", "", "dee", "ade", "nds", "d"}) EXPECT_EQ(a.description(code), a.english) << code;
}

TEST(OtherAppsCatalogue, OnlyHttpsOrALoopbackHostIsFetched) {
  EXPECT_TRUE(Marketing::isFetchableUrl("https://ostravo.example/files/apps.json"));
  EXPECT_TRUE(Marketing::isFetchableUrl("http://127.0.0.1:8080/files/apps.json"));
  EXPECT_FALSE(Marketing::isFetchableUrl("http://ostravo.example/files/apps.json"));
  EXPECT_FALSE(Marketing::isFetchableUrl("file:///etc/passwd"));
  // A refused host returns false and leaves the one in use unchanged, as the next line shows.
  EXPECT_FALSE(Marketing::setCatalogueHost("http://example.com"));
  EXPECT_EQ(Marketing::catalogueUrl(), "https://ostravo.example/files/apps.json");
  EXPECT_TRUE(Marketing::setCatalogueHost("http://127.0.0.1:9"));
  EXPECT_EQ(Marketing::catalogueUrl(), "http://127.0.0.1:9/files/apps.json");
  // An accepted host stays set after the call, so this last call brings the default back and later
  // tests don't inherit the loopback host.
  EXPECT_TRUE(Marketing::setCatalogueHost(""));
  EXPECT_EQ(Marketing::catalogueHost(), Marketing::defaultCatalogueHost);
}

TEST(OtherAppsCatalogue, IconsAreDecodedWithinTheirLimits) {
  QApplication& qt = testing_support::qtApplication();
  (void)qt;
  auto icon = decodeIcon(solidPng(Qt::red));
  ASSERT_TRUE(icon);
  EXPECT_EQ(icon->width(), 16);
  auto large = decodeIcon(solidPng(Qt::blue, 600));
  ASSERT_TRUE(large);
  // A picture of 600 pixels is scaled down to the limit rather than refused, while the 16 pixel
  // one above keeps its size.
  EXPECT_EQ(large->width(), kMaximumIconSide);
  EXPECT_FALSE(decodeIcon("not an image"));
  EXPECT_FALSE(decodeIcon(""));
  // A PNG header that claims 30000 x 30000 pixels is refused before decoding.
  std::string bomb = solidPng(Qt::red, 1);
  // 30000 is 0x7530, stored with the highest byte first as PNG requires.
  const unsigned char side[4] = {0x00, 0x00, 0x75, 0x30};
  // The signature takes 8 bytes, and the chunk's length and type 4 each, so the width starts at
  // byte 16 and the height at byte 20.
  bomb.replace(16, 4, reinterpret_cast<const char*>(side), 4);
  bomb.replace(20, 4, reinterpret_cast<const char*>(side), 4);
  // The header chunk's checksum (type and data) made right again, so only the size is wrong.
  std::uint32_t crc = 0xffffffffu;
  // Covers bytes 12 to 28: the 4 of the type and the 13 of the header data. The length field
  // before them is not part of the checksum, which is stored at bytes 29 to 32.
  for (std::size_t i = 12; i < 29; ++i) {
    crc ^= static_cast<unsigned char>(bomb[i]);
    // The subtraction turns the lowest bit into a mask of all ones or all zeros, so the polynomial
    // is applied only when that bit is set.
    for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xedb88320u & (0u - (crc & 1u)));
  }
  crc ^= 0xffffffffu;
  for (int k = 0; k < 4; ++k) bomb[std::size_t(29 + k)] = char((crc >> (24 - 8 * k)) & 0xff);
  QBuffer buffer;
  buffer.setData(QByteArray::fromStdString(bomb));
  // Reads the size from the header without decoding pixels. This rules out a damaged header as the
  // reason for the refusal that follows.
  QImageReader reader(&buffer);
  EXPECT_EQ(reader.size(), QSize(30000, 30000)) << "the header reads as a sound one";
  EXPECT_FALSE(decodeIcon(bomb));
}

}  // namespace
