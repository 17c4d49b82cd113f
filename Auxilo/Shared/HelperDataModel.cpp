/*
 * Keeps lists of helper records in a shared defaults suite, one binary property list per key.
 * Setters turn each record into a CodingNode, check its texts and pass the encoded array to
 * store(); getters fetch the bytes with data() and pass them to decodeList, which gives the whole
 * list or nothing. The default constructor takes the suite's place from suiteFile(), which first
 * checks the runtime folder. Without a suite, store() and data() return quietly, so a caller
 * cannot tell a missing suite from a missing key by reading.
 */
#include "Auxilo/Shared/HelperDataModel.h"

#include <cstdlib>
#include <exception>

#include "Baselith/Foundation/PropertyListCoding.h"
#include "platform/core/Log.h"
#include "platform/core/SmallFile.h"

namespace Auxilo {

using Baselith::CodingNode;
using platform::PlistData;

namespace {

constexpr const char* kCategory = "Auxilo/helper-store";

std::string_view keyText(SensorDataModelKey key) { return rawValue(key); }

// Whether every text of a record can be stored: property-list text is UTF-8
// and cannot hold NUL.
bool storable(const CodingNode& record) {
  auto* fields = std::get_if<CodingNode::Object>(&record.value);
  // A record that is no dictionary has no named texts to test here and passes.
  if (!fields) return true;
  for (const auto& [key, value] : *fields) {
    auto* text = std::get_if<std::string>(&value.value);
    // Both tests are needed: NUL is valid UTF-8, so the encoding test alone would let it through.
    // std::string::find looks at the full length and also finds a NUL in the middle.
    if (text && (text->find('\0') != std::string::npos || !Baselith::isValidUTF8(*text))) return false;
  }
  return true;
}

template <typename List, typename EncodeOne>
std::optional<PlistData> encodeList(const List& list, EncodeOne&& encodeOne) {
  // The try covers encodeOne and the property-list writer alike, so either one throwing gives
  // absent. Setters hand that on to store(), which takes absent as an order to remove the key. An
  // empty list is different: it encodes as an empty array.
  try {
    CodingNode::Array array;
    array.reserve(list.size());
    for (const auto& record : list) {
      array.push_back(encodeOne(record));
      // Checked as soon as it is added; one unstorable record gives up the whole list.
      if (!storable(array.back())) return std::nullopt;
    }
    return Baselith::writePropertyList(CodingNode{std::move(array)}, Baselith::PropertyListFormat::binary);
  } catch (const std::exception&) {
    return std::nullopt;
  }
}

// The records of a coded list, each made by decodeOne (absent: refused).
template <typename T, typename DecodeOne>
std::optional<std::vector<T>> decodeList(const PlistData& data, DecodeOne&& decodeOne) {
  CodingNode root;
  try {
    root = Baselith::parsePropertyList(data);
  } catch (const std::exception&) {
    return std::nullopt;
  }
  auto* array = std::get_if<CodingNode::Array>(&root.value);
  // The count is tested before reserve(), so the stored data cannot ask for an arbitrarily large
  // result. Exactly 65,536 records pass; 65,537 are refused.
  if (!array || array->size() > HelperDataModel::kMaximumRecords) return std::nullopt;
  std::vector<T> out;
  out.reserve(array->size());
  for (std::size_t i = 0; i < array->size(); ++i) {
    std::optional<T> record;
    // A decoder may refuse a record by throwing or by returning absent; both end the same way, and
    // the records decoded so far are dropped.
    try {
      record = decodeOne((*array)[i], i);
    } catch (const std::exception&) {
      return std::nullopt;
    }
    if (!record) return std::nullopt;
    out.push_back(std::move(*record));
  }
  return out;
}

// Each device gets an encoder of its own, whose finished node is taken out at the end. The
// property-list format must match the writer used in encodeList.
CodingNode encodeBattery(const Bluvia::BatteryDevice& device) {
  Baselith::Encoder encoder(Baselith::CodingFormat::propertyList);
  device.encode(encoder);
  return encoder.take();
}

bool withinTextCaps(const Bluvia::BatteryDevice& device) {
  // The caps count bytes, not characters, and a text exactly at the cap passes. A missing
  // manufacturer counts as length 0.
  return device.name().size() <= kMaximumTextBytes && device.serial().size() <= kMaximumTextBytes &&
         device.manufacturer().value_or("").size() <= kMaximumTextBytes;
}

// A battery record of class T, or absent when its texts break the caps.
template <typename T>
std::optional<std::shared_ptr<T>> decodeBattery(const CodingNode& node, std::size_t index) {
  // The index gives the decoder its coding path within the list; the third record has index 2. The
  // cast to int cannot overflow, because decodeList has already limited the count.
  Baselith::Decoder decoder(node, {Baselith::CodingKey::index(static_cast<int>(index))});
  // T::decode reports bad input by throwing, which the try in decodeList turns into absent.
  auto device = std::make_shared<T>(T::decode(decoder));
  if (!withinTextCaps(*device)) return std::nullopt;
  return device;
}

}  // namespace

std::optional<std::filesystem::path> PylotheConstants::suiteFile() {
  std::string why;
  return suiteFile(why);
}

// `why` is written only on the failing paths; on success it keeps what the caller put there.
std::optional<std::filesystem::path> PylotheConstants::suiteFile(std::string& why) {
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  // The test on the first character refuses a relative path and also an empty value, whose first
  // character is the terminating NUL.
  if (!runtime || runtime[0] != '/') {
    why = "no runtime folder (XDG_RUNTIME_DIR)";
    return std::nullopt;
  }
  // The variable may name a link to the folder; the folder itself must be
  // the user's alone, or another user could put a folder of theirs first.
  std::error_code ec;
  // canonical() resolves links and needs the path to exist. With an error code it reports a
  // missing folder through ec instead of throwing.
  auto folder = std::filesystem::canonical(runtime, ec);
  if (ec) {
    why = "the runtime folder (XDG_RUNTIME_DIR) " + std::string(runtime) + " cannot be used: " + ec.message();
    return std::nullopt;
  }
  std::string reason;
  if (!platform::isOwnClosedFolder(folder, reason)) {
    why = "the runtime folder (XDG_RUNTIME_DIR) cannot be used: " + reason;
    return std::nullopt;
  }
  return std::filesystem::path(runtime) / helperIdentifier / (std::string(appGroup) + ".plist");
}

std::string_view rawValue(SensorDataModelKey key) {
  // These texts are the key names in the shared file, so changing one would cut the application
  // off from data stored under the old name.
  switch (key) {
    case SensorDataModelKey::sensors:
      return "sensors";
    case SensorDataModelKey::fans:
      return "fans";
    case SensorDataModelKey::traffic:
      return "traffic";
    case SensorDataModelKey::singleBatteryDevices:
      return "singleBatteryDevices";
    case SensorDataModelKey::doubleBatteryDevices:
      return "doubleBatteryDevices";
  }
  return "";
}

std::optional<SensorDataModelKey> sensorDataModelKeyFromRawValue(std::string_view text) {
  // Searching through rawValue keeps both directions in step. A new enumerator must also be added
  // to allSensorDataModelKeys, or it is not found here and clear() leaves its value behind.
  for (auto key : allSensorDataModelKeys) {
    if (rawValue(key) == text) return key;
  }
  return std::nullopt;
}

HelperDataModel::HelperDataModel() {
  std::string why;
  if (auto file = PylotheConstants::suiteFile(why)) {
    userDefaults_ = std::make_shared<platform::UserDefaults>(PylotheConstants::appGroup, *file,
                                                             platform::UserDefaults::Folder::shared);
  } else {
    // Construction still succeeds: userDefaults_ stays null, and store() and data() test for that.
    platform::logWarning(kCategory, "{}: the store shared with the helper is not available", why);
  }
}

HelperDataModel::HelperDataModel(std::shared_ptr<platform::UserDefaults> suite) : userDefaults_(std::move(suite)) {}

// Each call replaces or removes the key's whole value; nothing is merged with what was stored
// before.
void HelperDataModel::store(SensorDataModelKey key, const std::optional<PlistData>& value) {
  if (!userDefaults_) return;
  std::string name(keyText(key));
  if (value) {
    userDefaults_->set(name, *value);
  } else {
    userDefaults_->remove(name);
  }
}

std::optional<PlistData> HelperDataModel::data(SensorDataModelKey key) const {
  if (!userDefaults_) return std::nullopt;
  return userDefaults_->dataValue(std::string(keyText(key)));
}

void HelperDataModel::clear() {
  // The keys are removed one after another, so a reader in the other program may find some gone
  // and others still there.
  for (auto key : allSensorDataModelKeys) store(key, std::nullopt);
}

// Static and independent of the suite, so traffic lists can be coded without a store. setTraffic()
// and traffic() use this same pair, which keeps both forms equal.
std::optional<PlistData> HelperDataModel::encodeTraffic(const std::vector<ProcessTrafficInfo>& traffic) {
  return encodeList(traffic, [](const ProcessTrafficInfo& r) { return r.encoded(); });
}

std::optional<std::vector<ProcessTrafficInfo>> HelperDataModel::decodeTraffic(const PlistData& data) {
  return decodeList<ProcessTrafficInfo>(
      data, [](const CodingNode& n, std::size_t) { return ProcessTrafficInfo::decoded(n); });
}

void HelperDataModel::setSensors(const std::vector<Sensor>& sensors) {
  // If encoding fails, encodeList gives absent and store() removes the key, so old sensors do not
  // pass for current ones.
  store(SensorDataModelKey::sensors, encodeList(sensors, [](const Sensor& r) { return r.encoded(); }));
}

void HelperDataModel::setFans(const std::vector<Fan>& fans) {
  store(SensorDataModelKey::fans, encodeList(fans, [](const Fan& r) { return r.encoded(); }));
}

void HelperDataModel::setTraffic(const std::vector<ProcessTrafficInfo>& traffic) {
  store(SensorDataModelKey::traffic, encodeTraffic(traffic));
}

void HelperDataModel::setSingleBatteryDevices(const SingleBatteryDevices& devices) {
  // The lambda dereferences every pointer, so the list must hold no null entries; the try in
  // encodeList would not catch one.
  store(SensorDataModelKey::singleBatteryDevices, encodeList(devices, [](const auto& d) { return encodeBattery(*d); }));
}

void HelperDataModel::setDoubleBatteryDevices(const DoubleBatteryDevices& devices) {
  store(SensorDataModelKey::doubleBatteryDevices, encodeList(devices, [](const auto& d) { return encodeBattery(*d); }));
}

std::optional<std::vector<Sensor>> HelperDataModel::sensors() const {
  auto bytes = data(SensorDataModelKey::sensors);
  // Absent means that nothing usable is stored, while a stored empty list comes back as an empty
  // vector; callers should keep the two apart.
  if (!bytes) return std::nullopt;
  return decodeList<Sensor>(*bytes, [](const CodingNode& n, std::size_t) { return Sensor::decoded(n); });
}

std::optional<std::vector<Fan>> HelperDataModel::fans() const {
  auto bytes = data(SensorDataModelKey::fans);
  if (!bytes) return std::nullopt;
  return decodeList<Fan>(*bytes, [](const CodingNode& n, std::size_t) { return Fan::decoded(n); });
}

std::optional<std::vector<ProcessTrafficInfo>> HelperDataModel::traffic() const {
  auto bytes = data(SensorDataModelKey::traffic);
  if (!bytes) return std::nullopt;
  return decodeTraffic(*bytes);
}

std::optional<SingleBatteryDevices> HelperDataModel::singleBatteryDevices() const {
  auto bytes = data(SensorDataModelKey::singleBatteryDevices);
  if (!bytes) return std::nullopt;
  // decodeBattery already takes a node and an index, so it is passed directly. The list element is
  // the shared pointer, and each read makes new device objects.
  return decodeList<std::shared_ptr<Bluvia::SingleBatteryDevice>>(*bytes, decodeBattery<Bluvia::SingleBatteryDevice>);
}

std::optional<DoubleBatteryDevices> HelperDataModel::doubleBatteryDevices() const {
  auto bytes = data(SensorDataModelKey::doubleBatteryDevices);
  if (!bytes) return std::nullopt;
  // The class given here picks the decode() that runs, so it must match the key the bytes came
  // from.
  return decodeList<std::shared_ptr<Bluvia::DoubleBatteryDevice>>(*bytes, decodeBattery<Bluvia::DoubleBatteryDevice>);
}

}  // namespace Auxilo
