#pragma once
// HTTP requests in two forms: callback forms, which return at once and call
// back later on the web worker's thread (or at once on the caller's thread
// when the address cannot be used), and asynchronous forms, which complete
// with either the answer or an error. Addresses are percent-encoded (except
// in the "unencoded" and "perform" forms); requests go to the network
// whatever caches exist and time out after 10 seconds unless the caller
// gives a time-out. The status code is not judged except by the pings and
// checkAvailability. Transport rules (https only redirects from https, TLS
// verification, body cap) are platform::UrlSession's.

#include <functional>
#include <map>
#include <optional>
#include <string>

#include "platform/core/UrlSession.h"

namespace Baselith {

using platform::HttpResponse;
using platform::UrlError;
using platform::UrlErrorCode;
using platform::UrlRequest;

struct PingResult {
  bool isSuccess = false;   // an HTTP answer with a status from 200 to 299
  double responseTime = 0;  // seconds from the start of the request to its answer
};

// Either a value or an error.
template <typename T>
struct WebResult {
  std::optional<T> value;
  std::optional<UrlError> error;
  bool ok() const { return value.has_value(); }
};

struct DataAndResponse {
  std::string data;
  HttpResponse response;
};

struct WebRequest {
  using Data = std::string;
  using HeaderMap = std::map<std::string, std::string>;
  using DataCallback = std::function<void(std::optional<Data>, std::optional<UrlError>)>;
  using DataResponseCallback =
      std::function<void(std::optional<Data>, std::optional<HttpResponse>, std::optional<UrlError>)>;
  using AsyncCompletion = std::function<void(WebResult<DataAndResponse>)>;
  using PingCompletion = std::function<void(WebResult<PingResult>)>;

  static constexpr double kTimeout = 10;

  // ---- Callback forms ----
  static void get(const std::string& address, DataCallback callback);
  static void getWithHeaders(const std::string& address, const HeaderMap& headers, DataResponseCallback callback);
  static void getUnencoded(const std::string& address, DataCallback callback);
  // Form POSTs on the shared session: with a body, the "Content-Type" is
  // "application/x-www-form-urlencoded" and the body is sent as given.
  static void post(const std::string& address, const std::optional<std::string>& body, DataCallback callback);
  static void postWithHeaders(const std::string& address, const std::optional<std::string>& body,
                              const HeaderMap& headers, DataCallback callback);
  static void perform(const UrlRequest& request, DataCallback callback);
  static void checkAvailability(const std::string& address, double timeout, std::function<void(bool)> callback);
  static void ping(const std::string& address, double timeout, PingCompletion callback);

  // ---- Asynchronous forms ----
  static void getAsync(const std::string& address, AsyncCompletion done);
  static void getUnencodedAsync(const std::string& address, AsyncCompletion done);
  static void requestAsync(const std::string& method, const std::string& address, const HeaderMap& headers,
                           AsyncCompletion done);
  static void getWithHeadersAsync(const std::string& address, const HeaderMap& headers, AsyncCompletion done);
  static void putAsync(const std::string& address, const HeaderMap& headers, AsyncCompletion done);
  static void deleteAsync(const std::string& address, const HeaderMap& headers, AsyncCompletion done);
  static void postAsync(const std::string& address, const std::optional<std::string>& body, AsyncCompletion done);
  static void postWithHeadersAsync(const std::string& address, const std::optional<std::string>& body,
                                   const HeaderMap& headers, AsyncCompletion done);
  static void performAsync(const UrlRequest& request, AsyncCompletion done);
  static void pingAsync(const std::string& address, double timeout, PingCompletion done);

  // ---- Helpers on sessions and responses ----
  // Completes with data and response when both came, else with the task's
  // error (badServerResponse when there was none).
  static void dataForRequest(platform::UrlSession& session, const UrlRequest& request, AsyncCompletion done);
  static void dataFromURL(platform::UrlSession& session, const std::string& url, AsyncCompletion done);
  static bool isSuccess(const std::optional<HttpResponse>& response);

  // The request every address-based operation starts from; absent when the
  // (encoded) address is not an http or https URL.
  static std::optional<UrlRequest> makeRequest(const std::string& address, bool encode = true,
                                               double timeout = kTimeout);
};

}  // namespace Baselith
