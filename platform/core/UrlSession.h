#pragma once
// HTTP(S) requests. Each task is made by the fetch program (ostravo-fetch,
// started per task: this process does not load libcurl) and runs on a
// thread of its own, which calls its completion, never the caller's thread,
// and ends with it. Transfers are limited to http and https; TLS peers are verified;
// redirects are followed (at most kMaximumRedirects) but a request that
// started on https never follows one to plain http; the time-out bounds the
// whole request; an answer body larger than the task's cap fails the task
// with dataLengthExceedsMaximum. A fetch program that is missing, fails or
// gives a malformed answer fails the task (badServerResponse for an answer
// cut short or malformed); one that hangs is killed a few seconds after the
// time-out, and the task fails with timedOut.
//
// At quit, cancelAllTasks() ends every task in flight: its fetch program is
// killed and its completion is dropped, never called. When the process
// exits, the same happens to the tasks still in flight, and tasks started
// from then on never run; so no completion runs while the program's objects
// are being destroyed.
#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace platform {

// The platform's URL error codes.
enum class UrlErrorCode : int {
  unknown = -1,
  cancelled = -999,
  badURL = -1000,
  timedOut = -1001,
  unsupportedURL = -1002,
  cannotFindHost = -1003,
  cannotConnectToHost = -1004,
  networkConnectionLost = -1005,
  httpTooManyRedirects = -1007,
  badServerResponse = -1011,
  dataLengthExceedsMaximum = -1103,
  secureConnectionFailed = -1200,
  serverCertificateUntrusted = -1202,
};

struct UrlError {
  UrlErrorCode code = UrlErrorCode::unknown;
  std::string message;
};

using HeaderFields = std::vector<std::pair<std::string, std::string>>;

// The value of a header field, the name compared without letter case.
std::optional<std::string> headerValue(const HeaderFields& fields, std::string_view name);

// The platform's cache-policy numbers; there is no cache here, so every
// request goes to the network whatever the policy.
enum class RequestCachePolicy : int {
  useProtocolCachePolicy = 0,
  reloadIgnoringLocalCacheData = 1,
  reloadIgnoringLocalAndRemoteCacheData = 4,
};

struct UrlRequest {
  std::string url;
  std::string method = "GET";
  HeaderFields headers;
  std::optional<std::string> body;
  double timeout = 60;
  RequestCachePolicy cachePolicy = RequestCachePolicy::useProtocolCachePolicy;

  // Adds a value; a field that already has one (name compared without
  // letter case) gets the new value after a comma.
  void addValue(const std::string& value, const std::string& field);
  // Replaces the field's value.
  void setValue(const std::string& value, const std::string& field);
  std::optional<std::string> value(std::string_view field) const { return headerValue(headers, field); }
};

struct HttpResponse {
  long statusCode = 0;
  std::string url;  // after redirects
  HeaderFields headers;
  std::optional<std::string> value(std::string_view field) const { return headerValue(headers, field); }
  // A status from 200 to 299.
  bool isSuccess() const { return statusCode >= 200 && statusCode <= 299; }
};

// What a data task delivers: data and response on an answer (whatever its
// status), an error otherwise.
struct DataTaskResult {
  std::optional<std::string> data;
  std::optional<HttpResponse> response;
  std::optional<UrlError> error;
};

struct UrlSessionCookies;

class UrlSession : public std::enable_shared_from_this<UrlSession> {
 public:
  static constexpr std::size_t kDefaultMaximumBodyBytes = 16 * 1024 * 1024;
  static constexpr long kMaximumRedirects = 10;

  // The process's shared session: cookies are kept (in memory) between its tasks.
  static std::shared_ptr<UrlSession> shared();
  // A session of its own: no cookies, no reused connections.
  static std::shared_ptr<UrlSession> makeEphemeral();

  // Starts the request; `done` is called once, on the task's thread, unless
  // the task is cancelled (then `done` is destroyed on that thread uncalled).
  void dataTask(UrlRequest request, std::function<void(DataTaskResult)> done);

  // Cancels every task of every session in flight now (see above) and
  // returns once their threads have ended, or after half a second when a
  // completion that had begun before still runs. Later tasks run as usual.
  static void cancelAllTasks();

  bool isEphemeral() const { return ephemeral_; }
  std::size_t maximumBodyBytes = kDefaultMaximumBodyBytes;

  explicit UrlSession(bool ephemeral);
  ~UrlSession();
  UrlSession(const UrlSession&) = delete;
  UrlSession& operator=(const UrlSession&) = delete;

 private:
  bool ephemeral_;
  std::shared_ptr<UrlSessionCookies> cookies_;  // the shared session's, in memory
};

// Percent-encodes every byte outside the characters a URL query allows
// (letters, digits and -._~!$&'()*+,;=:@/?). A "%" is encoded too.
std::string percentEncodeForQuery(std::string_view text);
// True when the text is an absolute http or https URL with a host.
bool isHttpUrl(const std::string& text);
// The URL's scheme and host (lower case), absent when it does not parse.
std::optional<std::pair<std::string, std::string>> urlSchemeAndHost(const std::string& text);
// True for "localhost", 127.0.0.0/8 and ::1.
bool isLoopbackHost(const std::string& host);

}  // namespace platform
