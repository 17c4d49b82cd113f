/*
 * Converts between CodingNode trees and JSON text. Writing walks the tree recursively and appends
 * compact text, without spaces or line breaks, to one string. Reading runs nlohmann's event
 * parser, whose callbacks in TreeBuilder attach each value to the innermost open container on a
 * stack. A callback that returns false stops the parser, and parseJSON turns the recorded message
 * into a DecodingError.
 */
#include "Baselith/Foundation/JSONCoding.h"

#include <cmath>
#include <ctime>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "Baselith/Foundation/DataHelpers.h"

namespace Baselith {

namespace {

void writeString(std::string& out, std::string_view text) {
  out += '"';
  for (char ch : text) {
    // Unsigned, because a plain char may be negative for UTF-8 bytes from 0x80 up and would then
    // pass the test for control characters below.
    const auto c = static_cast<unsigned char>(ch);
    switch (c) {
      case '"':
        out += "\\\"";
        break;
      case '\\':
        out += "\\\\";
        break;
      case '\b':
        out += "\\b";
        break;
      case '\f':
        out += "\\f";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\r':
        out += "\\r";
        break;
      case '\t':
        out += "\\t";
        break;
      default:
        if (c < 0x20) {
          out += fmt::format("\\u{:04x}", c);
        } else {
          out += ch;
        }
    }
  }
  out += '"';
}

// A float keeps a fraction or exponent ("1.0", "-0.0", "1e+30") so that it
// reads back as a float, not as an integer.
void writeFloat(std::string& out, const std::string& text) {
  out += text;
  if (text.find_first_of(".e") == std::string::npos) out += ".0";
}

std::string isoDate(CodingNode::Date date) {
  using namespace std::chrono;
  // Rounds towards the past, so the remainder is never negative, even before 1970: half a second
  // before the epoch gives second -1 and 500000000 nanoseconds, written "1969-12-31T23:59:59.5Z".
  const auto seconds = floor<std::chrono::seconds>(date);
  const auto nanos = duration_cast<nanoseconds>(date - seconds).count();
  const std::time_t t = seconds.time_since_epoch().count();
  std::tm tm{};
  gmtime_r(&t, &tm);
  std::string text = fmt::format("{:04}-{:02}-{:02}T{:02}:{:02}:{:02}", tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday,
                                 tm.tm_hour, tm.tm_min, tm.tm_sec);
  if (nanos != 0) {
    // Nine digits keep the leading zeros: 5 ms is 5000000 ns, padded to "005000000" and trimmed to
    // "005". Since nanos is not 0, a digit other than zero is always found.
    std::string fraction = fmt::format("{:09}", nanos);
    fraction.erase(fraction.find_last_not_of('0') + 1);
    text += '.' + fraction;
  }
  return text + 'Z';
}

std::string base64(const CodingNode::Bytes& bytes) {
  std::string text = base64URLString(bytes);
  // Maps the URL alphabet back to the standard one; the loop below then pads to a multiple of
  // four, so two characters gain "==".
  for (char& c : text) c = c == '-' ? '+' : c == '_' ? '/' : c;
  while (text.size() % 4 != 0) text += '=';
  return text;
}

void write(std::string& out, const CodingNode& node) {
  struct Visitor {
    std::string& out;
    void operator()(const Null&) const { out += "null"; }
    void operator()(bool b) const { out += b ? "true" : "false"; }
    void operator()(std::int64_t i) const { fmt::format_to(std::back_inserter(out), "{}", i); }
    void operator()(std::uint64_t u) const { fmt::format_to(std::back_inserter(out), "{}", u); }
    // Formatted as a float, which gives the shortest digits that restore it: 0.1f is written
    // "0.1", while widening it to double first would give 0.10000000149011612.
    void operator()(float f) const { writeFloat(out, fmt::format("{}", f)); }
    void operator()(double d) const { writeFloat(out, fmt::format("{}", d)); }
    void operator()(const std::string& s) const { writeString(out, s); }
    void operator()(const CodingNode::Date& d) const { writeString(out, isoDate(d)); }
    void operator()(const CodingNode::Bytes& b) const { writeString(out, base64(b)); }
    void operator()(const CodingNode::Array& array) const {
      out += '[';
      for (std::size_t i = 0; i < array.size(); ++i) {
        if (i > 0) out += ',';
        write(out, array[i]);
      }
      out += ']';
    }
    void operator()(const CodingNode::Object& object) const {
      out += '{';
      bool first = true;
      for (const auto& [key, value] : object) {
        if (!first) out += ',';
        first = false;
        writeString(out, key);
        out += ':';
        write(out, value);
      }
      out += '}';
    }
  };
  std::visit(Visitor{out}, node.value);
}

// Builds the document from the parser's events, refusing deep nesting.
class TreeBuilder : public nlohmann::json_sax<nlohmann::json> {
 public:
  CodingNode root;
  std::string error;

  bool null() override { return add(CodingNode{Null{}}); }
  bool boolean(bool value) override { return add(CodingNode{value}); }
  bool number_integer(number_integer_t value) override { return add(CodingNode{std::int64_t{value}}); }
  bool number_unsigned(number_unsigned_t value) override {
    // The parser reports integers without a minus sign as unsigned. Those that fit become int64,
    // so 5 and -5 have the same type in the tree; only 9223372036854775808 and above stay uint64.
    if (value <= std::uint64_t{INT64_MAX}) return add(CodingNode{static_cast<std::int64_t>(value)});
    return add(CodingNode{std::uint64_t{value}});
  }
  // Integers too large for 64 bits also arrive here, as the nearest double.
  bool number_float(number_float_t value, const string_t& text) override {
    if (!std::isfinite(value)) return fail(fmt::format("The number {} is out of range.", text));
    return add(CodingNode{double{value}});
  }
  bool string(string_t& value) override { return add(CodingNode{std::move(value)}); }
  bool binary(binary_t&) override { return fail("Binary values are not JSON."); }
  bool start_object(std::size_t) override { return open(CodingNode{CodingNode::Object{}}); }
  bool key(string_t& value) override {
    // Kept until the member's value arrives in place(). A nested object may overwrite it, because
    // the outer member's slot has been chosen by then.
    key_ = std::move(value);
    return true;
  }
  bool end_object() override { return close(); }
  bool start_array(std::size_t) override { return open(CodingNode{CodingNode::Array{}}); }
  bool end_array() override { return close(); }
  bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception& e) override {
    // The library's message names the line, column and offending token;
    // only its "[json.exception...]" prefix is dropped.
    std::string what = e.what();
    if (auto end = what.find("] "); end != std::string::npos) what.erase(0, end + 2);
    return fail(std::move(what));
  }

 private:
  bool fail(std::string message) {
    // The first message wins, so a later report cannot hide the original cause.
    if (error.empty()) error = std::move(message);
    return false;
  }
  // Adds a finished value to the innermost open container (or as the root)
  // and returns where it now lives.
  CodingNode* place(CodingNode node) {
    // No open container means this is the document's outermost value.
    if (stack_.empty()) {
      root = std::move(node);
      return &root;
    }
    CodingNode& parent = *stack_.back();
    if (auto* array = std::get_if<CodingNode::Array>(&parent.value)) {
      array->push_back(std::move(node));
      return &array->back();
    }
    // open() is the only place that pushes and it receives just arrays and objects, so what is not
    // an array here is an object.
    auto& object = std::get<CodingNode::Object>(parent.value);
    // A repeated key keeps its last value.
    auto& slot = object[key_];
    slot = std::move(node);
    return &slot;
  }
  bool add(CodingNode node) {
    place(std::move(node));
    return true;
  }
  bool open(CodingNode node) {
    // Checked before the container is added: maxCodingDepth containers may be open at once and the
    // next one is refused. This also bounds the recursion when a parsed tree is written again.
    if (static_cast<int>(stack_.size()) >= maxCodingDepth) {
      return fail(fmt::format("The document is nested deeper than {} levels.", maxCodingDepth));
    }
    // Stores the address of the node inside the tree, not of the argument, so later children land
    // in the document itself.
    stack_.push_back(place(std::move(node)));
    return true;
  }
  bool close() {
    // The parser reports an end only for a container whose start was accepted, so the stack is not
    // empty here.
    stack_.pop_back();
    return true;
  }

  // The open containers, outermost first. An open container's address stays
  // valid: its own parent grows only after it has been closed.
  std::vector<CodingNode*> stack_;
  std::string key_;
};

}  // namespace

std::string writeJSON(const CodingNode& node) {
  std::string out;
  write(out, node);
  return out;
}

CodingNode parseJSON(std::string_view text) {
  // The parser takes a NUL byte for the end of the input; JSON text never
  // holds one (not even inside a string, where it must be escaped).
  if (auto nul = text.find('\0'); nul != std::string_view::npos) {
    throw DecodingError::dataCorrupted({},
                                       fmt::format("The given data was not valid JSON: a NUL byte at byte {}", nul));
  }
  TreeBuilder builder;
  // In strict mode anything but white space after the first complete value is an error. Empty
  // input is one as well.
  const bool ok = nlohmann::json::sax_parse(text.begin(), text.end(), &builder, nlohmann::json::input_format_t::json,
                                            /*strict=*/true, /*ignore_comments=*/false);
  if (!ok) {
    throw DecodingError::dataCorrupted({}, "The given data was not valid JSON: " +
                                               (builder.error.empty() ? std::string("unknown error") : builder.error));
  }
  // The move is spelled out because a member of a local object would otherwise be copied, here the
  // whole tree.
  return std::move(builder.root);
}

}  // namespace Baselith
