#pragma once
// One-line log messages on standard error: "Ostravo[category] level: text".
//
// A category names where the line comes from, as "<module>/<area>": the
// module (platform, Baselith, Sondex, Hostara, Vistel, Bluvia, Auxilo,
// Ostravo for the application, launcher) and a short lower-case area
// ("platform/defaults", "Sondex/ping", "Ostravo/controller"). A file keeps
// its category in one constant, kCategory.
//
// A message is always one line: control characters in it (a line break in a
// value someone stored) are written escaped ("\n", "\x1b"), so no text can
// forge a line of its own.

#include <fmt/format.h>

#include <cstddef>
#include <string>
#include <string_view>

namespace platform {

enum class LogLevel { Debug, Info, Warning, Error };

void logMessage(LogLevel level, std::string_view category, std::string_view text);

// Messages below this level are dropped (default Info; OSTRAVO_LOG=debug shows all).
void setLogLevel(LogLevel level);
LogLevel logLevel();

// Captures log lines instead of printing them (tests); nullptr restores printing.
using LogSink = void (*)(LogLevel, std::string_view category, std::string_view text, void* context);
void setLogSink(LogSink sink, void* context);

template <typename... Args>
void logDebug(std::string_view category, fmt::format_string<Args...> f, Args&&... args) {
  if (logLevel() <= LogLevel::Debug) logMessage(LogLevel::Debug, category, fmt::format(f, std::forward<Args>(args)...));
}
template <typename... Args>
void logInfo(std::string_view category, fmt::format_string<Args...> f, Args&&... args) {
  logMessage(LogLevel::Info, category, fmt::format(f, std::forward<Args>(args)...));
}
template <typename... Args>
void logWarning(std::string_view category, fmt::format_string<Args...> f, Args&&... args) {
  logMessage(LogLevel::Warning, category, fmt::format(f, std::forward<Args>(args)...));
}
template <typename... Args>
void logError(std::string_view category, fmt::format_string<Args...> f, Args&&... args) {
  logMessage(LogLevel::Error, category, fmt::format(f, std::forward<Args>(args)...));
}

// A value from outside (a stored setting, an address, a peer's text) as it
// may stand in a log line: quoted, with control characters and invalid UTF-8
// escaped, and cut after `longest` bytes (the cut is marked with "..." and
// the full length).
std::string loggable(std::string_view value, std::size_t longest = 120);

// Keeps a flood of like lines (one per bad entry of a file, one per bad
// message from a peer) to a bounded number: the first `limit` occurrences of
// one cause are logged, the rest only counted. Not thread-safe: one owner.
//   if (unusable.admit()) logWarning(...);           // each occurrence
//   if (unusable.unlogged()) logWarning(..., n more)  // once, at the end
// or, for a cause with no end, one line when the limit is first passed:
//   if (unusable.justPassed()) logWarning(kCategory, "... further ones are not logged");
class LogLimit {
 public:
  explicit LogLimit(std::size_t limit = 10) : limit_(limit) {}
  // Counts one occurrence; true while it may be logged.
  bool admit() { return ++count_ <= limit_; }
  // Whether the latest occurrence was the first one not logged.
  bool justPassed() const { return count_ == limit_ + 1; }
  std::size_t count() const { return count_; }
  std::size_t unlogged() const { return count_ > limit_ ? count_ - limit_ : 0; }

 private:
  std::size_t limit_;
  std::size_t count_ = 0;
};

// Stops the program with a message: for states that really are impossible.
[[noreturn]] void fatal(std::string_view category, std::string_view message);

}  // namespace platform
