#pragma once
// Collects log lines while alive, for tests that check what was logged.

#include <mutex>
#include <string>
#include <vector>

#include "platform/core/Log.h"

namespace testing_support {

class LogCapture {
 public:
  LogCapture();
  ~LogCapture();
  std::vector<std::string> lines() const;
  bool contains(std::string_view fragment) const;

 private:
  static void sink(platform::LogLevel, std::string_view category, std::string_view text, void* self);
  mutable std::mutex mutex_;
  std::vector<std::string> lines_;
};

}  // namespace testing_support
