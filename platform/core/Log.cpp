#include "platform/core/Log.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>

namespace platform {

namespace {
LogLevel initialLevel() {
  const char* env = std::getenv("OSTRAVO_LOG");
  if (env && std::strcmp(env, "debug") == 0) return LogLevel::Debug;
  if (env && std::strcmp(env, "warning") == 0) return LogLevel::Warning;
  if (env && std::strcmp(env, "error") == 0) return LogLevel::Error;
  return LogLevel::Info;
}
std::atomic<LogLevel> level{initialLevel()};
std::mutex sinkMutex;
LogSink sink = nullptr;
void* sinkContext = nullptr;

const char* name(LogLevel l) {
  switch (l) {
    case LogLevel::Debug:
      return "debug";
    case LogLevel::Info:
      return "info";
    case LogLevel::Warning:
      return "warning";
    case LogLevel::Error:
      return "error";
  }
  return "?";
}
}  // namespace

void setLogLevel(LogLevel l) { level.store(l); }
LogLevel logLevel() { return level.load(); }

void setLogSink(LogSink s, void* context) {
  std::lock_guard lock(sinkMutex);
  sink = s;
  sinkContext = context;
}

void logMessage(LogLevel l, std::string_view category, std::string_view text) {
  if (l < level.load()) return;
  std::lock_guard lock(sinkMutex);
  if (sink) {
    sink(l, category, text, sinkContext);
    return;
  }
  std::string line = fmt::format("Ostravo[{}] {}: {}\n", category, name(l), text);
  std::fwrite(line.data(), 1, line.size(), stderr);
}

void fatal(std::string_view category, std::string_view message) {
  std::string line = fmt::format("Ostravo[{}] fatal: {}\n", category, message);
  std::fwrite(line.data(), 1, line.size(), stderr);
  std::fflush(stderr);
  std::abort();
}

}  // namespace platform
