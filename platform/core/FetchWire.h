#pragma once
// The messages between UrlSession and the fetch program (fetch/): one
// request on the program's standard input, one answer on its standard
// output. Both sides compile this file, and the program links nothing else of
// platform, so it stays plain C++ with no library behind it.
//
// A message starts with four magic bytes; then come its fields in a fixed
// order. A text is a 32-bit length and its bytes, a number is 64 bits, a
// flag one byte (0 or 1), a list a 32-bit count and its entries; every
// integer is little-endian. A decoder accepts exactly one whole message:
// anything short, long, or out of range gives no message at all. A request
// that requestFault() finds fault with is refused by its decoder too, so
// the fetch program never sends it.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace platform::fetchwire {

using Fields = std::vector<std::pair<std::string, std::string>>;

struct Request {
  std::string url;
  std::string method;
  Fields headers;
  std::optional<std::string> body;
  std::uint64_t timeoutMilliseconds = 60000;
  std::uint64_t maximumBodyBytes = 0;
  bool ephemeral = true;
  // The shared session's cookie jar, one cookie per line in the Netscape
  // cookie-file form; empty for an ephemeral session.
  std::vector<std::string> cookies;
};

struct Answer {
  // An HTTP answer (whatever its status) when true, an error otherwise.
  bool answered = false;
  std::uint64_t statusCode = 0;
  std::string url;  // after redirects
  Fields headers;
  std::string body;
  std::int64_t errorCode = 0;  // a platform::UrlErrorCode
  std::string errorMessage;
  // The jar after the transfer, in the form the request gave it.
  std::vector<std::string> cookies;
};

// What one request may carry: far above any request of the program's own.
inline constexpr std::size_t kMaximumRequestHeaderFields = 200;
inline constexpr std::size_t kMaximumRequestHeaderBytes = 256 * 1024;  // names and values together

// Why the request must not be sent, absent when it may: an empty method or
// header name, a line break (CR or LF) or a NUL in the address, the method
// or a header field (it would end the field on the wire and let the text
// after it pass for fields or a request of its own), a colon in a header
// name, more than kMaximumRequestHeaderFields header fields or more than
// kMaximumRequestHeaderBytes of them.
std::optional<std::string> requestFault(const Request& request);

std::string encode(const Request& request);
std::string encode(const Answer& answer);
std::optional<Request> decodeRequest(std::string_view bytes);
std::optional<Answer> decodeAnswer(std::string_view bytes);

}  // namespace platform::fetchwire
