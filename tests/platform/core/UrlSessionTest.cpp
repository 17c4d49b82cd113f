#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <thread>

#include "platform/core/UrlSession.h"
#include "tests/support/LoopbackHttpServer.h"

using namespace platform;
using testing_support::HttpReply;
using testing_support::LoopbackHttpServer;
using testing_support::RecordedRequest;

namespace {
DataTaskResult run(UrlSession& session, UrlRequest request, std::thread::id* thread = nullptr) {
  std::promise<std::pair<DataTaskResult, std::thread::id>> promise;
  auto future = promise.get_future();
  session.dataTask(std::move(request), [&promise](DataTaskResult r) {
    promise.set_value({std::move(r), std::this_thread::get_id()});
  });
  if (future.wait_for(std::chrono::seconds(30)) != std::future_status::ready) {
    ADD_FAILURE() << "no completion";
    std::abort();
  }
  auto [result, id] = future.get();
  if (thread) *thread = id;
  return result;
}

UrlRequest requestFor(const std::string& url, double timeout = 10) {
  UrlRequest r;
  r.url = url;
  r.timeout = timeout;
  return r;
}

HttpReply routes(const RecordedRequest& r) {
  HttpReply reply;
  if (r.target == "/missing") {
    reply.status = 404;
    reply.headers = {{"X-Test", "a"}};
    reply.body = "not here";
  } else if (r.target == "/old") {
    reply.status = 302;
    reply.headers = {{"Location", "/new"}};
  } else if (r.target == "/loop") {
    reply.status = 302;
    reply.headers = {{"Location", "/loop"}};
  } else if (r.target == "/to-ftp") {
    reply.status = 301;
    reply.headers = {{"Location", "ftp://127.0.0.1/file"}};
  } else if (r.target == "/hang") {
    reply.hang = true;
  } else if (r.target == "/slow") {
    reply.delaySeconds = 0.3;
    reply.body = "late";
  } else if (r.target == "/huge" || r.target == "/huge-unsized") {
    reply.body = std::string(64 * 1024, 'x');
    reply.repeatBody = 64;  // 4 MiB
    reply.sendContentLength = r.target == "/huge";
  } else {
    reply.body = "hello " + r.target;
  }
  return reply;
}
}  // namespace

TEST(UrlSession, StatusCodesHeadersAndTheWorkerThread) {
  LoopbackHttpServer server(routes);
  auto session = UrlSession::makeEphemeral();
  std::thread::id thread;
  auto ok = run(*session, requestFor(server.url("/page")), &thread);
  ASSERT_FALSE(ok.error) << ok.error->message;
  EXPECT_EQ(ok.data, "hello /page");
  EXPECT_EQ(ok.response->statusCode, 200);
  EXPECT_TRUE(ok.response->isSuccess());
  EXPECT_NE(thread, std::this_thread::get_id());

  auto missing = run(*session, requestFor(server.url("/missing")));
  ASSERT_FALSE(missing.error);
  EXPECT_EQ(missing.response->statusCode, 404);
  EXPECT_FALSE(missing.response->isSuccess());
  EXPECT_EQ(missing.response->value("x-test"), "a");
  EXPECT_EQ(missing.data, "not here");

  // Nothing listens on a closed port.
  auto closed = std::make_unique<LoopbackHttpServer>(routes);
  int closedPort = closed->port();
  closed.reset();
  auto refused = run(*session, requestFor("http://127.0.0.1:" + std::to_string(closedPort) + "/"));
  ASSERT_TRUE(refused.error);
  EXPECT_EQ(refused.error->code, UrlErrorCode::cannotConnectToHost);
  EXPECT_FALSE(refused.data);
}

TEST(UrlSession, RedirectsAreFollowedWithinLimits) {
  LoopbackHttpServer server(routes);
  auto session = UrlSession::makeEphemeral();
  auto moved = run(*session, requestFor(server.url("/old")));
  ASSERT_FALSE(moved.error);
  EXPECT_EQ(moved.data, "hello /new");
  EXPECT_EQ(moved.response->url, server.url("/new"));

  auto loop = run(*session, requestFor(server.url("/loop")));
  ASSERT_TRUE(loop.error);
  EXPECT_EQ(loop.error->code, UrlErrorCode::httpTooManyRedirects);

  auto ftp = run(*session, requestFor(server.url("/to-ftp")));
  ASSERT_TRUE(ftp.error);
  EXPECT_EQ(ftp.error->code, UrlErrorCode::unsupportedURL);
}

TEST(UrlSession, TimeOutSlowServerAndBodyCap) {
  LoopbackHttpServer server(routes);
  auto session = UrlSession::makeEphemeral();
  auto start = std::chrono::steady_clock::now();
  auto hung = run(*session, requestFor(server.url("/hang"), 0.5));
  ASSERT_TRUE(hung.error);
  EXPECT_EQ(hung.error->code, UrlErrorCode::timedOut);
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(8));

  auto slow = run(*session, requestFor(server.url("/slow"), 5));
  ASSERT_FALSE(slow.error);
  EXPECT_EQ(slow.data, "late");

  session->maximumBodyBytes = 1024 * 1024;
  for (const char* path : {"/huge", "/huge-unsized"}) {
    auto huge = run(*session, requestFor(server.url(path)));
    ASSERT_TRUE(huge.error) << path;
    EXPECT_EQ(huge.error->code, UrlErrorCode::dataLengthExceedsMaximum) << path;
    EXPECT_FALSE(huge.data);
  }
  session->maximumBodyBytes = UrlSession::kDefaultMaximumBodyBytes;
  auto whole = run(*session, requestFor(server.url("/huge")));
  ASSERT_FALSE(whole.error);
  EXPECT_EQ(whole.data->size(), 4u * 1024 * 1024);
}

TEST(UrlSession, RefusesWhatCannotBeSentSafely) {
  LoopbackHttpServer server(routes);
  auto session = UrlSession::makeEphemeral();
  UrlRequest injected = requestFor(server.url("/"));
  injected.headers = {{"X-Evil", "a\r\nX-Injected: b"}};
  auto r1 = run(*session, injected);
  ASSERT_TRUE(r1.error);
  EXPECT_EQ(r1.error->code, UrlErrorCode::badURL);
  UrlRequest splitMethod = requestFor(server.url("/"));
  splitMethod.method = "GET / HTTP/1.1\r\nX-Injected: b\r\n\r\nGET";
  UrlRequest flood = requestFor(server.url("/"));
  for (int i = 0; i < 25'000; ++i) flood.headers.emplace_back("X-" + std::to_string(i), "v");
  for (const UrlRequest& refused : {splitMethod, flood}) {
    auto r = run(*session, refused);
    ASSERT_TRUE(r.error);
    EXPECT_EQ(r.error->code, UrlErrorCode::badURL);
  }
  for (const char* url : {"", "file:///etc/passwd", "ftp://127.0.0.1/", "not a url"}) {
    auto r = run(*session, requestFor(url));
    ASSERT_TRUE(r.error) << url;
    EXPECT_EQ(r.error->code, UrlErrorCode::unsupportedURL) << url;
  }
  // TLS is required to talk https: a plain server fails the handshake.
  auto tls = run(*session, requestFor("https://127.0.0.1:" + std::to_string(server.port()) + "/", 1));
  ASSERT_TRUE(tls.error);
  EXPECT_FALSE(tls.data);
  EXPECT_TRUE(server.requests().empty());
}

TEST(UrlSession, HeaderFieldsAndUrlHelpers) {
  UrlRequest r;
  r.addValue("application/x-www-form-urlencoded", "Content-Type");
  r.addValue("text/plain", "content-type");
  EXPECT_EQ(r.value("CONTENT-TYPE"), "application/x-www-form-urlencoded,text/plain");
  r.setValue("a/b", "Content-Type");
  EXPECT_EQ(r.headers.size(), 1u);
  EXPECT_EQ(r.value("content-type"), "a/b");

  const std::pair<const char*, const char*> encodings[] = {
      {"http://h/a b", "http://h/a%20b"},       {"http://h/x%20y", "http://h/x%2520y"},
      {"http://h/p#frag", "http://h/p%23frag"}, {"http://h/?q=1&r=a+b", "http://h/?q=1&r=a+b"},
      {"http://h/ü\"", "http://h/%C3%BC%22"},
  };
  for (const auto& [in, out] : encodings) EXPECT_EQ(percentEncodeForQuery(in), out);

  for (const char* host : {"localhost", "127.0.0.1", "127.8.9.10", "::1", "[::1]"})
    EXPECT_TRUE(isLoopbackHost(host)) << host;
  for (const char* host : {"example.org", "10.0.0.1", "128.0.0.1", "::2", "localhost.example.org"}) {
    EXPECT_FALSE(isLoopbackHost(host)) << host;
  }
  EXPECT_EQ(urlSchemeAndHost("HTTPS://Example.ORG:8443/x"),
            std::make_pair(std::string("https"), std::string("example.org")));
  EXPECT_FALSE(urlSchemeAndHost(""));
}

TEST(UrlSession, SchemeAndHostOfUrls) {
  using Parts = std::pair<std::string, std::string>;
  const std::pair<const char*, std::optional<Parts>> cases[] = {
      {"http://example.org/", Parts{"http", "example.org"}},
      {"https://example.org", Parts{"https", "example.org"}},
      {"HTTPS://Example.ORG:8443/x", Parts{"https", "example.org"}},
      {"http://127.0.0.1:8080?q=1", Parts{"http", "127.0.0.1"}},
      {"http://user:secret@host.example/", Parts{"http", "host.example"}},
      {"http://evil.example@127.0.0.1/", Parts{"http", "127.0.0.1"}},
      {"http://127.0.0.1:80@evil.example/", Parts{"http", "evil.example"}},
      {"http://evil.example#@127.0.0.1/", Parts{"http", "evil.example"}},
      {"http://[::1]:8080/", Parts{"http", "[::1]"}},
      {"http://[FE80::A]/", Parts{"http", "[fe80::a]"}},
      {"http://host:/", Parts{"http", "host"}},
      {"ftp://files.example/a", Parts{"ftp", "files.example"}},
      {"http://bücher.example/", Parts{"http", "bücher.example"}},
      // Refused: no host, no authority, spaces and control characters,
      // what parsers read differently, a bad port or IPv6 address.
      {"", std::nullopt},
      {"http://", std::nullopt},
      {"http:///path", std::nullopt},
      {"http://:80/", std::nullopt},
      {"http://user@/", std::nullopt},
      {"http:/x", std::nullopt},
      {"http:x", std::nullopt},
      {"//example.org/", std::nullopt},
      {"example.org", std::nullopt},
      {"1http://example.org/", std::nullopt},
      {"http://exa mple.org/", std::nullopt},
      {"http://example.org/a b", std::nullopt},
      {"http://example.org/\r\nX: y", std::nullopt},
      {"http://example.org\t/", std::nullopt},
      {"http://a@b@127.0.0.1/", std::nullopt},
      {"http://evil.example\\@127.0.0.1/", std::nullopt},
      {"http://%31%32%37.0.0.1/", std::nullopt},
      {"http://host:99999/", std::nullopt},
      {"http://host:8o/", std::nullopt},
      {"http://[::1/", std::nullopt},
      {"http://[::1]x/", std::nullopt},
      {"http://[not-an-address]/", std::nullopt},
  };
  for (const auto& [url, parts] : cases) {
    EXPECT_EQ(urlSchemeAndHost(url), parts) << url;
    EXPECT_EQ(isHttpUrl(url), parts && (parts->first == "http" || parts->first == "https")) << url;
  }
}

TEST(UrlSession, CookiesStayWithTheSharedSessionOnly) {
  LoopbackHttpServer server([](const RecordedRequest& r) {
    HttpReply reply;
    if (r.target.rfind("/set/", 0) == 0) {
      reply.headers = {{"Set-Cookie", r.target.substr(5) + "; Path=/"}};
    } else if (r.target.rfind("/drop/", 0) == 0) {
      reply.headers = {{"Set-Cookie", r.target.substr(6) + "=; Path=/; Max-Age=0"}};
    } else {
      reply.body = r.header("Cookie").value_or("none");
    }
    return reply;
  });
  auto shared = UrlSession::shared();
  ASSERT_FALSE(run(*shared, requestFor(server.url("/set/sid=42"))).error);
  EXPECT_EQ(run(*shared, requestFor(server.url("/who"))).data, "sid=42");

  // Ephemeral sessions neither see the shared jar nor keep their own.
  auto ephemeral = UrlSession::makeEphemeral();
  EXPECT_EQ(run(*ephemeral, requestFor(server.url("/who"))).data, "none");
  ASSERT_FALSE(run(*ephemeral, requestFor(server.url("/set/tmp=1"))).error);
  EXPECT_EQ(run(*ephemeral, requestFor(server.url("/who"))).data, "none");
  EXPECT_EQ(run(*shared, requestFor(server.url("/who"))).data, "sid=42");

  // Two tasks at once each add their cookie: neither undoes the other.
  std::promise<void> first, second;
  shared->dataTask(requestFor(server.url("/set/a=1")), [&](DataTaskResult) { first.set_value(); });
  shared->dataTask(requestFor(server.url("/set/b=2")), [&](DataTaskResult) { second.set_value(); });
  first.get_future().wait();
  second.get_future().wait();
  auto all = run(*shared, requestFor(server.url("/who"))).data.value_or("");
  for (const char* cookie : {"sid=42", "a=1", "b=2"}) EXPECT_NE(all.find(cookie), std::string::npos) << all;

  // A cookie the server removes is gone from the jar.
  ASSERT_FALSE(run(*shared, requestFor(server.url("/drop/sid"))).error);
  all = run(*shared, requestFor(server.url("/who"))).data.value_or("");
  EXPECT_EQ(all.find("sid="), std::string::npos) << all;
  EXPECT_NE(all.find("a=1"), std::string::npos) << all;
}
