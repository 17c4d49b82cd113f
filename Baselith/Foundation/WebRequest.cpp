/*
 * Builds HTTP requests from addresses, hands them to a session and delivers the outcome through a
 * callback. Operations that build their request from an address start at makeRequest, which gives
 * nothing for an unusable one. The callback forms then go through runTask, often by way of
 * startData, and pass on the task's fields; the asynchronous forms mostly go through asyncOn to
 * dataForRequest, which folds them into a value or an error. Form posts and performAsync use the
 * shared session, dataForRequest and dataFromURL the caller's, and the rest a new ephemeral one
 * per call.
 */
#include "Baselith/Foundation/WebRequest.h"

#include "platform/core/Clock.h"

namespace Baselith {

using platform::DataTaskResult;
using platform::UrlSession;

namespace {

UrlError unsupported() { return UrlError{UrlErrorCode::unsupportedURL, "the address is not a usable URL"}; }

void runTask(const std::shared_ptr<UrlSession>& session, UrlRequest request, std::function<void(DataTaskResult)> done) {
  session->dataTask(std::move(request), std::move(done));
}

// Drops the response, so callers of the forms built on this cannot see the status code.
void startData(const std::shared_ptr<UrlSession>& session, UrlRequest request, WebRequest::DataCallback callback) {
  runTask(session, std::move(request),
          [callback = std::move(callback)](DataTaskResult r) { callback(std::move(r.data), std::move(r.error)); });
}

UrlRequest formPost(UrlRequest request, const std::optional<std::string>& body, const WebRequest::HeaderMap& headers) {
  request.method = "POST";
  // Without a body the request is still a POST, but gets no form content type.
  if (body) {
    request.setValue("application/x-www-form-urlencoded", "Content-Type");
    request.body = *body;
  }
  // The caller's headers go in after the form type, through addValue rather than setValue.
  for (const auto& [name, value] : headers) request.addValue(value, name);
  return request;
}

void asyncOn(const std::shared_ptr<UrlSession>& session, std::optional<UrlRequest> request,
             WebRequest::AsyncCompletion done) {
  // Runs the completion before the calling function returns, so callers must be ready for it to
  // fire during their own call.
  if (!request) {
    done(WebResult<DataAndResponse>{std::nullopt, unsupported()});
    return;
  }
  WebRequest::dataForRequest(*session, *request, std::move(done));
}

}  // namespace

std::optional<UrlRequest> WebRequest::makeRequest(const std::string& address, bool encode, double timeout) {
  std::string url = encode ? platform::percentEncodeForQuery(address) : address;
  // The check is made on the text that will be sent, after any encoding, not on the address as
  // passed in.
  if (!platform::isHttpUrl(url)) return std::nullopt;
  UrlRequest request;
  request.url = std::move(url);
  request.timeout = timeout;
  request.cachePolicy = platform::RequestCachePolicy::reloadIgnoringLocalAndRemoteCacheData;
  return request;
}

bool WebRequest::isSuccess(const std::optional<HttpResponse>& response) { return response && response->isSuccess(); }

void WebRequest::dataForRequest(UrlSession& session, const UrlRequest& request, AsyncCompletion done) {
  session.dataTask(request, [done = std::move(done)](DataTaskResult r) {
    // Both parts are needed for a value. When both came, an error reported beside them is not
    // passed on; when either is absent, the task's error is used if there is one.
    if (r.data && r.response) {
      done(WebResult<DataAndResponse>{DataAndResponse{std::move(*r.data), std::move(*r.response)}, std::nullopt});
      return;
    }
    done(WebResult<DataAndResponse>{std::nullopt,
                                    r.error ? *r.error : UrlError{UrlErrorCode::badServerResponse, "no answer"}});
  });
}

// Skips makeRequest: the URL is neither encoded nor checked, and the time-out and cache policy
// stay at UrlRequest's defaults.
void WebRequest::dataFromURL(UrlSession& session, const std::string& url, AsyncCompletion done) {
  UrlRequest request;
  request.url = url;
  dataForRequest(session, request, std::move(done));
}

// ---- Callback forms ----

void WebRequest::get(const std::string& address, DataCallback callback) {
  auto request = makeRequest(address);
  // An unusable address is reported with both arguments absent, so a missing error alone does not
  // mean success; callers must look at the data too.
  if (!request) return callback(std::nullopt, std::nullopt);
  startData(UrlSession::makeEphemeral(), std::move(*request), std::move(callback));
}

void WebRequest::getWithHeaders(const std::string& address, const HeaderMap& headers, DataResponseCallback callback) {
  auto request = makeRequest(address);
  // As in get, all arguments absent means that the address was unusable and nothing was sent.
  if (!request) return callback(std::nullopt, std::nullopt, std::nullopt);
  for (const auto& [name, value] : headers) request->addValue(value, name);
  runTask(UrlSession::makeEphemeral(), std::move(*request), [callback = std::move(callback)](DataTaskResult r) {
    callback(std::move(r.data), std::move(r.response), std::move(r.error));
  });
}

void WebRequest::getUnencoded(const std::string& address, DataCallback callback) {
  auto request = makeRequest(address, false);
  if (!request) return callback(std::nullopt, std::nullopt);
  startData(UrlSession::makeEphemeral(), std::move(*request), std::move(callback));
}

void WebRequest::post(const std::string& address, const std::optional<std::string>& body, DataCallback callback) {
  postWithHeaders(address, body, {}, std::move(callback));
}

void WebRequest::postWithHeaders(const std::string& address, const std::optional<std::string>& body,
                                 const HeaderMap& headers, DataCallback callback) {
  auto request = makeRequest(address);
  if (!request) return callback(std::nullopt, std::nullopt);
  startData(UrlSession::shared(), formPost(std::move(*request), body, headers), std::move(callback));
}

// The request goes out as given, with its own method, time-out and cache policy; none of
// makeRequest's checks or settings apply.
void WebRequest::perform(const UrlRequest& request, DataCallback callback) {
  startData(UrlSession::makeEphemeral(), request, std::move(callback));
}

void WebRequest::checkAvailability(const std::string& address, double timeout, std::function<void(bool)> callback) {
  auto request = makeRequest(address, true, timeout);
  if (!request) return callback(false);
  // An unusable address, a task error, a missing response and a status that is not a success all
  // end as the same false.
  runTask(UrlSession::makeEphemeral(), std::move(*request),
          [callback = std::move(callback)](DataTaskResult r) { callback(!r.error && isSuccess(r.response)); });
}

void WebRequest::ping(const std::string& address, double timeout, PingCompletion callback) {
  auto request = makeRequest(address, true, timeout);
  if (!request) return callback(WebResult<PingResult>{std::nullopt, unsupported()});
  // A HEAD answer carries no body, so the measured time does not grow with the size of the page.
  request->method = "HEAD";
  auto session = UrlSession::makeEphemeral();
  // Read after the request and session are made, so their setup is not counted in the response
  // time.
  double start = platform::clock().now();
  runTask(session, std::move(*request), [start, callback = std::move(callback)](DataTaskResult r) {
    // An error takes precedence over a response that came with it.
    if (r.error) return callback(WebResult<PingResult>{std::nullopt, r.error});
    if (!r.response) return callback(WebResult<PingResult>{std::nullopt, UrlError{UrlErrorCode::unknown, "no answer"}});
    // An answer such as 404 is still a value, with isSuccess false; the error side is for getting
    // no usable answer.
    callback(WebResult<PingResult>{PingResult{r.response->isSuccess(), platform::clock().now() - start}, std::nullopt});
  });
}

// ---- Asynchronous forms ----

void WebRequest::getAsync(const std::string& address, AsyncCompletion done) {
  asyncOn(UrlSession::makeEphemeral(), makeRequest(address), std::move(done));
}

void WebRequest::getUnencodedAsync(const std::string& address, AsyncCompletion done) {
  asyncOn(UrlSession::makeEphemeral(), makeRequest(address, false), std::move(done));
}

void WebRequest::requestAsync(const std::string& method, const std::string& address, const HeaderMap& headers,
                              AsyncCompletion done) {
  auto request = makeRequest(address);
  // An absent request is passed on as it is, and asyncOn reports the unsupported URL, so this
  // method needs no error path of its own.
  if (request) {
    request->method = method;
    for (const auto& [name, value] : headers) request->addValue(value, name);
  }
  asyncOn(UrlSession::makeEphemeral(), std::move(request), std::move(done));
}

void WebRequest::getWithHeadersAsync(const std::string& address, const HeaderMap& headers, AsyncCompletion done) {
  requestAsync("GET", address, headers, std::move(done));
}

// Takes headers only; no body is set on the request.
void WebRequest::putAsync(const std::string& address, const HeaderMap& headers, AsyncCompletion done) {
  requestAsync("PUT", address, headers, std::move(done));
}

void WebRequest::deleteAsync(const std::string& address, const HeaderMap& headers, AsyncCompletion done) {
  requestAsync("DELETE", address, headers, std::move(done));
}

void WebRequest::postAsync(const std::string& address, const std::optional<std::string>& body, AsyncCompletion done) {
  postWithHeadersAsync(address, body, {}, std::move(done));
}

void WebRequest::postWithHeadersAsync(const std::string& address, const std::optional<std::string>& body,
                                      const HeaderMap& headers, AsyncCompletion done) {
  auto request = makeRequest(address);
  // formPost sets the method to POST; an absent request skips it and ends in asyncOn's error.
  if (request) request = formPost(std::move(*request), body, headers);
  asyncOn(UrlSession::shared(), std::move(request), std::move(done));
}

// Uses the shared session, whereas perform makes an ephemeral one for each call.
void WebRequest::performAsync(const UrlRequest& request, AsyncCompletion done) {
  dataForRequest(*UrlSession::shared(), request, std::move(done));
}

void WebRequest::pingAsync(const std::string& address, double timeout, PingCompletion done) {
  auto request = makeRequest(address, true, timeout);
  if (!request) return done(WebResult<PingResult>{std::nullopt, unsupported()});
  request->method = "HEAD";
  auto session = UrlSession::makeEphemeral();
  double start = platform::clock().now();
  // Going through dataForRequest makes this stricter than ping: a response without data ends as an
  // error here, while ping needs the response alone.
  dataForRequest(*session, *request, [start, done = std::move(done)](WebResult<DataAndResponse> r) {
    if (!r.value) return done(WebResult<PingResult>{std::nullopt, r.error});
    done(WebResult<PingResult>{PingResult{r.value->response.isSuccess(), platform::clock().now() - start},
                               std::nullopt});
  });
}

}  // namespace Baselith
