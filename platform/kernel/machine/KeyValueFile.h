#pragma once
// The system's small configuration files of shell-style assignments:
// /etc/os-release (then /usr/lib/os-release) and /etc/machine-info. They are
// parsed, never run: values may be quoted with '...' or "..." and escape
// characters with a backslash; nothing is expanded. A line that is not one
// well-formed assignment (a bad name, an open quote, words after the value)
// is skipped, as are blank lines and comments ("#").

#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace platform::kernel {

class KeyValueFile {
 public:
  static KeyValueFile parse(std::string_view text);

  // The value of a key, absent when the file does not assign it. An empty
  // assignment ("VARIANT=") gives an empty text.
  std::optional<std::string> value(std::string_view key) const;
  // The value, or absent when it is missing or empty.
  std::optional<std::string> nonEmpty(std::string_view key) const;
  const std::map<std::string, std::string, std::less<>>& values() const { return values_; }

 private:
  std::map<std::string, std::string, std::less<>> values_;
};

class SystemConfigReader {
 public:
  explicit SystemConfigReader(std::string root = "/");

  // /etc/os-release, or /usr/lib/os-release when the first cannot be read.
  std::optional<KeyValueFile> osRelease() const;
  // /etc/machine-info (the pretty host name, chassis, location, ...).
  std::optional<KeyValueFile> machineInfo() const;

 private:
  std::string root_;
};

}  // namespace platform::kernel
