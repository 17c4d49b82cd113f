#pragma once
// Desktop entry files (the freedesktop.org Desktop Entry format): groups of
// "Key=Value" lines, as used by application launchers (.desktop files in
// the applications folders) and by autostart entries.
//
// - String values are unescaped (\s \n \t \r \\) when read and escaped when
//   written; localized keys ("Name[de]") are kept as plain keys.
// - The Exec key is an argument vector: arguments separated by blanks,
//   double-quoted where they hold a reserved character (a blank, a quote,
//   a backslash, "$", ...), with \" \` \$ \\ inside quotes; "%%" is a
//   literal "%" and the field codes (%f, %U, ...) are left out when the line
//   is turned into arguments. Nothing here ever goes through a shell.

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

class DesktopEntry {
 public:
  static constexpr const char* mainGroup = "Desktop Entry";
  // Larger files are not read: a desktop entry is a few hundred bytes.
  static constexpr std::uintmax_t maximumFileBytes = 64 * 1024;

  DesktopEntry() = default;

  // Absent for text that is not UTF-8, has a line outside any group, a line
  // that is neither a group, a comment nor "Key=Value", or no main group.
  static std::optional<DesktopEntry> parse(std::string_view text);
  // Reads and parses a file (platform::readSmallFile: links followed, a pipe
  // or device at the path never waited for); absent when it is not a regular
  // file, cannot be read, is larger than maximumFileBytes or does not parse.
  static std::optional<DesktopEntry> load(const std::filesystem::path& file);

  // The unescaped value of a key of the main group (or of another group).
  std::optional<std::string> value(const std::string& key, const std::string& group = mainGroup) const;
  // The value for a locale ("de_DE.UTF-8@euro"): Key[de_DE@euro], Key[de_DE],
  // Key[de@euro], Key[de], then Key, the first that is there.
  std::optional<std::string> localizedValue(const std::string& key, const std::string& locale) const;
  // "true" or "false"; anything else is absent.
  std::optional<bool> boolean(const std::string& key, const std::string& group = mainGroup) const;
  // Sets a key of the main group (made when missing); the value is escaped
  // when written. False, and nothing set, for a value escapeDesktopString
  // refuses or a key that is not letters, digits and "-".
  bool set(const std::string& key, const std::string& value);

  // The Exec key as arguments, without field codes; absent when the key is
  // missing, malformed (an open quote, a stray quote) or holds no program.
  std::optional<std::vector<std::string>> execArguments() const;

  // The file's text: every group with its keys, in their order.
  std::string text() const;

 private:
  struct Group {
    std::vector<std::pair<std::string, std::string>> entries;  // raw (escaped) values
  };
  const Group* group(const std::string& name) const;

  std::vector<std::pair<std::string, Group>> groups_;
};

// The bracketed keys a locale name tries, most specific first (the encoding
// is left out): "de_DE.UTF-8@euro" gives de_DE@euro, de_DE, de@euro, de.
std::vector<std::string> localeKeys(const std::string& locale);
// The locale of messages: the first of LC_ALL, LC_MESSAGES and LANG that is
// set and not empty ("C" when none is).
std::string messagesLocale();

// A string value as written into a desktop entry: "\" becomes "\\" and a
// line break, tab or carriage return its escape; absent for text with any
// other control character or that is not UTF-8.
std::optional<std::string> escapeDesktopString(std::string_view text);
std::string unescapeDesktopString(std::string_view text);

// The Exec value (before string escaping) that runs these arguments;
// absent when there are none, or one is not UTF-8 or holds a control
// character. Arguments with reserved characters are quoted, "%" is doubled.
std::optional<std::string> execLine(const std::vector<std::string>& arguments);
// Splits an Exec value (after string unescaping) into arguments, leaving out
// field codes; absent when it is malformed.
std::optional<std::vector<std::string>> splitExecLine(std::string_view exec);

}  // namespace platform
