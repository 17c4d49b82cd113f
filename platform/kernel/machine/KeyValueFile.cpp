/*
 * Turns the text of shell-style assignment files into a map from key to value. SystemConfigReader
 * reads a file below its root and hands the text to KeyValueFile::parse(), which goes line by
 * line, checks the key and leaves the value to parseValue(). A line that fails is dropped alone,
 * so the rest of the file still counts.
 */
#include "platform/kernel/machine/KeyValueFile.h"

#include "platform/kernel/FileReader.h"
#include "platform/kernel/TextFields.h"

namespace platform::kernel {

namespace {

constexpr size_t kMaxFileBytes = 64 * 1024;

bool isNameStart(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_'; }
bool isNameChar(char c) { return isNameStart(c) || (c >= '0' && c <= '9'); }
bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\r'; }

// The value of one assignment as the shell would read it, without expansion;
// absent when it is not one well-formed word.
std::optional<std::string> parseValue(std::string_view text) {
  // Quoted and plain pieces that touch form one word, as in a shell: a"b c"'d' gives ab cd. The
  // loop ends at the first blank outside quotes.
  std::string out;
  size_t i = 0;
  while (i < text.size() && !isBlank(text[i])) {
    char c = text[i];
    if (c == '\'') {
      size_t end = text.find('\'', i + 1);
      if (end == std::string_view::npos) return std::nullopt;
      out.append(text.substr(i + 1, end - i - 1));
      i = end + 1;
    } else if (c == '"') {
      ++i;
      for (;;) {
        if (i >= text.size()) return std::nullopt;
        char d = text[i];
        if (d == '"') break;
        // Between double quotes a backslash escapes only these four characters; before another
        // one, such as n, it stays in the value.
        if (d == '\\' && i + 1 < text.size() &&
            std::string_view("$`\"\\").find(text[i + 1]) != std::string_view::npos) {
          out += text[i + 1];
          i += 2;
          continue;
        }
        out += d;
        ++i;
      }
      ++i;
    } else if (c == '\\') {
      if (i + 1 >= text.size()) return std::nullopt;
      out += text[i + 1];
      i += 2;
    } else if (std::string_view("$`;&|<>()").find(c) != std::string_view::npos) {
      return std::nullopt;  // would mean more than an assignment to a shell
    } else {
      out += c;
      ++i;
    }
  }
  while (i < text.size() && isBlank(text[i])) ++i;
  // Only a comment may follow the word, and # starts one only after a blank: a#b is kept whole, a
  // #b gives a, and a b is rejected.
  if (i < text.size() && text[i] != '#') return std::nullopt;
  return out;
}

}  // namespace

KeyValueFile KeyValueFile::parse(std::string_view text) {
  KeyValueFile file;
  forEachLine(text, [&](std::string_view line) {
    while (!line.empty() && isBlank(line.front())) line.remove_prefix(1);
    if (line.empty() || line.front() == '#') return;
    size_t equals = line.find('=');
    if (equals == std::string_view::npos || equals == 0 || !isNameStart(line[0])) return;
    std::string_view key = line.substr(0, equals);
    // Blanks are not name characters, so KEY =x and export KEY=x are skipped.
    for (char c : key)
      if (!isNameChar(c)) return;
    // The last well-formed assignment of a key wins; a malformed one leaves the earlier value in
    // place.
    if (auto value = parseValue(line.substr(equals + 1))) file.values_[std::string(key)] = std::move(*value);
  });
  return file;
}

std::optional<std::string> KeyValueFile::value(std::string_view key) const {
  auto it = values_.find(key);
  if (it == values_.end()) return std::nullopt;
  return it->second;
}

std::optional<std::string> KeyValueFile::nonEmpty(std::string_view key) const {
  auto found = value(key);
  if (!found || found->empty()) return std::nullopt;
  return found;
}

SystemConfigReader::SystemConfigReader(std::string root) : root_(std::move(root)) {}

std::optional<KeyValueFile> SystemConfigReader::osRelease() const {
  FileReader files(root_);
  auto text = files.read("etc/os-release", kMaxFileBytes);
  // Tried only when the first read gives nothing; a first file that reads but holds no assignment
  // still decides the answer.
  if (!text) text = files.read("usr/lib/os-release", kMaxFileBytes);
  if (!text) return std::nullopt;
  return KeyValueFile::parse(*text);
}

std::optional<KeyValueFile> SystemConfigReader::machineInfo() const {
  auto text = FileReader(root_).read("etc/machine-info", kMaxFileBytes);
  if (!text) return std::nullopt;
  return KeyValueFile::parse(*text);
}

}  // namespace platform::kernel
