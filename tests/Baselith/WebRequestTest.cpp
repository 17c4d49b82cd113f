/*
 * Runs the request functions against an HTTP server on the loopback interface and checks both
 * ends: what the completion received and what the server recorded. The reply is built from the
 * request path, so a test picks a status by picking an address. Completions are turned into
 * futures, and a test waits for its future before it reads the last recorded request. Empty
 * addresses are different: there the completion has to run before the call returns.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <future>

#include "Baselith/Foundation/WebRequest.h"
#include "tests/support/LoopbackHttpServer.h"

using namespace Baselith;
using testing_support::HttpReply;
using testing_support::LoopbackHttpServer;
using testing_support::RecordedRequest;

namespace {
template <typename T>
T await(std::future<T>& f) {
  // The wait is bounded because get() would block for good if a completion were lost. Aborting,
  // rather than returning, also matters because many callbacks here hold a promise on the test's
  // stack by reference, and a late completion would write to it after the test had left.
  if (f.wait_for(std::chrono::seconds(30)) != std::future_status::ready) {
    ADD_FAILURE() << "no completion";
    std::abort();
  }
  return f.get();
}

struct DataAndError {
  std::optional<std::string> data;
  std::optional<UrlError> error;
};

HttpReply statusFromPath(const RecordedRequest& r) {
  HttpReply reply;
  // The prefix is eight characters long, so "/status/404" leaves "404". What follows it must begin
  // with a number, since std::stoi throws otherwise. Other paths keep the reply's default status.
  if (r.target.rfind("/status/", 0) == 0) reply.status = std::stoi(r.target.substr(8));
  reply.body = "body of " + r.target;
  return reply;
}

std::future<DataAndError> get(const std::string& address) {
  // The promise is shared with the callback because it has to live on after this function returns.
  auto p = std::make_shared<std::promise<DataAndError>>();
  WebRequest::get(address, [p](auto data, auto error) { p->set_value({data, error}); });
  return p->get_future();
}
}  // namespace

TEST(WebRequest, AddressesArePercentEncoded) {
  LoopbackHttpServer server(statusFromPath);
  // A percent sign in the input is itself encoded, so "%20" becomes "%2520" and is not taken as an
  // existing escape. A "#" is encoded too, so it reaches the server as part of the path instead of
  // starting a fragment.
  const std::pair<std::string, std::string> cases[] = {
      {"/a b", "/a%20b"},
      {"/x%20y", "/x%2520y"},
      {"/page#section", "/page%23section"},
  };
  for (const auto& [path, sent] : cases) {
    auto f = get(server.url(path));
    auto r = await(f);
    EXPECT_FALSE(r.error);
    EXPECT_EQ(server.requests().back().target, sent);
  }
  // The unencoded form sends the address as given.
  std::promise<DataAndError> p;
  auto f = p.get_future();
  WebRequest::getUnencoded(server.url("/x%20y"), [&](auto d, auto e) { p.set_value({d, e}); });
  await(f);
  EXPECT_EQ(server.requests().back().target, "/x%20y");
}

TEST(WebRequest, UnusableAddresses) {
  // The flag is checked straight after the call without waiting, which holds only if the
  // completion runs synchronously. This form reports an empty address as neither data nor error,
  // while the result-based forms below report unsupportedURL.
  bool calledAtOnce = false;
  WebRequest::get("", [&](auto data, auto error) {
    calledAtOnce = true;
    EXPECT_FALSE(data);
    EXPECT_FALSE(error);
  });
  EXPECT_TRUE(calledAtOnce);

  std::optional<WebResult<DataAndResponse>> asyncResult;
  WebRequest::getAsync("", [&](auto r) { asyncResult = r; });
  ASSERT_TRUE(asyncResult);
  EXPECT_EQ(asyncResult->error->code, UrlErrorCode::unsupportedURL);

  std::optional<WebResult<PingResult>> pinged;
  WebRequest::ping("", 1, [&](auto r) { pinged = r; });
  ASSERT_TRUE(pinged);
  EXPECT_EQ(pinged->error->code, UrlErrorCode::unsupportedURL);

  // The optional tells a completion that never ran (no value) from one that answered false.
  std::optional<bool> available;
  WebRequest::checkAvailability("", 1, [&](bool ok) { available = ok; });
  EXPECT_EQ(available, false);
}

TEST(WebRequest, FormPostsAndHeaderValues) {
  LoopbackHttpServer server(statusFromPath);
  auto post = [&](std::optional<std::string> body, WebRequest::HeaderMap headers) {
    std::promise<DataAndError> p;
    auto f = p.get_future();
    WebRequest::postWithHeaders(server.url("/form"), body, headers, [&](auto d, auto e) { p.set_value({d, e}); });
    return await(f);
  };
  // With no body there is nothing to describe, so the default form content type must not be added.
  post(std::nullopt, {});
  auto bare = server.requests().back();
  EXPECT_EQ(bare.method, "POST");
  EXPECT_FALSE(bare.header("Content-Type"));
  EXPECT_TRUE(bare.body.empty());

  post(std::string("a=1&b=2"), {});
  auto form = server.requests().back();
  EXPECT_EQ(form.body, "a=1&b=2");
  EXPECT_EQ(form.header("Content-Length"), "7");
  EXPECT_EQ(form.header("Content-Type"), "application/x-www-form-urlencoded");

  post(std::string("a=1"), {{"Content-Type", "text/plain"}, {"X-Extra", "yes"}});
  auto both = server.requests().back();
  // The caller's Content-Type is appended to the default with a comma and does not replace it. The
  // count below makes sure that this is one header line, not two.
  EXPECT_EQ(both.header("Content-Type"), "application/x-www-form-urlencoded,text/plain");
  EXPECT_EQ(both.headerCount("Content-Type"), 1u);
  EXPECT_EQ(both.header("X-Extra"), "yes");

  std::promise<WebResult<DataAndResponse>> p;
  auto f = p.get_future();
  WebRequest::getWithHeadersAsync(server.url("/h"), {{"User-Agent", "Ostravo/2.1"}}, [&](auto r) { p.set_value(r); });
  auto r = await(f);
  ASSERT_TRUE(r.ok());
  EXPECT_EQ(server.requests().back().header("User-Agent"), "Ostravo/2.1");
}

TEST(WebRequest, StatusIsJudgedOnlyByPingsAndAvailability) {
  LoopbackHttpServer server(statusFromPath);
  auto f = get(server.url("/status/500"));
  // A 500 reply is still a completed exchange, so the plain and asynchronous forms deliver its
  // body without an error. Callers of these forms have to look at the status themselves.
  auto plain = await(f);
  EXPECT_FALSE(plain.error);
  EXPECT_EQ(plain.data, "body of /status/500");

  std::promise<WebResult<DataAndResponse>> p;
  auto af = p.get_future();
  WebRequest::getAsync(server.url("/status/500"), [&](auto r) { p.set_value(r); });
  auto async = await(af);
  ASSERT_TRUE(async.ok());
  EXPECT_EQ(async.value->response.statusCode, 500);
  EXPECT_EQ(async.value->data, "body of /status/500");

  // 299 and 300 sit on either side of the upper limit of success. A ping that gets a 404 is still
  // ok() as a result, because a reply arrived; only isSuccess turns false. The availability check
  // folds both questions into one bool.
  for (const auto& [status, success] :
       std::vector<std::pair<int, bool>>{{200, true}, {299, true}, {300, false}, {404, false}}) {
    std::promise<WebResult<PingResult>> pp;
    auto pf = pp.get_future();
    WebRequest::ping(server.url("/status/" + std::to_string(status)), 5, [&](auto r) { pp.set_value(r); });
    auto ping = await(pf);
    ASSERT_TRUE(ping.ok()) << status;
    EXPECT_EQ(ping.value->isSuccess, success) << status;
    EXPECT_GT(ping.value->responseTime, 0);  // a real round trip, within the 5 s allowed
    EXPECT_LT(ping.value->responseTime, 5);
    EXPECT_EQ(server.requests().back().method, "HEAD");

    std::promise<WebResult<PingResult>> ap;
    auto apf = ap.get_future();
    WebRequest::pingAsync(server.url("/status/" + std::to_string(status)), 5, [&](auto r) { ap.set_value(r); });
    EXPECT_EQ(await(apf).value->isSuccess, success) << status;

    std::promise<bool> cp;
    auto cf = cp.get_future();
    WebRequest::checkAvailability(server.url("/status/" + std::to_string(status)), 5,
                                  [&](bool ok) { cp.set_value(ok); });
    EXPECT_EQ(await(cf), success) << status;
  }
}

TEST(WebRequest, MethodsOfTheAsynchronousForms) {
  LoopbackHttpServer server(statusFromPath);
  // Takes a function that starts a request with the given completion, and blocks until that
  // completion has run. The promise lives in this frame, so returning earlier would leave the
  // callback with a dangling reference.
  auto call = [&](auto start) {
    std::promise<WebResult<DataAndResponse>> p;
    auto f = p.get_future();
    start([&](WebResult<DataAndResponse> r) { p.set_value(r); });
    return await(f);
  };
  call([&](auto done) { WebRequest::putAsync(server.url("/r"), {}, done); });
  EXPECT_EQ(server.requests().back().method, "PUT");
  call([&](auto done) { WebRequest::deleteAsync(server.url("/r"), {{"X-A", "1"}}, done); });
  EXPECT_EQ(server.requests().back().method, "DELETE");
  EXPECT_EQ(server.requests().back().header("X-A"), "1");
  call([&](auto done) { WebRequest::postAsync(server.url("/r"), std::string("k=v"), done); });
  EXPECT_EQ(server.requests().back().body, "k=v");
  // A request built by hand keeps its own method and content type; the form type that posts add
  // does not appear.
  UrlRequest custom;
  custom.url = server.url("/custom");
  custom.method = "PATCH";
  custom.body = "{}";
  custom.setValue("application/json", "Content-Type");
  auto r = call([&](auto done) { WebRequest::performAsync(custom, done); });
  ASSERT_TRUE(r.ok());
  EXPECT_EQ(server.requests().back().method, "PATCH");
  EXPECT_EQ(server.requests().back().header("Content-Type"), "application/json");

  // A failed request reports its error.
  auto failed = call([&](auto done) { WebRequest::getAsync("http://127.0.0.1:1/", done); });
  // The port must have no listener on this machine, so that the connection is refused. The failure
  // arrives in the result and is not thrown.
  ASSERT_FALSE(failed.ok());
  EXPECT_EQ(failed.error->code, UrlErrorCode::cannotConnectToHost);
}
