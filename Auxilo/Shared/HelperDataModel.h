#pragma once
// The store the application shares with the helper program: a defaults
// suite named after the programs' common group, in the user's runtime
// folder ($XDG_RUNTIME_DIR, a per-user memory file system), since the
// helper rewrites it on every answer:
//   $XDG_RUNTIME_DIR/com.kelvane.helper/group.Q7HZ4WXN2K.com.kelvane.helper.plist
// Every write replaces the file atomically (platform::UserDefaults), so a
// reader in the other program sees the old or the new lists, never a part.
//
// Under each key the suite holds one data value: a binary property list
// whose root is an array with one dictionary per record (Records.h; the
// battery records as Bluvia codes them).
//
// - Writing a list that cannot be encoded (a text with NUL or that is not
//   UTF-8) removes its key rather than leave an old list. Writing an empty list stores an empty array.
// - Reading gives absent for a missing key, a value that is not data, data
//   that is no property-list array, more than kMaximumRecords records, or one
//   record that does not decode (the whole list is refused). Every read goes
//   to the file anew (re-read when it changed).
// - Without a runtime folder there is no suite: writes and clear() do
//   nothing and reads give absent (logged once, when the model is made).
//   The same holds for a runtime folder of another user or one others may
//   write to; the store's folder is made 0700, and one of another user's or
//   open to others' writing is neither read nor written (logged once).
// Safe to use from any thread (the suite locks itself).

#include <cstddef>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Auxilo/Shared/Records.h"
#include "Bluvia/Model/BatteryDevice.h"
#include "platform/core/UserDefaults.h"

namespace Auxilo {

struct PylotheConstants {
  PylotheConstants() = delete;
  // The suite's name: the programs' common group.
  static constexpr const char* appGroup = "group.Q7HZ4WXN2K.com.kelvane.helper";
  // The helper program's desktop-file identifier, which is also the name it
  // owns on the session bus while it runs.
  static constexpr const char* helperIdentifier = "com.kelvane.helper";

  // Where the suite's file lies: absent without a runtime folder (the
  // variable unset, not an absolute path, or no folder there) and for one
  // that is not the user's alone (another user's, or others may write to
  // it), with the reason in `why`. The suite's own folder is checked the
  // same way whenever the suite is used (platform::UserDefaults::Folder::shared).
  static std::optional<std::filesystem::path> suiteFile();
  static std::optional<std::filesystem::path> suiteFile(std::string& why);
};

enum class SensorDataModelKey { sensors, fans, traffic, singleBatteryDevices, doubleBatteryDevices };

inline constexpr SensorDataModelKey allSensorDataModelKeys[] = {
    SensorDataModelKey::sensors, SensorDataModelKey::fans, SensorDataModelKey::traffic,
    SensorDataModelKey::singleBatteryDevices, SensorDataModelKey::doubleBatteryDevices};

// "sensors", "fans", "traffic", "singleBatteryDevices", "doubleBatteryDevices".
std::string_view rawValue(SensorDataModelKey key);
// Exactly one of the five texts (letter case counts); absent for any other.
std::optional<SensorDataModelKey> sensorDataModelKeyFromRawValue(std::string_view text);

using SingleBatteryDevices = std::vector<std::shared_ptr<Bluvia::SingleBatteryDevice>>;
using DoubleBatteryDevices = std::vector<std::shared_ptr<Bluvia::DoubleBatteryDevice>>;

class IHelperDataModel {
 public:
  virtual ~IHelperDataModel() = default;
  // Removes all five keys.
  virtual void clear() = 0;
  virtual void setSensors(const std::vector<Sensor>& sensors) = 0;
  virtual void setFans(const std::vector<Fan>& fans) = 0;
  virtual void setTraffic(const std::vector<ProcessTrafficInfo>& traffic) = 0;
  virtual void setSingleBatteryDevices(const SingleBatteryDevices& devices) = 0;
  virtual void setDoubleBatteryDevices(const DoubleBatteryDevices& devices) = 0;
  virtual std::optional<std::vector<Sensor>> sensors() const = 0;
  virtual std::optional<std::vector<Fan>> fans() const = 0;
  virtual std::optional<std::vector<ProcessTrafficInfo>> traffic() const = 0;
  virtual std::optional<SingleBatteryDevices> singleBatteryDevices() const = 0;
  virtual std::optional<DoubleBatteryDevices> doubleBatteryDevices() const = 0;
};

class HelperDataModel : public IHelperDataModel {
 public:
  // More records than this in one list are refused when read.
  static constexpr std::size_t kMaximumRecords = 65'536;

  // Opens the shared suite in the runtime folder (PylotheConstants::suiteFile).
  HelperDataModel();
  // Uses the given suite (absent: none).
  explicit HelperDataModel(std::shared_ptr<platform::UserDefaults> suite);

  const std::shared_ptr<platform::UserDefaults>& userDefaults() const { return userDefaults_; }
  void setUserDefaults(std::shared_ptr<platform::UserDefaults> suite) { userDefaults_ = std::move(suite); }

  void clear() override;
  void setSensors(const std::vector<Sensor>& sensors) override;
  void setFans(const std::vector<Fan>& fans) override;
  void setTraffic(const std::vector<ProcessTrafficInfo>& traffic) override;
  void setSingleBatteryDevices(const SingleBatteryDevices& devices) override;
  void setDoubleBatteryDevices(const DoubleBatteryDevices& devices) override;
  std::optional<std::vector<Sensor>> sensors() const override;
  std::optional<std::vector<Fan>> fans() const override;
  std::optional<std::vector<ProcessTrafficInfo>> traffic() const override;
  std::optional<SingleBatteryDevices> singleBatteryDevices() const override;
  std::optional<DoubleBatteryDevices> doubleBatteryDevices() const override;

  // Writes one key: the data, or nothing (which removes the key).
  void store(SensorDataModelKey key, const std::optional<platform::PlistData>& value);

  // The coded form of a list (a binary property list); absent when a record
  // cannot be encoded. And back: absent as for reading (see above).
  static std::optional<platform::PlistData> encodeTraffic(const std::vector<ProcessTrafficInfo>& traffic);
  static std::optional<std::vector<ProcessTrafficInfo>> decodeTraffic(const platform::PlistData& data);

 private:
  std::optional<platform::PlistData> data(SensorDataModelKey key) const;

  std::shared_ptr<platform::UserDefaults> userDefaults_;
};

}  // namespace Auxilo
