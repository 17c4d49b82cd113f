#pragma once
// The mobile-device catalogue: the model identifier an Apple phone, tablet,
// watch or iPod touch reports about itself (its Bluetooth Model Number, e.g.
// "iPhone5,1", "iPad8,2", "Watch6,1") as a device record with a display name,
// a short name of at most 11 characters and the file name of the maker's
// icon for the model. The record's class tells the kind of device.
//
// The lookup is a pure function, safe on any thread, and returns a new record
// on every call. The maker's icon files are not on Linux systems (their
// names are kept); icon() is the desktop icon theme's picture of the kind
// (Hostara/Devices/DeviceIcons.h).

#include <memory>
#include <optional>
#include <string>

#include "Hostara/Devices/DeviceIcons.h"
#include "platform/core/Image.h"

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
  // The kind's picture from the icon theme, looked up on every read; the
  // generic device where the theme has none.
  platform::ImageRef icon() const { return DeviceIcons::icon(kind()); }
  virtual DeviceKind kind() const { return DeviceKind::generic; }

 private:
  std::string name_;
  std::string shortName_;
  std::optional<std::string> iconName_;
};

// The kinds; each only marks what the device is.
class Phone : public MobileDevice {
 public:
  using MobileDevice::MobileDevice;
  DeviceKind kind() const override { return DeviceKind::phone; }
};
class Tablet : public MobileDevice {
 public:
  using MobileDevice::MobileDevice;
  DeviceKind kind() const override { return DeviceKind::tablet; }
};
class Watch : public MobileDevice {
 public:
  using MobileDevice::MobileDevice;
  DeviceKind kind() const override { return DeviceKind::watch; }
};
class Audio : public MobileDevice {  // iPod touch
 public:
  using MobileDevice::MobileDevice;
  DeviceKind kind() const override { return DeviceKind::audio; }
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
