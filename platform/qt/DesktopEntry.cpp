/*
 * Reads, edits and writes desktop entry files, and converts an Exec value to and from a list of
 * arguments. parse splits the text into groups of key and value pairs and stores the values still
 * escaped; value, and the getters built on it, unescape on each read, and set escapes before it
 * stores, so text can write the pairs out as they are. Exec has two levels: value undoes the
 * string escapes first, then splitExecLine undoes the quoting. Comments and blank lines are not
 * stored, so text does not give them back.
 */
#include "platform/qt/DesktopEntry.h"

#include <cstdlib>
#include <iterator>
#include <system_error>

#include "platform/core/SmallFile.h"
#include "platform/core/Utf8.h"

namespace platform {

namespace {

bool hasControl(std::string_view text) {
  for (unsigned char c : text) {
    if (c < 0x20 || c == 0x7f) return true;
  }
  return false;
}

std::string_view trimmed(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return s;
}

bool isSimpleKey(std::string_view key) {
  if (key.empty()) return false;
  for (char c : key) {
    bool ok = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-';
    if (!ok) return false;
  }
  return true;
}

// A key as it may appear in a file: a simple key, optionally followed by a
// locale in brackets ("Name[de_DE@euro]").
bool isFileKey(std::string_view key) {
  auto open = key.find('[');
  if (open == std::string_view::npos) return isSimpleKey(key);
  // At least one character must stand between the brackets: in "Name[]" open is 4 and the size is
  // 6, so 6 > 5 refuses it, while "Name[d]" gives 6 > 6 and passes.
  if (key.back() != ']' || open + 2 > key.size() - 1) return false;
  std::string_view locale = key.substr(open + 1, key.size() - open - 2);
  for (char c : locale) {
    if (c == '[' || c == ']' || c == ' ' || c == '=') return false;
  }
  return isSimpleKey(key.substr(0, open));
}

// Characters that make an Exec argument need quotes.
bool isReserved(char c) {
  // "%" is not in the list, since execLine doubles it whether or not the argument is quoted.
  switch (c) {
    case ' ':
    case '\t':
    case '\n':
    case '"':
    case '\'':
    case '\\':
    case '>':
    case '<':
    case '~':
    case '|':
    case '&':
    case ';':
    case '$':
    case '*':
    case '?':
    case '#':
    case '`':
    case '(':
    case ')':
      return true;
    default:
      return false;
  }
}

}  // namespace

std::optional<std::string> escapeDesktopString(std::string_view text) {
  if (!isValidUtf8(text)) return std::nullopt;
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    switch (c) {
      case '\\':
        out += "\\\\";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\t':
        out += "\\t";
        break;
      case '\r':
        out += "\\r";
        break;
      default:
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) return std::nullopt;
        out += c;
    }
  }
  // A leading blank would be taken for the blank after "=".
  if (!out.empty() && out.front() == ' ') out.replace(0, 1, "\\s");
  return out;
}

std::string unescapeDesktopString(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    if (c != '\\' || i + 1 == text.size()) {
      out += c;
      continue;
    }
    char next = text[i + 1];
    switch (next) {
      case 's':
        out += ' ';
        break;
      case 'n':
        out += '\n';
        break;
      case 't':
        out += '\t';
        break;
      case 'r':
        out += '\r';
        break;
      case '\\':
        out += '\\';
        break;
      default:
        // Not a string escape: kept for the next level (Exec quoting).
        out += c;
        out += next;
    }
    // Steps over the character after the backslash, so two backslashes followed by "n" give one
    // backslash and "n", not a line break.
    ++i;
  }
  return out;
}

std::optional<std::string> execLine(const std::vector<std::string>& arguments) {
  // The first argument is the program. As it is not empty, line is empty below only before that
  // argument, so blanks go between arguments and not in front.
  if (arguments.empty() || arguments.front().empty()) return std::nullopt;
  std::string line;
  for (const auto& argument : arguments) {
    if (!isValidUtf8(argument) || hasControl(argument)) return std::nullopt;
    if (!line.empty()) line += ' ';
    // An empty argument needs quotes, or it would vanish when the line is split again.
    bool quote = argument.empty();
    for (char c : argument) quote = quote || isReserved(c);
    if (quote) line += '"';
    for (char c : argument) {
      // For example, a$5% is quoted because of the "$" and comes out as "a\$5%%".
      if (c == '%') {
        line += "%%";
      } else if (quote && (c == '"' || c == '`' || c == '$' || c == '\\')) {
        line += '\\';
        line += c;
      } else {
        line += c;
      }
    }
    if (quote) line += '"';
  }
  // String escaping is still to come: set adds it when this line is stored under Exec.
  return line;
}

std::optional<std::vector<std::string>> splitExecLine(std::string_view exec) {
  std::vector<std::string> arguments;
  std::string current;
  bool inArgument = false;  // something of the argument was seen (a literal or quotes)
  bool inQuotes = false;
  for (std::size_t i = 0; i < exec.size(); ++i) {
    char c = exec[i];
    if (inQuotes) {
      if (c == '\\' && i + 1 < exec.size() &&
          (exec[i + 1] == '"' || exec[i + 1] == '`' || exec[i + 1] == '$' || exec[i + 1] == '\\')) {
        current += exec[++i];
      } else if (c == '"') {
        // inArgument stays true, so an empty pair of quotes still yields an empty argument.
        inQuotes = false;
        // A closing quote must end the argument.
        if (i + 1 < exec.size() && exec[i + 1] != ' ' && exec[i + 1] != '\t') return std::nullopt;
      } else if (c == '%' && i + 1 < exec.size() && exec[i + 1] == '%') {
        current += '%';
        ++i;
      } else {
        // Inside quotes a single "%" is plain text, so a quoted %f stays in the argument, and so
        // does a backslash before any character not listed above.
        current += c;
      }
      continue;
    }
    if (c == ' ' || c == '\t') {
      if (inArgument) arguments.push_back(std::move(current));
      // A moved-from string has no known content, so it is cleared before the next argument is
      // gathered.
      current.clear();
      inArgument = false;
    } else if (c == '"') {
      // Quotes must enclose a whole argument.
      if (inArgument) return std::nullopt;
      inQuotes = true;
      inArgument = true;
    } else if (c == '%') {
      if (i + 1 == exec.size()) return std::nullopt;
      // Takes the code letter along with the "%". For a field code inArgument is left as it was,
      // so "app %U" splits into just "app", without an empty second argument.
      char code = exec[++i];
      if (code == '%') {
        current += '%';
        inArgument = true;
      }
      // Any other field code expands to nothing here: no files or addresses
      // are passed, and the icon, name and location codes are not needed.
    } else {
      current += c;
      inArgument = true;
    }
  }
  if (inQuotes) return std::nullopt;
  if (inArgument) arguments.push_back(std::move(current));
  if (arguments.empty() || arguments.front().empty()) return std::nullopt;
  return arguments;
}

std::optional<DesktopEntry> DesktopEntry::parse(std::string_view text) {
  if (!isValidUtf8(text)) return std::nullopt;
  DesktopEntry entry;
  Group* current = nullptr;
  std::size_t start = 0;
  // start may equal the size, as for empty text or after a final line break; the empty line found
  // there leaves the loop through the break below.
  while (start <= text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    std::string_view line = text.substr(start, end - start);
    start = end + 1;
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    std::string_view content = trimmed(line);
    // Comments are skipped before the control character check, so such a character in a comment
    // does not refuse the file.
    if (content.empty() || content.front() == '#') {
      if (end == text.size()) break;
      continue;
    }
    for (unsigned char c : line) {
      if ((c < 0x20 && c != '\t') || c == 0x7f) return std::nullopt;
    }
    if (content.front() == '[') {
      if (content.back() != ']' || content.size() < 3) return std::nullopt;
      std::string name(content.substr(1, content.size() - 2));
      if (name.find_first_of("[]") != std::string::npos || hasControl(name)) return std::nullopt;
      entry.groups_.emplace_back(std::move(name), Group{});
      // Points into groups_, whose elements may move when it grows, so the pointer must be set
      // anew after every group that is added.
      current = &entry.groups_.back().second;
    } else {
      // The first "=" splits the line, so a value may hold more of them. Leading blanks of the
      // value are removed, trailing ones kept.
      auto eq = line.find('=');
      if (!current || eq == std::string_view::npos) return std::nullopt;
      std::string_view key = trimmed(line.substr(0, eq));
      if (!isFileKey(key)) return std::nullopt;
      std::string_view value = line.substr(eq + 1);
      while (!value.empty() && (value.front() == ' ' || value.front() == '\t')) value.remove_prefix(1);
      current->entries.emplace_back(std::string(key), std::string(value));
    }
    if (end == text.size()) break;
  }
  if (!entry.group(mainGroup)) return std::nullopt;
  return entry;
}

std::optional<DesktopEntry> DesktopEntry::load(const std::filesystem::path& file) {
  auto text = readSmallFile(file, maximumFileBytes);
  if (!text) return std::nullopt;
  return parse(*text);
}

// parse keeps repeated groups and keys as they come. The first group of a name is the one found
// here, value takes the first matching key, and set changes the same ones, so a value that was set
// is the one read back.
const DesktopEntry::Group* DesktopEntry::group(const std::string& name) const {
  for (const auto& [groupName, g] : groups_) {
    if (groupName == name) return &g;
  }
  return nullptr;
}

std::optional<std::string> DesktopEntry::value(const std::string& key, const std::string& groupName) const {
  const Group* g = group(groupName);
  if (!g) return std::nullopt;
  for (const auto& [k, v] : g->entries) {
    if (k == key) return unescapeDesktopString(v);
  }
  return std::nullopt;
}

std::optional<std::string> DesktopEntry::localizedValue(const std::string& key, const std::string& locale) const {
  for (const auto& suffix : localeKeys(locale)) {
    if (auto v = value(key + "[" + suffix + "]")) return v;
  }
  return value(key);
}

std::vector<std::string> localeKeys(const std::string& locale) {
  // "de_DE.UTF-8@euro" first loses the modifier "euro", then the encoding, and the remaining
  // "de_DE" splits into "de" and "DE". Parts that are not there stay empty and leave out the keys
  // that need them: "de" gives only "de".
  std::string_view rest = locale;
  std::string_view modifier;
  if (auto at = rest.find('@'); at != std::string_view::npos) {
    modifier = rest.substr(at + 1);
    rest = rest.substr(0, at);
  }
  rest = rest.substr(0, rest.find('.'));
  std::string_view language = rest.substr(0, rest.find('_'));
  std::string_view country =
      rest.find('_') == std::string_view::npos ? std::string_view() : rest.substr(rest.find('_') + 1);
  std::vector<std::string> keys;
  // These names stand for no language, so there is no bracketed key to try and localizedValue goes
  // straight to the plain key.
  if (language.empty() || language == "C" || language == "POSIX") return keys;
  auto add = [&](std::string_view withCountry, std::string_view withModifier) {
    std::string key(language);
    if (!withCountry.empty()) key += "_" + std::string(withCountry);
    if (!withModifier.empty()) key += "@" + std::string(withModifier);
    keys.push_back(std::move(key));
  };
  if (!country.empty() && !modifier.empty()) add(country, modifier);
  if (!country.empty()) add(country, {});
  if (!modifier.empty()) add({}, modifier);
  add({}, {});
  return keys;
}

std::string messagesLocale() {
  for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
    const char* value = std::getenv(name);
    if (value && *value) return value;
  }
  return "C";
}

std::optional<bool> DesktopEntry::boolean(const std::string& key, const std::string& groupName) const {
  auto v = value(key, groupName);
  // An absent value equals neither text, so a missing key ends as absent too, just like "True" or
  // "1".
  if (v == "true") return true;
  if (v == "false") return false;
  return std::nullopt;
}

bool DesktopEntry::set(const std::string& key, const std::string& raw) {
  if (!isSimpleKey(key)) return false;
  // Escaped before any group is touched, so a refused value leaves the entry as it was.
  auto escaped = escapeDesktopString(raw);
  if (!escaped) return false;
  Group* g = nullptr;
  for (auto& [name, candidate] : groups_) {
    if (name == mainGroup) {
      g = &candidate;
      break;
    }
  }
  if (!g) {
    groups_.emplace(groups_.begin(), mainGroup, Group{});
    g = &groups_.front().second;
  }
  for (auto& [k, v] : g->entries) {
    if (k == key) {
      v = *escaped;
      return true;
    }
  }
  g->entries.emplace_back(key, *escaped);
  return true;
}

std::optional<std::vector<std::string>> DesktopEntry::execArguments() const {
  auto exec = value("Exec");
  if (!exec) return std::nullopt;
  // In the file a quoted argument may read "\\$x"; value turns it into "\$x", and splitExecLine
  // then gives $x.
  return splitExecLine(*exec);
}

std::string DesktopEntry::text() const {
  std::string out;
  for (const auto& [name, g] : groups_) {
    if (!out.empty()) out += '\n';
    out += '[' + name + "]\n";
    // The values are still in their escaped form; escaping them here would double each backslash.
    for (const auto& [k, v] : g.entries) out += k + '=' + v + '\n';
  }
  return out;
}

}  // namespace platform
