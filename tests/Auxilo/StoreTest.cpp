// The store shared with the helper program and its records.

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "Auxilo/Shared/HelperDataModel.h"
#include "Baselith/Foundation/PropertyListCoding.h"
#include "tests/support/LogCapture.h"
#include "tests/support/ScopedEnvironment.h"
#include "tests/support/TempFolder.h"

using namespace Auxilo;
using Baselith::CodingNode;
namespace fs = std::filesystem;

namespace {

// Two models on one suite file, each with a suite object of its own, as the
// application and the helper program have.
struct TwoPrograms {
  // The members are set up in this order: the folder gives the file its place, and both models
  // open that file. As the suite objects are separate, a list reaches the reader through the file.
  testing_support::TempFolder folder;
  fs::path file = folder.path() / "shared.plist";
  HelperDataModel writer{std::make_shared<platform::UserDefaults>(PylotheConstants::appGroup, file)};
  HelperDataModel reader{std::make_shared<platform::UserDefaults>(PylotheConstants::appGroup, file)};
};

// Encodes a hand-made tree as the bytes the store keeps, so that tests can write records the typed
// setters could not produce.
platform::PlistData plist(const CodingNode& root) {
  return Baselith::writePropertyList(root, Baselith::PropertyListFormat::binary);
}

// Builds one dictionary of a list; a field left out of the braces is absent from the encoded
// record.
CodingNode record(std::initializer_list<std::pair<const std::string, CodingNode>> fields) {
  return CodingNode{CodingNode::Object(fields)};
}

CodingNode array(std::initializer_list<CodingNode> records) { return CodingNode{CodingNode::Array(records)}; }

// The short wrappers fix the type of a field, so that n(1) and t("1") give a number and a text in
// otherwise equal records.
CodingNode n(std::int64_t v) { return CodingNode{v}; }
CodingNode t(std::string v) { return CodingNode{std::move(v)}; }

}  // namespace

TEST(HelperStore, ListsWrittenByOneProgramReadBackInTheOther) {
  TwoPrograms programs;
  // A process's start time is optional.
  std::vector<ProcessTrafficInfo> traffic{{4242, "firefox", 1000, 2000, 123456}, {7, "curl", 0, 5}};
  // The second sensor has no value and must come back without one, not as zero.
  std::vector<Sensor> sensors{{"TCPU", "CPU package", 61.5}, {"VCore", "CPU core", std::nullopt}};
  std::vector<Fan> fans{{"F0", "Left", 1200, 500, 2500, 1300}};
  programs.writer.setTraffic(traffic);
  programs.writer.setSensors(sensors);
  programs.writer.setFans(fans);
  programs.writer.setSingleBatteryDevices({Bluvia::SingleBatteryDevice::sampleKeyboard()});
  programs.writer.setDoubleBatteryDevices({Bluvia::DoubleBatteryDevice::sampleEarbuds()});

  EXPECT_EQ(programs.reader.traffic(), traffic);
  EXPECT_EQ(programs.reader.sensors(), sensors);
  EXPECT_EQ(programs.reader.fans(), fans);
  auto singles = programs.reader.singleBatteryDevices();
  // Checks that the list is present before its size, and stops the test there, as the next lines
  // dereference it.
  ASSERT_TRUE(singles && singles->size() == 1);
  EXPECT_EQ((*singles)[0]->name(), "Test Keyboard");
  EXPECT_EQ((*singles)[0]->batteryLevel(), 100);
  auto doubles = programs.reader.doubleBatteryDevices();
  ASSERT_TRUE(doubles && doubles->size() == 1);
  EXPECT_EQ((*doubles)[0]->serial(), "00-11-22-33");
  EXPECT_EQ((*doubles)[0]->firstLevel(), 50);

  // Every read goes to the file anew: a second answer replaces the first.
  programs.writer.setTraffic({{4242, "firefox", 1500, 2600}});
  EXPECT_EQ(programs.reader.traffic(), (std::vector<ProcessTrafficInfo>{{4242, "firefox", 1500, 2600}}));

  // An empty list is an empty list, not an absent one; clear removes all.
  programs.writer.setTraffic({});
  // An absent answer would not equal an empty vector, so this tells the two apart.
  EXPECT_EQ(programs.reader.traffic(), std::vector<ProcessTrafficInfo>{});
  programs.writer.clear();
  EXPECT_FALSE(programs.reader.traffic());
  EXPECT_FALSE(programs.reader.sensors());
  EXPECT_FALSE(programs.reader.fans());
  EXPECT_FALSE(programs.reader.singleBatteryDevices());
  EXPECT_FALSE(programs.reader.doubleBatteryDevices());
}

TEST(HelperStore, TheCodedFormIsABinaryArrayOfDictionariesUnderTheKeys) {
  TwoPrograms programs;
  programs.writer.setSensors({{"TCPU", "CPU", std::nullopt}});
  programs.writer.setTraffic({{1, "a", 2, 3}});
  // Taken from the reader, so the bytes examined are those that went through the file.
  auto suite = programs.reader.userDefaults();
  auto sensors = suite->dataValue("sensors");
  ASSERT_TRUE(sensors);
  // The first eight bytes are the signature of a binary property list, which shows that the XML
  // form was not used.
  EXPECT_EQ(std::string(sensors->begin(), sensors->begin() + 8), "bplist00");
  auto root = Baselith::parsePropertyList(*sensors);
  // std::get throws if the root is not an array, so a wrong shape fails the test here.
  auto& list = std::get<CodingNode::Array>(root.value);
  ASSERT_EQ(list.size(), 1u);
  auto& fields = std::get<CodingNode::Object>(list[0].value);
  // A sensor without a value is written without "Value".
  EXPECT_EQ(fields.size(), 2u);
  EXPECT_TRUE(fields.count("Identifier") && fields.count("Description"));
  auto traffic = Baselith::parsePropertyList(*suite->dataValue("traffic"));
  auto& info = std::get<CodingNode::Object>(std::get<CodingNode::Array>(traffic.value)[0].value);
  // These names are the format shared by the two programs; a renamed key would make records of one
  // unreadable to the other.
  for (const char* key : {"pid", "name", "sent", "received"}) EXPECT_TRUE(info.count(key)) << key;
}

TEST(HelperStore, AListWithOneBadRecordOrOfTheWrongShapeReadsAsAbsent) {
  TwoPrograms programs;
  auto suite = programs.writer.userDefaults();
  // The first case puts this valid record ahead of a broken one. The list must still read as
  // absent, not as a list of one.
  auto good = record({{"pid", n(1)}, {"name", t("a")}, {"sent", n(2)}, {"received", n(3)}});
  struct Case {
    const char* what;
    std::string key;
    std::optional<platform::PlistValue> value;
  };
  // Each case departs from a readable list in one way: a missing field, a wrong type, a value out
  // of range, or a wrong container. The overlong name exceeds the cap by a single byte.
  std::vector<Case> cases = {
      {"a traffic record without received", "traffic",
       plist(array({good, record({{"pid", n(1)}, {"name", t("a")}, {"sent", n(2)}})}))},
      {"a negative count", "traffic",
       plist(array({record({{"pid", n(1)}, {"name", t("a")}, {"sent", n(-2)}, {"received", n(3)}})}))},
      {"text where a number belongs", "traffic",
       plist(array({record({{"pid", t("1")}, {"name", t("a")}, {"sent", n(2)}, {"received", n(3)}})}))},
      {"a name longer than the cap", "traffic",
       plist(array({record({{"pid", n(1)},
                            {"name", t(std::string(kMaximumTextBytes + 1, 'n'))},
                            {"sent", n(2)},
                            {"received", n(3)}})}))},
      {"a start time that is text", "traffic",
       plist(array(
           {record({{"pid", n(1)}, {"name", t("a")}, {"sent", n(2)}, {"received", n(3)}, {"started", t("9")}})}))},
      {"a root that is no array", "traffic", plist(good)},
      {"text instead of data", "traffic", platform::PlistValue("not data")},
      {"data that is no property list", "traffic", platform::PlistData{1, 2, 3}},
      {"a sensor with a lower-case identifier key", "sensors",
       plist(array({record({{"identifier", t("TCPU")}, {"Description", t("CPU")}})}))},
      {"a sensor value that is text", "sensors",
       plist(array({record({{"Identifier", t("TCPU")}, {"Description", t("CPU")}, {"Value", t("hot")}})}))},
      {"a fan without target", "fans",
       plist(array({record({{"identifier", t("F")}, {"name", t("")}, {"rpm", n(1)}, {"min", n(0)}, {"max", n(2)}})}))},
      {"a battery record of an unknown kind", "singleBatteryDevices",
       plist(array({record(
           {{"isCharging", CodingNode{false}}, {"type", t("Speaker")}, {"name", t("x")}, {"serial", t("s")}})}))},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Goes straight to the suite, past the setters and their encoding, and reaches the reader
    // through the file.
    suite->set(c.key, *c.value);
    // No other list is stored, so all reads must be absent, whichever key holds the bad value.
    EXPECT_FALSE(programs.reader.traffic());
    EXPECT_FALSE(programs.reader.sensors());
    EXPECT_FALSE(programs.reader.fans());
    EXPECT_FALSE(programs.reader.singleBatteryDevices());
    // Leaves the store without the key, so that the next case is judged by its own value alone.
    suite->remove(c.key);
  }
}

TEST(HelperStore, ListsBeyondTheRecordCapAreRefused) {
  std::vector<ProcessTrafficInfo> many(HelperDataModel::kMaximumRecords + 1, {1, "p", 1, 1});
  // Encoding does not apply the cap; the list one record too long is written, and decoding refuses
  // it.
  auto data = HelperDataModel::encodeTraffic(many);
  ASSERT_TRUE(data);
  EXPECT_FALSE(HelperDataModel::decodeTraffic(*data));
  // Dropping one record brings the list to exactly the cap, which is still accepted whole.
  many.pop_back();
  auto atCap = HelperDataModel::decodeTraffic(*HelperDataModel::encodeTraffic(many));
  ASSERT_TRUE(atCap);
  EXPECT_EQ(atCap->size(), HelperDataModel::kMaximumRecords);
}

TEST(HelperStore, CountsBeyondWhatTheFormatReadsBackAreWrittenAsItsLargestInteger) {
  // The unsigned maximum is larger than the integers the store reads back, so encoding lowers it
  // to kMaximumCodedInteger instead of giving up the record.
  auto data = HelperDataModel::encodeTraffic({{1, "p", UINT64_MAX, 5}});
  ASSERT_TRUE(data);
  auto back = HelperDataModel::decodeTraffic(*data);
  ASSERT_TRUE(back);
  EXPECT_EQ((*back)[0].sent, kMaximumCodedInteger);
  EXPECT_EQ((*back)[0].total(), kMaximumCodedInteger + 5);
  // The sum stops at the maximum. Plain unsigned addition would wrap round, and UINT64_MAX plus 5
  // would give 4.
  EXPECT_EQ(ProcessTrafficInfo(1, "p", UINT64_MAX, 5).total(), UINT64_MAX);
}

TEST(HelperStore, AListThatCannotBeEncodedRemovesTheKey) {
  TwoPrograms programs;
  programs.writer.setSensors({{"TCPU", "CPU", 1.0}});
  // Makes sure there is an older list to lose; otherwise the checks below would pass even if the
  // failed write did nothing.
  ASSERT_TRUE(programs.reader.sensors());
  // Property lists cannot hold a NUL in text.
  programs.writer.setSensors({{"TCPU", std::string("C\0PU", 4), 1.0}});
  EXPECT_FALSE(programs.reader.sensors());
  // The key itself is gone, not merely unreadable, so the reader cannot take the older sensors for
  // the current ones.
  EXPECT_FALSE(programs.reader.userDefaults()->object("sensors"));
}

TEST(HelperStore, WithoutARuntimeFolderThereIsNoSuite) {
  // Given no value, the variable is taken out of the environment for this test.
  testing_support::ScopedEnvironment env("XDG_RUNTIME_DIR", std::nullopt);
  EXPECT_FALSE(PylotheConstants::suiteFile());
  HelperDataModel model;
  EXPECT_FALSE(model.userDefaults());
  // Without a suite, writing and clearing have no effect and reading gives nothing, so callers
  // need no check of their own.
  model.setTraffic({{1, "a", 2, 3}});
  model.clear();
  EXPECT_FALSE(model.traffic());
  // A relative path would depend on the working directory of each program; it is refused like a
  // missing one.
  env.set("XDG_RUNTIME_DIR", "relative/path");
  EXPECT_FALSE(PylotheConstants::suiteFile());
}

TEST(HelperStore, TheSuiteLivesInTheRuntimeFolder) {
  testing_support::TempFolder runtime;
  // The runtime folder has to be the user's alone to be accepted, so the mode is set rather than
  // left to the temporary folder.
  fs::permissions(runtime.path(), fs::perms::owner_all, fs::perm_options::replace);
  // Has to be set before the default models below, which find their suite through this variable.
  testing_support::ScopedEnvironment env("XDG_RUNTIME_DIR", runtime.path().string());
  EXPECT_EQ(PylotheConstants::suiteFile(),
            runtime.path() / "com.kelvane.helper" / "group.Q7HZ4WXN2K.com.kelvane.helper.plist");
  HelperDataModel writer, reader;
  writer.setTraffic({{1, "a", 2, 3}});
  EXPECT_TRUE(fs::exists(*PylotheConstants::suiteFile()));
  // Both models were made without arguments, so this also shows that they arrive at the same file
  // by themselves.
  EXPECT_EQ(reader.traffic(), (std::vector<ProcessTrafficInfo>{{1, "a", 2, 3}}));
  // The store's folder is made closed to others.
  EXPECT_EQ(fs::status(PylotheConstants::suiteFile()->parent_path()).permissions(), fs::perms::owner_all);
}

namespace {

// Another user than the one running the tests: CI runs them as root, which
// can give files away; anyone else cannot.
constexpr uid_t kOtherUser = 65534;

// lchown changes a link itself and not what it points to. The result is false where the caller may
// not give files away, which tests use to skip.
bool giveAway(const fs::path& path) { return ::lchown(path.c_str(), kOtherUser, kOtherUser) == 0; }

// A runtime folder of the user's own (mode 0700) in XDG_RUNTIME_DIR.
struct RuntimeFolder {
  RuntimeFolder() { fs::permissions(folder.path(), fs::perms::owner_all, fs::perm_options::replace); }
  testing_support::TempFolder folder;
  // Declared after the folder, whose path it puts into the environment.
  testing_support::ScopedEnvironment env{"XDG_RUNTIME_DIR", folder.path().string()};
  // Just the path: the folder is made by a test or by the first write, so its absence can be
  // tested too.
  fs::path storeFolder() const { return folder.path() / PylotheConstants::helperIdentifier; }
};

// A line counts once however often the fragment occurs in it, since the comparison adds 0 or 1.
std::size_t linesWith(const testing_support::LogCapture& log, std::string_view fragment) {
  std::size_t n = 0;
  for (const auto& line : log.lines()) n += line.find(fragment) != std::string::npos;
  return n;
}

}  // namespace

TEST(HelperStore, AStoreFolderOfAnotherUserIsNeitherReadNorWritten) {
  // Another user made the store's folder first in a runtime folder open to
  // all, and put a list of theirs in it.
  if (::geteuid() != 0) GTEST_SKIP() << "giving a folder to another user needs root (as CI runs)";
  const std::vector<ProcessTrafficInfo> foreign{{666, "planted", 1, 2}};
  struct Case {
    const char* label;
    fs::perms folderMode;
  };
  const Case cases[] = {
      {"a 0777 folder of another user", fs::perms::all},
      {"a 0755 folder of another user", fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                            fs::perms::others_read | fs::perms::others_exec},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    RuntimeFolder runtime;
    // The path is known before the store's folder exists, as the runtime folder alone decides
    // whether there is one.
    const fs::path file = *PylotheConstants::suiteFile();
    fs::create_directory(runtime.storeFolder());
    // Planted while the folder still belongs to the running user. The mode follows after the write
    // and the owner comes last, so the write cannot disturb the state under test.
    HelperDataModel(std::make_shared<platform::UserDefaults>(PylotheConstants::appGroup, file)).setTraffic(foreign);
    fs::permissions(runtime.storeFolder(), c.folderMode, fs::perm_options::replace);
    ASSERT_TRUE(giveAway(file));
    ASSERT_TRUE(giveAway(runtime.storeFolder()));
    // Taken after all preparations, as the mark by which a later write would show.
    const auto planted = fs::last_write_time(file);

    HelperDataModel application, helper;
    testing_support::LogCapture readLog;
    // Five reads stand for a model that is asked again and again: each gives nothing, but the
    // reason is logged once.
    for (int answer = 0; answer < 5; ++answer) EXPECT_FALSE(application.traffic());
    EXPECT_EQ(linesWith(readLog, runtime.storeFolder().string()), 1u) << "one clear line";
    EXPECT_TRUE(readLog.contains("belongs to another user"));
    // A capture of its own, so that the line of the writing model is counted apart from that of
    // the reading one.
    testing_support::LogCapture writeLog;
    for (int answer = 0; answer < 5; ++answer) helper.setTraffic({{1, "mine", 10, 20}});
    EXPECT_EQ(linesWith(writeLog, runtime.storeFolder().string()), 1u) << "one clear line";
    EXPECT_EQ(fs::last_write_time(file), planted) << "nothing was written into the foreign folder";
    // A folder of the user's own would be closed to others; one of another user keeps its mode,
    // even when run as root.
    EXPECT_EQ(fs::status(runtime.storeFolder()).permissions(), c.folderMode) << "nor was it changed";
  }
}

TEST(HelperStore, AStoreFileOfAnotherUserIsNotRead) {
  if (::geteuid() != 0) GTEST_SKIP() << "giving a file to another user needs root (as CI runs)";
  RuntimeFolder runtime;
  const fs::path file = *PylotheConstants::suiteFile();
  HelperDataModel application, helper;
  // An ordinary write makes the folder and file; then the file alone changes owner, so the folder
  // stays acceptable.
  helper.setTraffic({{666, "planted", 1, 2}});
  ASSERT_TRUE(giveAway(file));
  testing_support::LogCapture log;
  for (int answer = 0; answer < 5; ++answer) EXPECT_FALSE(application.traffic());
  // The refused file is named in one line for the five reads.
  EXPECT_EQ(linesWith(log, file.string()), 1u);
  // The helper's next answer replaces it.
  helper.setTraffic({{1, "mine", 10, 20}});
  // The same model that refused the file reads the new one, so a refusal does not last beyond the
  // file that caused it.
  EXPECT_EQ(application.traffic(), (std::vector<ProcessTrafficInfo>{{1, "mine", 10, 20}}));
}

TEST(HelperStore, ARuntimeFolderThatIsNotTheUsersAloneIsRefused) {
  struct Case {
    const char* label;
    fs::perms mode;
    bool ofOther;
  };
  // The sticky bit makes no difference: 1777 is refused as 0777 is. Access for the group is enough
  // to refuse a folder.
  const Case cases[] = {
      {"open to all (0777)", fs::perms::all, false},
      {"open to all, sticky (1777)", fs::perms::all | fs::perms::sticky_bit, false},
      {"open to the group (0770)", fs::perms::owner_all | fs::perms::group_all, false},
      {"another user's (0700)", fs::perms::owner_all, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    RuntimeFolder runtime;
    fs::permissions(runtime.folder.path(), c.mode, fs::perm_options::replace);
    // This case alone needs root. It stands last in the table, so the other three have been
    // checked before the skip.
    if (c.ofOther && !giveAway(runtime.folder.path())) GTEST_SKIP() << "giving a folder away needs root";
    testing_support::LogCapture log;
    EXPECT_FALSE(PylotheConstants::suiteFile());
    HelperDataModel model;
    EXPECT_FALSE(model.userDefaults());
    model.setTraffic({{1, "a", 2, 3}});
    // Writing must not make the store's folder inside a runtime folder that was refused.
    EXPECT_FALSE(fs::exists(runtime.storeFolder()));
    // Three uses, by suiteFile(), the model and its write, share one line in the log.
    EXPECT_EQ(linesWith(log, "XDG_RUNTIME_DIR"), 1u);
    fs::permissions(runtime.folder.path(), fs::perms::owner_all, fs::perm_options::replace);
  }
}

TEST(HelperStore, TheUsersOwnStoreFolderOpenToOthersIsClosedBeforeUse) {
  RuntimeFolder runtime;
  fs::create_directory(runtime.storeFolder());
  // Open to all as in the test with a foreign folder, but owned by the user, so it is put right
  // instead of refused.
  fs::permissions(runtime.storeFolder(), fs::perms::all, fs::perm_options::replace);
  HelperDataModel application, helper;
  helper.setTraffic({{1, "a", 2, 3}});
  // The write has closed the folder to mode 0700, and the list is stored and readable all the
  // same.
  EXPECT_EQ(fs::status(runtime.storeFolder()).permissions(), fs::perms::owner_all);
  EXPECT_EQ(application.traffic(), (std::vector<ProcessTrafficInfo>{{1, "a", 2, 3}}));
}

TEST(HelperStore, ALinkAtTheStoresPlaceIsReplacedNotRead) {
  // A link to a file whose size reads as 0 but which never ends: it used to
  // be read, found damaged and copied aside without end.
  RuntimeFolder runtime;
  fs::create_directory(runtime.storeFolder());
  fs::permissions(runtime.storeFolder(), fs::perms::owner_all, fs::perm_options::replace);
  const fs::path file = *PylotheConstants::suiteFile();
  fs::create_symlink("/proc/self/pagemap", file);
  HelperDataModel application, helper;
  // The read does not follow the link; it gives no list and comes back at once.
  EXPECT_FALSE(application.traffic());
  helper.setTraffic({{1, "a", 2, 3}});
  // The write puts a regular file in the link's place rather than writing through to its target.
  EXPECT_FALSE(fs::is_symlink(file));
  EXPECT_EQ(application.traffic(), (std::vector<ProcessTrafficInfo>{{1, "a", 2, 3}}));
  std::uintmax_t total = 0;
  std::size_t files = 0;
  for (const auto& item : fs::directory_iterator(runtime.storeFolder())) {
    // The size is asked of regular files only, because file_size() reports an error for other
    // kinds.
    total += item.is_regular_file() ? item.file_size() : 0;
    ++files;
  }
  // One entry means that the store is there and no damaged copy was set aside; the size limit
  // would show copied data.
  EXPECT_EQ(files, 1u);
  EXPECT_LT(total, 64u * 1024);
}

TEST(HelperStore, AnUnreadableStoreLogsAFewLinesNotOneAnAnswer) {
  RuntimeFolder runtime;
  HelperDataModel application, helper;
  // A first good write makes the store's folder, in which the loop then swaps the file.
  helper.setTraffic({{1, "a", 2, 3}});
  const fs::path file = *PylotheConstants::suiteFile();
  testing_support::LogCapture log;
  for (int answer = 0; answer < 300; ++answer) {
    // Each answer leaves a store the application cannot read.
    const fs::path next = runtime.storeFolder() / "next";
    // The stream is a temporary and closes at the end of the statement, so the text is complete
    // before the rename. The number makes the contents differ from one round to the next.
    std::ofstream(next, std::ios::binary) << "not a property list " << answer;
    // Replaces the store in one step, within the same folder, so the reader meets a new whole file
    // each time and not a half-written one.
    fs::rename(next, file);
    EXPECT_FALSE(application.traffic());
  }
  EXPECT_GE(log.lines().size(), 1u);
  // A few lines are allowed for 300 different unreadable files, so the limit on logging cannot
  // depend on the content staying the same.
  EXPECT_LE(log.lines().size(), 5u);
}

TEST(HelperStore, KeysMatchTheirTextsExactly) {
  // Going from key to text and back must give the same key, so no two keys may share a text.
  for (auto key : allSensorDataModelKeys) EXPECT_EQ(sensorDataModelKeyFromRawValue(rawValue(key)), key);
  EXPECT_FALSE(sensorDataModelKeyFromRawValue("Traffic"));
  EXPECT_FALSE(sensorDataModelKeyFromRawValue(""));
}

TEST(Fan, FillFractionAndName) {
  struct Case {
    std::int64_t rpm, min, max;
    float fraction;
  } cases[] = {{1000, 500, 2500, 0.25f}, {100, 500, 2500, 0},   {3000, 500, 2500, 1},
               {1000, 1000, 1000, 0},    {1000, 2000, 1000, 0}, {INT64_MAX, INT64_MIN, INT64_MAX, 1}};
  // The fraction is the speed's place between min and max: (1000 - 500) / (2500 - 500) = 0.25.
  // Speeds outside the range give 0 or 1, and an empty or reversed range gives 0 instead of a
  // division by zero or a negative result. In the last case max minus min does not fit a signed
  // 64-bit integer, so the difference must not be taken in that type.
  for (const auto& c : cases) {
    EXPECT_FLOAT_EQ(Fan("F", "x", c.rpm, c.min, c.max, 0).fillFraction(), c.fraction) << c.rpm << " " << c.min;
  }
  // An empty name is replaced when the fan is made, so the name field itself holds the substitute.
  EXPECT_EQ(Fan("F", "", 0, 0, 0, 0).name, "Fan");
  EXPECT_EQ(Fan("F", "Left", 0, 0, 0, 0).name, "Left");
}
