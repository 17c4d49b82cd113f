#pragma once
// Sets environment variables for the life of the object and restores them
// afterwards; ScopedXdgFolders points the XDG config and data folders into a
// fresh temporary folder. Header-only.

#include <stdlib.h>

#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "tests/support/TempFolder.h"

namespace testing_support {

class ScopedEnvironment {
 public:
  ScopedEnvironment() = default;
  ScopedEnvironment(const std::string& name, const std::optional<std::string>& value) { set(name, value); }
  ~ScopedEnvironment() {
    for (auto it = saved_.rbegin(); it != saved_.rend(); ++it) {
      if (it->second) {
        ::setenv(it->first.c_str(), it->second->c_str(), 1);
      } else {
        ::unsetenv(it->first.c_str());
      }
    }
  }
  ScopedEnvironment(const ScopedEnvironment&) = delete;
  ScopedEnvironment& operator=(const ScopedEnvironment&) = delete;

  // Sets (or, with an absent value, removes) a variable.
  void set(const std::string& name, const std::optional<std::string>& value) {
    const char* old = std::getenv(name.c_str());
    saved_.emplace_back(name, old ? std::optional<std::string>(old) : std::nullopt);
    if (value) {
      ::setenv(name.c_str(), value->c_str(), 1);
    } else {
      ::unsetenv(name.c_str());
    }
  }

 private:
  std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

// XDG_CONFIG_HOME, XDG_DATA_HOME and XDG_DATA_DIRS inside a temporary folder.
class ScopedXdgFolders {
 public:
  ScopedXdgFolders()
      : config_(folder_.path() / "config"), data_(folder_.path() / "data"), dataDir_(folder_.path() / "share") {
    std::filesystem::create_directories(config_);
    std::filesystem::create_directories(data_ / "applications");
    std::filesystem::create_directories(dataDir_ / "applications");
    environment_.set("XDG_CONFIG_HOME", config_.string());
    environment_.set("XDG_DATA_HOME", data_.string());
    environment_.set("XDG_DATA_DIRS", dataDir_.string());
  }
  const std::filesystem::path& root() const { return folder_.path(); }
  const std::filesystem::path& config() const { return config_; }
  std::filesystem::path autostart() const { return config_ / "autostart"; }
  // $XDG_DATA_HOME/applications and the one $XDG_DATA_DIRS/applications.
  std::filesystem::path applications() const { return data_ / "applications"; }
  std::filesystem::path systemApplications() const { return dataDir_ / "applications"; }

 private:
  TempFolder folder_;
  std::filesystem::path config_, data_, dataDir_;
  ScopedEnvironment environment_;
};

}  // namespace testing_support
