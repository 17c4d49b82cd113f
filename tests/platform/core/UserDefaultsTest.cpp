#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>
#include <functional>
#include <sstream>

#include "platform/core/Clock.h"
#include "platform/core/UserDefaults.h"
#include "tests/support/HostilePropertyLists.h"
#include "tests/support/LogCapture.h"
#include "tests/support/TempFolder.h"

using namespace platform;
namespace fs = std::filesystem;

namespace {
std::string readFile(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}
void writeFile(const fs::path& p, const std::string& bytes) { std::ofstream(p, std::ios::binary) << bytes; }

class UserDefaultsTest : public ::testing::Test {
 protected:
  testing_support::TempFolder folder;
  ScopedDefaultsRoot root{folder.path()};
  std::shared_ptr<ManualClock> clock = std::make_shared<ManualClock>(1'700'000'000.0);
  ScopedClock scopedClock{clock};
};

// Where an unreadable suite file is kept aside at the clock's time.
fs::path brokenCopy(const fs::path& file, const char* suffix = "") {
  return file.string() + ".broken-1700000000" + suffix;
}
}  // namespace

TEST_F(UserDefaultsTest, TypedValuesRoundTripThroughTheFile) {
  auto suite = UserDefaults::suite("com.example.roundtrip");
  ASSERT_TRUE(suite);
  PlistDictionary nested{{"inner", PlistValue(PlistArray{1, "two", 3.5})}};
  ASSERT_TRUE(suite->set("flag", true));
  ASSERT_TRUE(suite->set("count", std::int64_t{-42}));
  ASSERT_TRUE(suite->set("big", std::int64_t{1} << 62));
  ASSERT_TRUE(suite->set("ratio", 0.25));
  ASSERT_TRUE(suite->set("name", "Ostravo \"<&>\" ü"));
  ASSERT_TRUE(suite->set("bytes", PlistData{0, 1, 255}));
  ASSERT_TRUE(suite->set("list", PlistArray{"a", "b"}));
  ASSERT_TRUE(suite->set("map", nested));

  // A fresh instance reads only the file.
  UserDefaults reread("com.example.roundtrip", suite->filePath());
  EXPECT_EQ(reread.boolValue("flag"), true);
  EXPECT_EQ(reread.integerValue("count"), -42);
  EXPECT_EQ(reread.integerValue("big"), std::int64_t{1} << 62);
  EXPECT_EQ(reread.doubleValue("ratio"), 0.25);
  EXPECT_EQ(reread.doubleValue("count"), -42.0);  // integers read as doubles too
  EXPECT_EQ(reread.stringValue("name"), "Ostravo \"<&>\" ü");
  EXPECT_EQ(reread.dataValue("bytes"), (PlistData{0, 1, 255}));
  EXPECT_EQ(reread.arrayValue("list"), (PlistArray{"a", "b"}));
  EXPECT_EQ(reread.dictionaryValue("map"), nested);

  // Missing and mistyped values are absent.
  EXPECT_FALSE(reread.boolValue("missing"));
  EXPECT_FALSE(reread.boolValue("count"));
  EXPECT_FALSE(reread.integerValue("ratio"));
  EXPECT_FALSE(reread.stringValue("flag"));
  EXPECT_FALSE(reread.arrayValue("map"));
  EXPECT_FALSE(reread.dictionaryValue("list"));
  EXPECT_FALSE(reread.dataValue("name"));

  ASSERT_TRUE(suite->remove("flag"));
  EXPECT_FALSE(suite->boolValue("flag"));
  EXPECT_EQ(suite->dictionaryRepresentation().size(), 7u);

  struct stat st {};
  ASSERT_EQ(::stat(suite->filePath().c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  EXPECT_NE(readFile(suite->filePath()).find("<plist"), std::string::npos);
  // Only the suite file is left: the temporary file was renamed over it.
  EXPECT_EQ(std::distance(fs::directory_iterator(folder.path()), fs::directory_iterator()), 1);
}

TEST_F(UserDefaultsTest, IntegersAboveTheSignedRangeStayUnsignedThroughARewrite) {
  auto suite = UserDefaults::suite("com.example.wide");
  writeFile(
      suite->filePath(),
      "<?xml version=\"1.0\"?><plist version=\"1.0\"><dict><key>big</key><integer>18446744073709551615</integer>"
      "<key>minus</key><integer>-1</integer><key>edge</key><integer>9223372036854775808</integer></dict></plist>");
  EXPECT_EQ(suite->object("big"), PlistValue(std::uint64_t{18446744073709551615u}));
  EXPECT_EQ(suite->object("minus"), PlistValue(std::int64_t{-1}));
  EXPECT_EQ(suite->object("edge"), PlistValue(std::uint64_t{9223372036854775808u}));
  EXPECT_FALSE(suite->integerValue("big"));
  EXPECT_EQ(suite->integerValue("minus"), -1);
  EXPECT_EQ(suite->doubleValue("big"), 18446744073709551615.0);
  // Writing another key rewrites the file: the numbers keep their sign.
  ASSERT_TRUE(suite->set("other", 1));
  EXPECT_NE(readFile(suite->filePath()).find("<integer>18446744073709551615</integer>"), std::string::npos);
  UserDefaults reread("com.example.wide", suite->filePath());
  EXPECT_EQ(reread.object("big"), PlistValue(std::uint64_t{18446744073709551615u}));
  EXPECT_EQ(reread.object("minus"), PlistValue(std::int64_t{-1}));
  // A small unsigned number is an ordinary integer.
  EXPECT_EQ(PlistValue(std::uint64_t{5}), PlistValue(5));
}

TEST_F(UserDefaultsTest, SuitesByNameAndTheStandardSuite) {
  EXPECT_EQ(UserDefaults::suite("com.example.a"), UserDefaults::suite("com.example.a"));
  EXPECT_NE(UserDefaults::suite("com.example.a"), UserDefaults::suite("com.example.b"));
  for (const char* bad : {"", ".", "..", "../escape", "a/b"}) EXPECT_FALSE(UserDefaults::suite(bad)) << bad;
  EXPECT_FALSE(UserDefaults::suite(std::string(201, 'x')));
  EXPECT_EQ(UserDefaults::standard()->filePath(), folder.path() / "com.kelvane.Ostravo.plist");
  EXPECT_EQ(UserDefaults::suite("com.kelvane.appreviews")->filePath(), folder.path() / "com.kelvane.appreviews.plist");
}

TEST_F(UserDefaultsTest, ChangesWrittenByAnotherProcessAreSeen) {
  auto suite = UserDefaults::suite("com.example.shared");
  ASSERT_TRUE(suite->set("value", 1));
  // Another process replaces the file (another size, so the change shows at once).
  writeFile(suite->filePath(), plistToXml({{"value", 12345}, {"other", "x"}}));
  EXPECT_EQ(suite->integerValue("value"), 12345);
  EXPECT_EQ(suite->stringValue("other"), "x");
  fs::remove(suite->filePath());
  EXPECT_FALSE(suite->integerValue("value"));
}

TEST_F(UserDefaultsTest, AReplacementOfTheSameSizeAndTimeIsSeen) {
  // Another process replaces the file in one step with a text of the same
  // length within one tick of the file system's clock: only the new file's
  // identity tells the change.
  auto suite = UserDefaults::suite("com.example.replaced");
  ASSERT_TRUE(suite->set("value", 1111));
  EXPECT_EQ(suite->integerValue("value"), 1111);
  struct stat before {};
  ASSERT_EQ(::stat(suite->filePath().c_str(), &before), 0);
  fs::path next = suite->filePath();
  next += ".next";
  writeFile(next, plistToXml({{"value", 2222}}));
  ASSERT_EQ(fs::file_size(next), fs::file_size(suite->filePath()));
  const timespec times[2] = {before.st_atim, before.st_mtim};
  ASSERT_EQ(::utimensat(AT_FDCWD, next.c_str(), times, 0), 0);
  fs::rename(next, suite->filePath());
  EXPECT_EQ(suite->integerValue("value"), 2222);
}

TEST_F(UserDefaultsTest, UnreadableFileIsKeptAsideBeforeTheNextWrite) {
  struct Case {
    const char* label;
    std::string bytes;
  };
  std::string deep = "<?xml version=\"1.0\"?><plist version=\"1.0\"><dict><key>k</key>";
  for (int i = 0; i < 10000; ++i) deep += "<array>";
  // A binary list whose text holds NUL: libplist would stop the program.
  const char nulText[] =
      "\x62\x70\x6c\x69\x73\x74\x30\x30\xd3\x01\x02\x03\x04\x0a\x0b\x51\x61\x53\x62\x69\x67\x51\x6d\xa5\x05\x06\x07\x08"
      "\x09\x10\x01\x13\xff\xff\xff\xff\x69\x6e\x74\x65\x67\x65\x04\x00\x00\x00\x00\x00\x00\x09\x51\x78\x13\x00\x00\x01"
      "\x00\x00\x4b\x00\x00\xd1\x0c\x0d\x51\x6b\x51\x76\x08\x0f\x11\x15\x17\x1d\x1f\x28\x31\x32\x34\x3d\x40\x42\x00\x00"
      "\x00\x00\x00\x00\x01\x01\x00\x00\x00\x00\x00\x00\x00\x0e\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00"
      "\x00\x44";
  std::string huge = plistToXml({{"blob", std::string(UserDefaults::kMaximumFileBytes, 'a')}});
  const Case cases[] = {
      {"garbage", "this is not a property list"},
      {"not a dictionary", plistToXml({}).replace(plistToXml({}).find("<dict/>"), 7, "<string>x</string>")},
      {"too deep", deep},
      {"too large", huge},
      {"text holding NUL", std::string(nulText, sizeof nulText - 1)},
      // Nested far beyond the limit: the parser would overflow its stack.
      {"too deep, blanks in the tags", testing_support::deepXmlPropertyList(100'000, "<array >")},
      {"too deep, line breaks in the tags", testing_support::deepXmlPropertyList(100'000, "<array\n>")},
      {"too deep, attributes in the tags", testing_support::deepXmlPropertyList(100'000, "<dict a=\"1\">")},
      {"too deep, binary", testing_support::binaryPropertyList(100'000, 1)},
      // A few hundred bytes that stand for 2^40 values.
      {"one object named many times over", testing_support::binaryPropertyList(40, 2)},
  };
  int n = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    std::string name = "com.example.broken" + std::to_string(n++);
    fs::path file = folder.path() / (name + ".plist");
    writeFile(file, c.bytes);
    testing_support::LogCapture log;
    auto suite = UserDefaults::suite(name);
    EXPECT_TRUE(suite->dictionaryRepresentation().empty());
    EXPECT_FALSE(log.lines().empty());
    EXPECT_EQ(readFile(file), c.bytes);  // reading leaves the file alone
    ASSERT_TRUE(suite->set("fresh", true));
    // The copy aside holds at most the size a suite may have.
    EXPECT_EQ(readFile(brokenCopy(file)), c.bytes.substr(0, UserDefaults::kMaximumFileBytes));
    UserDefaults reread(name, file);
    EXPECT_EQ(reread.boolValue("fresh"), true);
  }
}

TEST_F(UserDefaultsTest, CopiesKeptAsideNeverGoThroughALinkNorOverAnEarlierCopy) {
  const std::string name = "com.example.damaged";
  const fs::path file = folder.path() / (name + ".plist");
  // Someone planted a link where the copy would go, to a file of the user's.
  const fs::path victim = folder.path() / "victim";
  writeFile(victim, "precious");
  fs::create_symlink(victim, brokenCopy(file));

  writeFile(file, "first damage");
  auto suite = UserDefaults::suite(name);
  ASSERT_TRUE(suite->set("a", 1));
  EXPECT_EQ(readFile(victim), "precious");
  EXPECT_TRUE(fs::is_symlink(brokenCopy(file)));
  EXPECT_EQ(readFile(brokenCopy(file, "-1")), "first damage");

  // A link at the suite's own place is replaced by the written file, never
  // written through.
  const std::string other = "com.example.linked";
  const fs::path linked = folder.path() / (other + ".plist");
  fs::create_symlink(victim, linked);
  ASSERT_TRUE(UserDefaults::suite(other)->set("x", 1));
  EXPECT_EQ(readFile(victim), "precious");
  EXPECT_FALSE(fs::is_symlink(linked));

  // A second damage in the same second gets a name of its own.
  writeFile(file, "second damage, longer");
  ASSERT_TRUE(suite->set("b", 2));
  EXPECT_EQ(readFile(brokenCopy(file, "-1")), "first damage");
  EXPECT_EQ(readFile(brokenCopy(file, "-2")), "second damage, longer");
  EXPECT_EQ(suite->integerValue("b"), 2);
  struct stat copy {};
  ASSERT_EQ(::stat(brokenCopy(file, "-2").c_str(), &copy), 0);
  EXPECT_EQ(copy.st_mode & 0777, 0600u);
}

TEST_F(UserDefaultsTest, WhatLiesAtTheSuitesPlaceIsNotReadButReplaced) {
  // Things other than a regular file put where the suite's file belongs.
  // A link to a file whose size reads as 0 but which never ends was read
  // and copied aside without end; nothing of the kind is read now, the
  // suite reads as empty and the next write replaces the thing with the
  // suite's file. The folder stays small.
  const fs::path victim = folder.path() / "victim";
  writeFile(victim, plistToXml({{"planted", 1}}));
  struct Case {
    const char* label;
    std::function<void(const fs::path&)> plant;
  };
  const Case cases[] = {
      {"a link to /proc/self/pagemap", [](const fs::path& p) { fs::create_symlink("/proc/self/pagemap", p); }},
      {"a link to /dev/zero", [](const fs::path& p) { fs::create_symlink("/dev/zero", p); }},
      {"a link to a readable suite elsewhere", [&](const fs::path& p) { fs::create_symlink(victim, p); }},
      {"a pipe", [](const fs::path& p) { ASSERT_EQ(::mkfifo(p.c_str(), 0600), 0); }},
  };
  int n = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    const std::string name = "com.example.planted" + std::to_string(n++);
    const fs::path file = folder.path() / (name + ".plist");
    c.plant(file);
    testing_support::LogCapture log;
    auto suite = UserDefaults::suite(name);
    EXPECT_TRUE(suite->dictionaryRepresentation().empty());
    EXPECT_FALSE(suite->integerValue("planted"));
    ASSERT_TRUE(suite->set("fresh", true));
    EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(file)));
    EXPECT_EQ(UserDefaults(name, file).boolValue("fresh"), true);
    EXPECT_TRUE(log.contains("is not a regular file")) << "logged why the suite read as empty";
  }
  EXPECT_EQ(readFile(victim), plistToXml({{"planted", 1}}));
  std::uintmax_t total = 0;
  for (const auto& item : fs::directory_iterator(folder.path())) {
    if (item.is_regular_file()) total += item.file_size();
    EXPECT_EQ(item.path().string().find(".broken"), std::string::npos) << "nothing was copied aside";
  }
  EXPECT_LT(total, 64u * 1024);
}

TEST_F(UserDefaultsTest, FarFutureTimeStampsAreComparedWithoutOverflow) {
  // Time stamps past 2262 overflowed a count of nanoseconds in 64 bits.
  struct Case {
    const char* label;
    std::int64_t seconds;
  };
  const Case cases[] = {
      {"year 2263", 9'246'000'000},
      {"year 3000 (file systems may clamp it, still past 2262)", 32'503'680'000},
  };
  int n = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    auto suite = UserDefaults::suite("com.example.future" + std::to_string(n++));
    ASSERT_TRUE(suite->set("value", 1));
    const timespec times[2] = {{c.seconds, 999'999'999}, {c.seconds, 999'999'999}};
    ASSERT_EQ(::utimensat(AT_FDCWD, suite->filePath().c_str(), times, 0), 0);
    struct stat st {};
    ASSERT_EQ(::stat(suite->filePath().c_str(), &st), 0);
    ASSERT_GT(st.st_mtim.tv_sec, std::int64_t{9'223'372'036}) << "the file system keeps no time past 2262";
    EXPECT_EQ(suite->integerValue("value"), 1);
    // Another process rewrites it, again far in the future: the change is seen.
    writeFile(suite->filePath(), plistToXml({{"value", 22}, {"more", "x"}}));
    ASSERT_EQ(::utimensat(AT_FDCWD, suite->filePath().c_str(), times, 0), 0);
    EXPECT_EQ(suite->integerValue("value"), 22);
    EXPECT_EQ(UserDefaults(suite->name(), suite->filePath()).integerValue("value"), 22);
  }
}

TEST_F(UserDefaultsTest, AFileRewrittenUnreadableAgainAndAgainLogsAFewLines) {
  // Another program replaces the suite's file with an unreadable one every
  // second; each change used to log a line.
  const std::string name = "com.example.unreadable";
  const fs::path file = folder.path() / (name + ".plist");
  testing_support::LogCapture log;
  auto suite = UserDefaults::suite(name);
  for (int i = 0; i < 200; ++i) {
    const fs::path next = folder.path() / "next";
    writeFile(next, "damaged " + std::to_string(i));
    fs::rename(next, file);
    EXPECT_FALSE(suite->integerValue("value"));
  }
  EXPECT_GE(log.lines().size(), 1u);
  EXPECT_LE(log.lines().size(), 5u);
  // A readable file is read again.
  writeFile(file, plistToXml({{"value", 7}}));
  EXPECT_EQ(suite->integerValue("value"), 7);
}

TEST_F(UserDefaultsTest, ALargeDamagedFileIsCopiedAsideOnlyUpToTheLimit) {
  const std::string name = "com.example.large";
  const fs::path file = folder.path() / (name + ".plist");
  writeFile(file, std::string(3 * UserDefaults::kMaximumFileBytes, 'x'));
  testing_support::LogCapture log;
  auto suite = UserDefaults::suite(name);
  EXPECT_TRUE(suite->dictionaryRepresentation().empty());
  ASSERT_TRUE(suite->set("fresh", true));
  EXPECT_EQ(fs::file_size(brokenCopy(file)), UserDefaults::kMaximumFileBytes);
}

TEST(UserDefaultsRoot, FollowsXdgConfigHome) {
  const char* saved = std::getenv("XDG_CONFIG_HOME");
  std::string previous = saved ? saved : "";
  ::setenv("XDG_CONFIG_HOME", "/tmp/ostravo-xdg", 1);
  EXPECT_EQ(UserDefaults::rootFolder(), fs::path("/tmp/ostravo-xdg/Ostravo"));
  if (saved) {
    ::setenv("XDG_CONFIG_HOME", previous.c_str(), 1);
  } else {
    ::unsetenv("XDG_CONFIG_HOME");
  }
}
