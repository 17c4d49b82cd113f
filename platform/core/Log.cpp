/*
 * Filters log messages by level, makes them single-line and hands them to a sink or to standard
 * error. The threshold is atomic, so dropping a message takes no lock; the sink and its context
 * change together under a mutex that also serialises output. Fatal messages bypass both the
 * threshold and the sink.
 */
#include "platform/core/Log.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>

namespace platform {

namespace {
// The comparison is exact and case-sensitive; an unset or unrecognised value gives Info.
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
bool isControl(char c) {
  // Where char is signed, UTF-8 bytes from 0x80 up are negative and would pass the "< 0x20" test
  // without this cast.
  auto byte = static_cast<unsigned char>(c);
  return byte < 0x20 || byte == 0x7f;
}

std::string escapeControls(std::string_view text) {
  std::string out;
  out.reserve(text.size() + 8);
  for (char c : text) {
    if (!isControl(c)) {
      out.push_back(c);
    } else if (c == '\n') {
      out += "\\n";
    } else if (c == '\r') {
      out += "\\r";
    } else if (c == '\t') {
      out += "\\t";
    } else {
      out += fmt::format("\\x{:02x}", static_cast<unsigned char>(c));
    }
  }
  return out;
}

}  // namespace

// The cut steps back over UTF-8 continuation bytes: with a limit of 3, "abé" (4 bytes) would be
// split inside "é", so only "ab" is kept.
std::string loggable(std::string_view value, std::size_t longest) {
  if (value.size() <= longest) return fmt::format("{:?}", value);
  // Cut before a character that would be split.
  std::size_t cut = longest;
  while (cut > 0 && (static_cast<unsigned char>(value[cut]) & 0xC0) == 0x80) --cut;
  return fmt::format("{:?}... ({} bytes)", value.substr(0, cut), value.size());
}

void setLogLevel(LogLevel l) { level.store(l); }
LogLevel logLevel() { return level.load(); }

void setLogSink(LogSink s, void* context) {
  std::lock_guard lock(sinkMutex);
  sink = s;
  sinkContext = context;
}

void logMessage(LogLevel l, std::string_view category, std::string_view message) {
  if (l < level.load()) return;
  std::string escaped;
  std::string_view text = message;
  if (std::any_of(message.begin(), message.end(), isControl)) {
    escaped = escapeControls(message);
    text = escaped;
  }
  std::lock_guard lock(sinkMutex);
  if (sink) {
    // Runs with sinkMutex held, so a sink must not log a message that passes the level or call
    // setLogSink; either would deadlock.
    sink(l, category, text, sinkContext);
    return;
  }
  std::string line = fmt::format("Ostravo[{}] {}: {}\n", category, name(l), text);
  std::fwrite(line.data(), 1, line.size(), stderr);
}

void fatal(std::string_view category, std::string_view message) {
  std::string line = fmt::format("Ostravo[{}] fatal: {}\n", category, message);
  std::fwrite(line.data(), 1, line.size(), stderr);
  // abort does not promise to flush open streams, so the message is flushed first.
  std::fflush(stderr);
  std::abort();
}

}  // namespace platform
