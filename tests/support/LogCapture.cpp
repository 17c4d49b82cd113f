/*
 * Registers a static function as the platform's log sink, with the object itself as context
 * pointer, so that reported lines reach a vector guarded by a mutex.
 */
#include "tests/support/LogCapture.h"

namespace testing_support {

LogCapture::LogCapture() { platform::setLogSink(&LogCapture::sink, this); }
LogCapture::~LogCapture() { platform::setLogSink(nullptr, nullptr); }

void LogCapture::sink(platform::LogLevel, std::string_view category, std::string_view text, void* self) {
  auto* capture = static_cast<LogCapture*>(self);
  std::lock_guard lock(capture->mutex_);
  // Category "net" with text "down" is stored as "net: down", so a fragment may span both.
  capture->lines_.push_back(std::string(category) + ": " + std::string(text));
}

std::vector<std::string> LogCapture::lines() const {
  std::lock_guard lock(mutex_);
  return lines_;
}

bool LogCapture::contains(std::string_view fragment) const {
  std::lock_guard lock(mutex_);
  for (auto& line : lines_) {
    if (line.find(fragment) != std::string::npos) return true;
  }
  return false;
}

}  // namespace testing_support
