/*
 * Turns requests and answers into flat byte messages and back, and checks requests for text that
 * could break a header line. Writer appends fields and Reader consumes them from the front, so
 * each decoder must read in exactly the order its encoder writes. Reader remembers the first fault
 * and hands out zeros and empty values from then on, which lets the decoders run straight through
 * and test done() once. Changing a field means changing encode and decode together.
 */
#include "platform/core/FetchWire.h"

namespace platform::fetchwire {

namespace {

constexpr std::string_view kRequestMagic = "OFQ1";
constexpr std::string_view kAnswerMagic = "OFA1";

class Writer {
 public:
  explicit Writer(std::string_view magic) : out_(magic) {}
  // Emits the lowest byte first: 0x0102 in 4 bytes becomes 02 01 00 00.
  void number(std::uint64_t value, int bytes = 8) {
    for (int i = 0; i < bytes; ++i) out_ += static_cast<char>((value >> (8 * i)) & 0xff);
  }
  void flag(bool value) { out_ += value ? '\1' : '\0'; }
  void text(std::string_view value) {
    number(value.size(), 4);
    out_.append(value);
  }
  void fields(const Fields& values) {
    number(values.size(), 4);
    for (const auto& [name, value] : values) {
      text(name);
      text(value);
    }
  }
  void texts(const std::vector<std::string>& values) {
    number(values.size(), 4);
    for (const auto& value : values) text(value);
  }
  std::string take() { return std::move(out_); }

 private:
  std::string out_;
};

// Reads fields in order; after the first fault every read fails and ok()
// stays false, so a decoder checks once at the end.
class Reader {
 public:
  Reader(std::string_view bytes, std::string_view magic) : in_(bytes) {
    // substr shortens itself to the input, so a message of fewer than four bytes compares unequal
    // instead of throwing.
    ok_ = in_.substr(0, magic.size()) == magic;
    if (ok_) in_.remove_prefix(magic.size());
  }
  bool ok() const { return ok_; }
  // Nothing may follow the last field.
  bool done() const { return ok_ && in_.empty(); }

  std::uint64_t number(int bytes = 8) {
    if (!ok_ || in_.size() < static_cast<std::size_t>(bytes)) return fail();
    std::uint64_t value = 0;
    // The cast to unsigned char keeps bytes of 0x80 and above from being sign-extended into the
    // higher bits.
    for (int i = 0; i < bytes; ++i) value |= std::uint64_t{static_cast<unsigned char>(in_[i])} << (8 * i);
    in_.remove_prefix(bytes);
    return value;
  }
  bool flag() {
    auto value = number(1);
    // Any byte but 0 or 1 is a fault, so a flag has just one encoding for each value.
    if (value > 1) fail();
    return value == 1;
  }
  std::string text() {
    auto size = number(4);
    // The length is checked against the bytes left before anything is copied.
    if (!ok_ || size > in_.size()) return fail(), std::string();
    std::string value(in_.substr(0, size));
    in_.remove_prefix(size);
    return value;
  }
  // A list count no larger than the bytes left could hold (each entry takes
  // at least `smallest` bytes), so that a forged count allocates nothing.
  std::size_t count(std::size_t smallest) {
    auto n = number(4);
    // Dividing the bytes left avoids the overflow that multiplying the count could bring. With 20
    // bytes left and entries of at least 8, a count of 2 passes and 3 fails.
    if (!ok_ || n > in_.size() / smallest) return fail();
    return n;
  }
  // At most `maximum` entries: a list beyond it fails.
  Fields fields(std::size_t maximum = SIZE_MAX) {
    // An entry takes at least 8 bytes: two 4-byte lengths with empty texts.
    std::size_t n = count(8);
    // fail() returns 0, so a list over the maximum is refused before its entries are allocated.
    if (n > maximum) n = fail();
    Fields values(n);
    for (auto& [name, value] : values) {
      name = text();
      value = text();
    }
    return values;
  }
  std::vector<std::string> texts() {
    std::vector<std::string> values(count(4));
    for (auto& value : values) value = text();
    return values;
  }

 private:
  std::uint64_t fail() {
    // Emptying the input as well as clearing ok_ makes later reads stop at their first check.
    ok_ = false;
    in_ = {};
    return 0;
  }

  std::string_view in_;
  bool ok_ = false;
};

// The explicit length 3 keeps the NUL in the search set; a view built from the bare literal would
// end before it.
bool breaksALine(std::string_view text) { return text.find_first_of(std::string_view("\r\n\0", 3)) != text.npos; }

}  // namespace

std::optional<std::string> requestFault(const Request& request) {
  if (breaksALine(request.url)) return "the address holds a line break or a NUL";
  if (request.method.empty() || breaksALine(request.method)) return "the method is empty or holds a line break";
  if (request.headers.size() > kMaximumRequestHeaderFields) {
    return "more than " + std::to_string(kMaximumRequestHeaderFields) + " header fields";
  }
  std::size_t bytes = 0;
  for (const auto& [name, value] : request.headers) {
    if (name.empty() || breaksALine(name) || name.find(':') != std::string::npos || breaksALine(value)) {
      return "a header field holds a line break, or its name is empty or holds a colon";
    }
    // The total is tested after each field, so the scan stops at the first one that passes the
    // limit. Exactly the limit is allowed.
    bytes += name.size() + value.size();
    if (bytes > kMaximumRequestHeaderBytes) {
      return "header fields of more than " + std::to_string(kMaximumRequestHeaderBytes) + " bytes";
    }
  }
  return std::nullopt;
}

std::string encode(const Request& request) {
  Writer out(kRequestMagic);
  out.text(request.url);
  out.text(request.method);
  out.fields(request.headers);
  // The flag keeps an absent body apart from an empty one: absent is a single 0 byte, empty is a 1
  // followed by a zero length.
  out.flag(request.body.has_value());
  if (request.body) out.text(*request.body);
  out.number(request.timeoutMilliseconds);
  out.number(request.maximumBodyBytes);
  out.flag(request.ephemeral);
  out.texts(request.cookies);
  return out.take();
}

std::string encode(const Answer& answer) {
  Writer out(kAnswerMagic);
  out.flag(answer.answered);
  if (answer.answered) {
    out.number(answer.statusCode);
    out.text(answer.url);
    out.fields(answer.headers);
    out.text(answer.body);
  } else {
    // The signed code travels as its 64-bit two's complement pattern: -1 is sent as eight 0xff
    // bytes and the decoder's cast restores it.
    out.number(static_cast<std::uint64_t>(answer.errorCode));
    out.text(answer.errorMessage);
  }
  out.texts(answer.cookies);
  return out.take();
}

std::optional<Request> decodeRequest(std::string_view bytes) {
  Reader in(bytes, kRequestMagic);
  Request request;
  request.url = in.text();
  request.method = in.text();
  request.headers = in.fields(kMaximumRequestHeaderFields);
  if (in.flag()) request.body = in.text();
  request.timeoutMilliseconds = in.number();
  request.maximumBodyBytes = in.number();
  request.ephemeral = in.flag();
  request.cookies = in.texts();
  // done() is tested first, since after a fault the fields are only partly filled. It also refuses
  // bytes left over after the cookies.
  if (!in.done() || requestFault(request)) return std::nullopt;
  return request;
}

std::optional<Answer> decodeAnswer(std::string_view bytes) {
  Reader in(bytes, kAnswerMagic);
  Answer answer;
  answer.answered = in.flag();
  if (answer.answered) {
    answer.statusCode = in.number();
    answer.url = in.text();
    // Answers have no limit on header fields beyond what the remaining bytes can hold.
    answer.headers = in.fields();
    answer.body = in.text();
  } else {
    answer.errorCode = static_cast<std::int64_t>(in.number());
    answer.errorMessage = in.text();
  }
  answer.cookies = in.texts();
  if (!in.done()) return std::nullopt;
  return answer;
}

}  // namespace platform::fetchwire
