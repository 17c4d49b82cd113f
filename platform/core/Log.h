#pragma once
// One-line log messages on standard error: "Ostravo[category] level: text".
//
// A category names where the line comes from, as "<module>/<area>": the
// module (platform, Baselith, Sondex, Hostara, Vistel, Bluvia, Auxilo,
// Ostravo for the application, launcher) and a short lower-case area
// ("platform/defaults", "Sondex/ping", "Ostravo/controller"). A file keeps
// its category in one constant, kCategory.

#include <fmt/format.h>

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

// Stops the program with a message: for states that really are impossible.
[[noreturn]] void fatal(std::string_view category, std::string_view message);

}  // namespace platform
