// The store shared with the helper program and its records.

#include <gtest/gtest.h>

#include <filesystem>

#include "Auxilo/Shared/HelperDataModel.h"
#include "Baselith/Foundation/PropertyListCoding.h"
#include "tests/support/ScopedEnvironment.h"
#include "tests/support/TempFolder.h"

using namespace Auxilo;
using Baselith::CodingNode;
namespace fs = std::filesystem;

namespace {

// Two models on one suite file, each with a suite object of its own, as the
// application and the helper program have.
struct TwoPrograms {
  testing_support::TempFolder folder;
  fs::path file = folder.path() / "shared.plist";
  HelperDataModel writer{std::make_shared<platform::UserDefaults>(PylotheConstants::appGroup, file)};
  HelperDataModel reader{std::make_shared<platform::UserDefaults>(PylotheConstants::appGroup, file)};
};

platform::PlistData plist(const CodingNode& root) {
  return Baselith::writePropertyList(root, Baselith::PropertyListFormat::binary);
}

CodingNode record(std::initializer_list<std::pair<const std::string, CodingNode>> fields) {
  return CodingNode{CodingNode::Object(fields)};
}

CodingNode array(std::initializer_list<CodingNode> records) { return CodingNode{CodingNode::Array(records)}; }

CodingNode n(std::int64_t v) { return CodingNode{v}; }
CodingNode t(std::string v) { return CodingNode{std::move(v)}; }

}  // namespace

TEST(HelperStore, ListsWrittenByOneProgramReadBackInTheOther) {
  TwoPrograms programs;
  // A process's start time is optional.
  std::vector<ProcessTrafficInfo> traffic{{4242, "firefox", 1000, 2000, 123456}, {7, "curl", 0, 5}};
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
  auto suite = programs.reader.userDefaults();
  auto sensors = suite->dataValue("sensors");
  ASSERT_TRUE(sensors);
  EXPECT_EQ(std::string(sensors->begin(), sensors->begin() + 8), "bplist00");
  auto root = Baselith::parsePropertyList(*sensors);
  auto& list = std::get<CodingNode::Array>(root.value);
  ASSERT_EQ(list.size(), 1u);
  auto& fields = std::get<CodingNode::Object>(list[0].value);
  // A sensor without a value is written without "Value".
  EXPECT_EQ(fields.size(), 2u);
  EXPECT_TRUE(fields.count("Identifier") && fields.count("Description"));
  auto traffic = Baselith::parsePropertyList(*suite->dataValue("traffic"));
  auto& info = std::get<CodingNode::Object>(std::get<CodingNode::Array>(traffic.value)[0].value);
  for (const char* key : {"pid", "name", "sent", "received"}) EXPECT_TRUE(info.count(key)) << key;
}

TEST(HelperStore, AListWithOneBadRecordOrOfTheWrongShapeReadsAsAbsent) {
  TwoPrograms programs;
  auto suite = programs.writer.userDefaults();
  auto good = record({{"pid", n(1)}, {"name", t("a")}, {"sent", n(2)}, {"received", n(3)}});
  struct Case {
    const char* what;
    std::string key;
    std::optional<platform::PlistValue> value;
  };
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
    suite->set(c.key, *c.value);
    EXPECT_FALSE(programs.reader.traffic());
    EXPECT_FALSE(programs.reader.sensors());
    EXPECT_FALSE(programs.reader.fans());
    EXPECT_FALSE(programs.reader.singleBatteryDevices());
    suite->remove(c.key);
  }
}

TEST(HelperStore, ListsBeyondTheRecordCapAreRefused) {
  std::vector<ProcessTrafficInfo> many(HelperDataModel::kMaximumRecords + 1, {1, "p", 1, 1});
  auto data = HelperDataModel::encodeTraffic(many);
  ASSERT_TRUE(data);
  EXPECT_FALSE(HelperDataModel::decodeTraffic(*data));
  many.pop_back();
  auto atCap = HelperDataModel::decodeTraffic(*HelperDataModel::encodeTraffic(many));
  ASSERT_TRUE(atCap);
  EXPECT_EQ(atCap->size(), HelperDataModel::kMaximumRecords);
}

TEST(HelperStore, CountsBeyondWhatTheFormatReadsBackAreWrittenAsItsLargestInteger) {
  auto data = HelperDataModel::encodeTraffic({{1, "p", UINT64_MAX, 5}});
  ASSERT_TRUE(data);
  auto back = HelperDataModel::decodeTraffic(*data);
  ASSERT_TRUE(back);
  EXPECT_EQ((*back)[0].sent, kMaximumCodedInteger);
  EXPECT_EQ((*back)[0].total(), kMaximumCodedInteger + 5);
  EXPECT_EQ(ProcessTrafficInfo(1, "p", UINT64_MAX, 5).total(), UINT64_MAX);
}

TEST(HelperStore, AListThatCannotBeEncodedRemovesTheKey) {
  TwoPrograms programs;
  programs.writer.setSensors({{"TCPU", "CPU", 1.0}});
  ASSERT_TRUE(programs.reader.sensors());
  // Property lists cannot hold a NUL in text.
  programs.writer.setSensors({{"TCPU", std::string("C\0PU", 4), 1.0}});
  EXPECT_FALSE(programs.reader.sensors());
  EXPECT_FALSE(programs.reader.userDefaults()->object("sensors"));
}

TEST(HelperStore, WithoutARuntimeFolderThereIsNoSuite) {
  testing_support::ScopedEnvironment env("XDG_RUNTIME_DIR", std::nullopt);
  EXPECT_FALSE(PylotheConstants::suiteFile());
  HelperDataModel model;
  EXPECT_FALSE(model.userDefaults());
  model.setTraffic({{1, "a", 2, 3}});
  model.clear();
  EXPECT_FALSE(model.traffic());
  env.set("XDG_RUNTIME_DIR", "relative/path");
  EXPECT_FALSE(PylotheConstants::suiteFile());
}

TEST(HelperStore, TheSuiteLivesInTheRuntimeFolder) {
  testing_support::TempFolder runtime;
  testing_support::ScopedEnvironment env("XDG_RUNTIME_DIR", runtime.path().string());
  EXPECT_EQ(PylotheConstants::suiteFile(),
            runtime.path() / "com.kelvane.helper" / "group.Q7HZ4WXN2K.com.kelvane.helper.plist");
  HelperDataModel writer, reader;
  writer.setTraffic({{1, "a", 2, 3}});
  EXPECT_TRUE(fs::exists(*PylotheConstants::suiteFile()));
  EXPECT_EQ(reader.traffic(), (std::vector<ProcessTrafficInfo>{{1, "a", 2, 3}}));
}

TEST(HelperStore, KeysMatchTheirTextsExactly) {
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
  for (const auto& c : cases) {
    EXPECT_FLOAT_EQ(Fan("F", "x", c.rpm, c.min, c.max, 0).fillFraction(), c.fraction) << c.rpm << " " << c.min;
  }
  EXPECT_EQ(Fan("F", "", 0, 0, 0, 0).name, "Fan");
  EXPECT_EQ(Fan("F", "Left", 0, 0, 0, 0).name, "Left");
}
