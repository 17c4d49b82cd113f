#pragma once
// Replaces the workspace's launcher while alive: records what would have been
// started and starts nothing. Header-only; link platform_qt to use it.

#include <string>
#include <vector>

#include "platform/qt/Workspace.h"

namespace testing_support {

class RecordingLauncher {
 public:
  struct Launch {
    std::string program;
    std::vector<std::string> arguments;
  };

  explicit RecordingLauncher(bool succeeds = true)
      : previous_(platform::Workspace::setLauncher(
            [this, succeeds](const std::string& program, const std::vector<std::string>& arguments) {
              launches.push_back({program, arguments});
              return succeeds;
            })) {}
  ~RecordingLauncher() { platform::Workspace::setLauncher(previous_); }
  RecordingLauncher(const RecordingLauncher&) = delete;
  RecordingLauncher& operator=(const RecordingLauncher&) = delete;

  std::vector<Launch> launches;

 private:
  platform::Workspace::Launcher previous_;
};

}  // namespace testing_support
