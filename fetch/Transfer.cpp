/*
 * Turns one decoded Request into a libcurl transfer and its outcome into an Answer. transfer()
 * checks the request and sets up an easy handle; while curl runs, onHeader and onBody fill one
 * Received on transfer()'s stack. Afterwards that struct is moved into the answer, or failure()
 * maps the curl code to a UrlErrorCode. Curl holds bare pointers to the Received, the error
 * buffer, the request's body and the header list, so they must stay in place until
 * curl_easy_perform returns.
 */
#include "fetch/Transfer.h"

#include <curl/curl.h>

#include <algorithm>
#include <cctype>
#include <memory>

#include "platform/core/UrlSession.h"

namespace fetch {

namespace {

using platform::UrlErrorCode;
using platform::fetchwire::Answer;
using platform::fetchwire::Request;

// What the answer carries besides the body stays small: the program's
// answer is read by Ostravo with a cap of the body's plus some room.
constexpr std::size_t kMaximumHeaderFields = 200;
constexpr std::size_t kMaximumHeaderBytes = 256 * 1024;
constexpr std::size_t kMaximumCookieBytes = 256 * 1024;

// Cuts blanks and line ends from both ends and keeps those inside: "  a b \r\n" has b = 2 and e =
// 4, which gives the three characters "a b".
std::string trimmed(std::string_view s) {
  size_t b = s.find_first_not_of(" \t\r\n");
  if (b == std::string_view::npos) return "";
  size_t e = s.find_last_not_of(" \t\r\n");
  return std::string(s.substr(b, e - b + 1));
}

bool startsWithoutCase(std::string_view text, std::string_view prefix) {
  // The size test must come first, because std::equal reads prefix.size() characters of text
  // unchecked. The casts matter too: std::tolower is undefined for negative char values.
  return text.size() >= prefix.size() && std::equal(prefix.begin(), prefix.end(), text.begin(), [](char a, char b) {
           return std::tolower(static_cast<unsigned char>(a)) == std::tolower(static_cast<unsigned char>(b));
         });
}

bool sameName(std::string_view a, std::string_view b) { return a.size() == b.size() && startsWithoutCase(a, b); }

Answer failure(CURLcode code, bool bodyTooLarge, const char* detail) {
  Answer answer;
  // Curl may leave its error buffer unwritten, so an empty detail counts as none and the general
  // text for the code is used.
  answer.errorMessage = detail && *detail ? detail : curl_easy_strerror(code);
  auto set = [&](UrlErrorCode value) {
    answer.errorCode = static_cast<std::int64_t>(value);
    return answer;
  };
  // Tested before the switch because onBody stops an oversized body with a short return, which
  // curl reports as a write error; by its code alone that would end up as unknown.
  if (bodyTooLarge || code == CURLE_FILESIZE_EXCEEDED) return set(UrlErrorCode::dataLengthExceedsMaximum);
  switch (code) {
    case CURLE_OPERATION_TIMEDOUT:
      return set(UrlErrorCode::timedOut);
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_RESOLVE_PROXY:
      return set(UrlErrorCode::cannotFindHost);
    case CURLE_COULDNT_CONNECT:
      return set(UrlErrorCode::cannotConnectToHost);
    case CURLE_TOO_MANY_REDIRECTS:
      return set(UrlErrorCode::httpTooManyRedirects);
    case CURLE_UNSUPPORTED_PROTOCOL:
    case CURLE_URL_MALFORMAT:
      return set(UrlErrorCode::unsupportedURL);
    case CURLE_PEER_FAILED_VERIFICATION:
      return set(UrlErrorCode::serverCertificateUntrusted);
    case CURLE_SSL_CONNECT_ERROR:
    case CURLE_SSL_CERTPROBLEM:
    case CURLE_SSL_CIPHER:
    case CURLE_SSL_CACERT_BADFILE:
      return set(UrlErrorCode::secureConnectionFailed);
    case CURLE_GOT_NOTHING:
    case CURLE_RECV_ERROR:
    case CURLE_SEND_ERROR:
    case CURLE_PARTIAL_FILE:
      return set(UrlErrorCode::networkConnectionLost);
    case CURLE_WEIRD_SERVER_REPLY:
      return set(UrlErrorCode::badServerResponse);
    case CURLE_ABORTED_BY_CALLBACK:
      return set(UrlErrorCode::cancelled);
    default:
      return set(UrlErrorCode::unknown);
  }
}

// What the two callbacks gather. The cap has to be set before the transfer starts: at its default
// of 0, onBody refuses the first byte.
struct Received {
  std::size_t cap = 0;
  std::string body;
  bool bodyTooLarge = false;
  platform::fetchwire::Fields headers;
  std::size_t headerBytes = 0;
};

size_t onBody(char* data, size_t size, size_t count, void* user) {
  auto* received = static_cast<Received*>(user);
  size_t n = size * count;
  // A body of exactly cap bytes passes: with a cap of 10 and 8 bytes held, a piece of 2 is kept,
  // while a piece of 3 is refused whole and sets the flag that failure() needs.
  if (received->body.size() + n > received->cap) {
    received->bodyTooLarge = true;
    return 0;  // ends the transfer with a write error
  }
  received->body.append(data, n);
  return n;
}

size_t onHeader(char* data, size_t size, size_t count, void* user) {
  auto* received = static_cast<Received*>(user);
  size_t n = size * count;
  std::string_view line(data, n);
  if (line.rfind("HTTP/", 0) == 0) {
    // A new response (after a redirect or 100 Continue).
    received->headers.clear();
    // The byte budget starts afresh with the fields, so after a redirect only the last response's
    // headers count and are returned.
    received->headerBytes = 0;
  } else if (auto colon = line.find(':'); colon != std::string_view::npos && colon > 0) {
    // Fields over either limit are dropped and the transfer goes on. The split is at the first
    // colon, so "X: a:b" gives the value "a:b"; lines without a name are passed over.
    if (received->headers.size() < kMaximumHeaderFields && received->headerBytes + n <= kMaximumHeaderBytes) {
      received->headers.emplace_back(trimmed(line.substr(0, colon)), trimmed(line.substr(colon + 1)));
      received->headerBytes += n;
    }
  }
  // The full count is returned even for a dropped field, since curl aborts the transfer on
  // anything else.
  return n;
}

// The jar's lines for the answer; a command word of CURLOPT_COOKIELIST
// never stands for a cookie.
bool isCookieLine(const std::string& line) {
  for (const char* command : {"ALL", "SESS", "FLUSH", "RELOAD"}) {
    if (line == command) return false;
  }
  return !line.empty() && line.find_first_of("\r\n") == std::string::npos;
}

// Copies curl's cookies out as text lines, since the list belongs to the caller and is freed here.
// Any failure to get it gives an empty jar.
std::vector<std::string> cookieJar(CURL* easy) {
  std::vector<std::string> lines;
  curl_slist* list = nullptr;
  if (curl_easy_getinfo(easy, CURLINFO_COOKIELIST, &list) != CURLE_OK) return lines;
  std::size_t bytes = 0;
  for (curl_slist* item = list; item; item = item->next) {
    std::string line = item->data ? item->data : "";
    // A line that would exceed the limit is skipped, not the end of the loop, so shorter ones
    // after it can still fit.
    if (!isCookieLine(line) || bytes + line.size() > kMaximumCookieBytes) continue;
    bytes += line.size();
    lines.push_back(std::move(line));
  }
  curl_slist_free_all(list);
  return lines;
}

struct EasyDeleter {
  void operator()(CURL* easy) const { curl_easy_cleanup(easy); }
};

// Header lines for curl, appended at the end in constant time
// (curl_slist_append walks the whole list for every line).
class HeaderList {
 public:
  HeaderList() = default;
  HeaderList(const HeaderList&) = delete;
  HeaderList& operator=(const HeaderList&) = delete;
  ~HeaderList() { curl_slist_free_all(head_); }
  bool append(const std::string& line) {
    // Appending to a null list makes a single node with its own copy of the line, which is then
    // linked behind the tail. On failure the list stays as it was.
    curl_slist* node = curl_slist_append(nullptr, line.c_str());
    if (!node) return false;
    (tail_ ? tail_->next : head_) = node;
    tail_ = node;
    return true;
  }
  curl_slist* get() const { return head_; }

 private:
  curl_slist* head_ = nullptr;
  curl_slist* tail_ = nullptr;
};

}  // namespace

Answer transfer(const Request& r) {
  if (auto fault = platform::fetchwire::requestFault(r)) {
    Answer refused;
    refused.errorCode = static_cast<std::int64_t>(UrlErrorCode::badURL);
    refused.errorMessage = *fault;
    return refused;
  }
  // The handle below is cleaned up when this function returns, which puts it ahead of the
  // curl_global_cleanup in main.
  if (curl_global_init(CURL_GLOBAL_DEFAULT) != CURLE_OK) return failure(CURLE_FAILED_INIT, false, nullptr);
  std::unique_ptr<CURL, EasyDeleter> handle(curl_easy_init());
  if (!handle) return failure(CURLE_FAILED_INIT, false, nullptr);
  CURL* easy = handle.get();
  Received received;
  received.cap = r.maximumBodyBytes;
  char errorText[CURL_ERROR_SIZE] = {};

  curl_easy_setopt(easy, CURLOPT_URL, r.url.c_str());
  curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(easy, CURLOPT_REDIR_PROTOCOLS_STR, startsWithoutCase(r.url, "https:") ? "https" : "http,https");
  curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 1L);
  curl_easy_setopt(easy, CURLOPT_MAXREDIRS, platform::UrlSession::kMaximumRedirects);
  curl_easy_setopt(easy, CURLOPT_SSL_VERIFYPEER, 1L);
  curl_easy_setopt(easy, CURLOPT_SSL_VERIFYHOST, 2L);
  curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
  // The lower bound matters: curl takes 0 as no time-out at all, so 0 becomes 1 ms. The upper
  // bound is one day, 86,400,000 ms.
  long timeoutMs = static_cast<long>(std::clamp<std::uint64_t>(r.timeoutMilliseconds, 1, 86400 * 1000));
  curl_easy_setopt(easy, CURLOPT_TIMEOUT_MS, timeoutMs);
  // Set as well so that curl's own default limit for connecting does not cut a longer time-out
  // short.
  curl_easy_setopt(easy, CURLOPT_CONNECTTIMEOUT_MS, timeoutMs);
  // Lets curl refuse a body whose announced length is too large before reading it; onBody still
  // counts, as a server need not announce a length.
  curl_easy_setopt(easy, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(r.maximumBodyBytes));
  curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, onBody);
  curl_easy_setopt(easy, CURLOPT_WRITEDATA, &received);
  curl_easy_setopt(easy, CURLOPT_HEADERFUNCTION, onHeader);
  curl_easy_setopt(easy, CURLOPT_HEADERDATA, &received);
  curl_easy_setopt(easy, CURLOPT_ERRORBUFFER, errorText);
  // An ephemeral request neither reuses a connection nor leaves one behind, and its cookies are
  // neither sent nor returned.
  if (r.ephemeral) {
    curl_easy_setopt(easy, CURLOPT_FRESH_CONNECT, 1L);
    curl_easy_setopt(easy, CURLOPT_FORBID_REUSE, 1L);
  } else {
    curl_easy_setopt(easy, CURLOPT_COOKIEFILE, "");  // cookies in memory
    for (const auto& line : r.cookies) {
      if (isCookieLine(line)) curl_easy_setopt(easy, CURLOPT_COOKIELIST, line.c_str());
    }
  }

  // NOBODY tells curl to expect no body; merely renaming the method to HEAD would leave it waiting
  // for one.
  if (r.method == "HEAD") {
    curl_easy_setopt(easy, CURLOPT_NOBODY, 1L);
  } else if (r.body) {
    // The explicit size lets the body hold zero bytes. POSTFIELDS does not copy, and it makes the
    // request a POST, so other methods need their name set on top.
    curl_easy_setopt(easy, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(r.body->size()));
    curl_easy_setopt(easy, CURLOPT_POSTFIELDS, r.body->data());
    if (r.method != "POST") curl_easy_setopt(easy, CURLOPT_CUSTOMREQUEST, r.method.c_str());
  } else if (r.method != "GET") {
    curl_easy_setopt(easy, CURLOPT_CUSTOMREQUEST, r.method.c_str());
  }

  HeaderList headers;
  bool listed = true;
  // Curl reads "Name:" as an order to remove that header; "Name;" is its form for sending one with
  // an empty value.
  for (const auto& [name, value] : r.headers)
    listed = listed && headers.append(value.empty() ? name + ";" : name + ": " + value);
  // No header of curl's own beyond what the caller asked for.
  bool hasContentType =
      std::any_of(r.headers.begin(), r.headers.end(), [](const auto& h) { return sameName(h.first, "Content-Type"); });
  // Without this line curl would label the body as a URL-encoded form. The "Expect:" below
  // likewise keeps curl from asking for 100 Continue before it sends a body.
  if (r.body && !hasContentType) listed = listed && headers.append("Content-Type:");
  listed = listed && headers.append("Expect:");
  if (!listed) return failure(CURLE_OUT_OF_MEMORY, false, "the header fields could not be listed");
  curl_easy_setopt(easy, CURLOPT_HTTPHEADER, headers.get());

  CURLcode code = curl_easy_perform(easy);
  Answer answer;
  if (code != CURLE_OK) {
    answer = failure(code, received.bodyTooLarge, errorText);
  } else {
    long status = 0;
    curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &status);
    char* effective = nullptr;
    curl_easy_getinfo(easy, CURLINFO_EFFECTIVE_URL, &effective);
    if (status <= 0) {
      answer = failure(CURLE_WEIRD_SERVER_REPLY, false, "no HTTP status");
    } else {
      // An HTTP error status such as 404 is an answer too; only transfers without a status go
      // through failure().
      answer.answered = true;
      answer.statusCode = static_cast<std::uint64_t>(status);
      // The address reached after redirects. The pointer belongs to the handle, so the text is
      // copied while the handle lives.
      answer.url = effective ? effective : r.url;
      answer.headers = std::move(received.headers);
      answer.body = std::move(received.body);
    }
  }
  // Done after failures of curl too, since responses before the failure may already have changed
  // the jar.
  if (!r.ephemeral) answer.cookies = cookieJar(easy);
  return answer;
}

}  // namespace fetch
