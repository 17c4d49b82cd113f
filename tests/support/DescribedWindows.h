/*
 * Turns the text back into records that a test can search. parseDescription matches each line's
 * head, then collects the facts after it, passing their values through unescapedFact; findLine
 * picks the first record that a predicate accepts. Records keep the order of the text, with
 * nesting kept as depth.
 */
#pragma once
// What a program's windows say and where, read back from the text its
// --describe-windows FILE option writes (platform/ui/WindowDescription.h):
// one Described per line. Header-only, Qt Core only.

#include <QPoint>
#include <QRect>
#include <functional>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

namespace testing_support {

// One line of the description.
struct Described {
  int depth = 0;
  std::string kind;
  QRect rect;
  std::map<std::string, std::string> facts;

  // An absent fact and an empty one both give "".
  std::string fact(const std::string& name) const {
    auto found = facts.find(name);
    return found == facts.end() ? std::string() : found->second;
  }
  QPoint centre() const { return rect.center(); }
};

inline std::string unescapedFact(const std::string& text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    // A backslash that ends the text stays as it is.
    if (text[i] != '\\' || i + 1 == text.size()) {
      out += text[i];
      continue;
    }
    char next = text[++i];
    if (next == 'n') {
      out += '\n';
    } else if (next == 't') {
      out += '\t';
    } else if (next == 'x' && i + 2 < text.size()) {
      // Two hex digits make one byte: \x41 gives "A".
      out += static_cast<char>(std::stoi(text.substr(i + 1, 2), nullptr, 16));
      i += 2;
    } else {
      out += next;
    }
  }
  return out;
}

inline std::vector<Described> parseDescription(const std::string& text) {
  static const std::regex head(R"(^( *)(\S+) \[(-?\d+),(-?\d+),(\d+),(\d+)\])");
  // A backslash is matched together with the character after it, so \" does not end the value.
  static const std::regex fact(R"re( ([a-z-]+)="((?:[^"\\]|\\.)*)")re");
  std::vector<Described> lines;
  std::istringstream in(text);
  std::string raw;
  while (std::getline(in, raw)) {
    std::smatch m;
    if (!std::regex_search(raw, m, head)) continue;
    Described d;
    // Two spaces a level: four give depth 2.
    d.depth = static_cast<int>(m[1].length()) / 2;
    d.kind = m[2];
    d.rect = QRect(std::stoi(m[3]), std::stoi(m[4]), std::stoi(m[5]), std::stoi(m[6]));
    // A named copy, because the iterator points into the string it searches.
    std::string rest = m.suffix();
    for (std::sregex_iterator it(rest.begin(), rest.end(), fact), end; it != end; ++it) {
      d.facts[(*it)[1]] = unescapedFact((*it)[2]);
    }
    lines.push_back(std::move(d));
  }
  return lines;
}

// The pointer leads into `lines`, so it must not outlive that vector; null when nothing matches.
inline const Described* findLine(const std::vector<Described>& lines,
                                 const std::function<bool(const Described&)>& test) {
  for (const auto& line : lines) {
    if (test(line)) return &line;
  }
  return nullptr;
}

}  // namespace testing_support
