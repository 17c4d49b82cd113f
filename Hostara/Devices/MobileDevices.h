#pragma once
// The mobile-device catalogue: the model identifier an Apple phone, tablet,
// watch or iPod touch reports about itself (its Bluetooth Model Number, e.g.
// "iPhone5,1", "iPad8,2", "Watch6,1") as a device record with a display name,
// a short name of at most 11 characters and the file name of the maker's
// icon for the model. The record's class tells the kind of device.
//
// The lookup is a pure function, safe on any thread, and returns a new record
// on every call. (The maker's icon files are not on Linux systems; only
// their names are kept.)

#include <memory>
#include <optional>
#include <string>

namespace Hostara {

class MobileDevice {
 public:
  MobileDevice(std::string name, std::string shortName, std::optional<std::string> iconName)
      : name_(std::move(name)), shortName_(std::move(shortName)), iconName_(std::move(iconName)) {}
  virtual ~MobileDevice() = default;

  const std::string& name() const { return name_; }
  void setName(std::string value) { name_ = std::move(value); }
  const std::string& shortName() const { return shortName_; }
  void setShortName(std::string value) { shortName_ = std::move(value); }
  const std::optional<std::string>& iconName() const { return iconName_; }
  void setIconName(std::optional<std::string> value) { iconName_ = std::move(value); }

 private:
  std::string name_;
  std::string shortName_;
  std::optional<std::string> iconName_;
};

// The kinds; each only marks what the device is.
class Phone : public MobileDevice {
  using MobileDevice::MobileDevice;
};
class Tablet : public MobileDevice {
  using MobileDevice::MobileDevice;
};
class Watch : public MobileDevice {
  using MobileDevice::MobileDevice;
};
class Audio : public MobileDevice {  // iPod touch
  using MobileDevice::MobileDevice;
};

class MobileDevices {
 public:
  MobileDevices() = delete;

  // The first family whose word the text contains (case-sensitive, in the
  // order "iPhone", "iPod", "iPad", "Watch") answers; absent when none does.
  static std::shared_ptr<MobileDevice> device(const std::string& model);

  // The family tables: a row whose key equals the whole text, else the
  // family's generic record (the iPod table has none).
  static std::shared_ptr<Phone> iPhone(const std::string& model);
  static std::shared_ptr<Audio> iPod(const std::string& model);
  static std::shared_ptr<Tablet> iPad(const std::string& model);
  static std::shared_ptr<Watch> watch(const std::string& model);

  // Number of rows of each table (without the generic record), for checks.
  static size_t rowCount(const std::string& family);
};

}  // namespace Hostara
