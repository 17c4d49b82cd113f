/*
 * Runs the external address lookup against a loopback HTTP server that plays both the echo service
 * and the country service, and checks the result, the log lines and the requests sent. The fixture
 * points both service settings at that server inside a temporary defaults root, so a test changes
 * the outcome by swapping the canned replies or overwriting one setting. Completions are handed
 * back through promises. The last two suites need no server: one answers the tracker's lookups by
 * hand in a chosen order, the other checks the JSON form of the country answer and the address
 * type names.
 */
#include <gtest/gtest.h>

#include <future>

#include "Sondex/Network/Ip.h"
#include "platform/core/UserDefaults.h"
#include "tests/support/LogCapture.h"
#include "tests/support/LoopbackHttpServer.h"
#include "tests/support/TempFolder.h"

using namespace Sondex;
using testing_support::HttpReply;
using testing_support::LoopbackHttpServer;
using testing_support::RecordedRequest;

namespace {
struct Services {
  int echoStatus = 200;
  std::string echoBody;
  int geoStatus = 200;
  std::string geoBody;
};

class IpTest : public ::testing::Test {
 protected:
  // The order of these members matters. The defaults root needs the folder's path, and the server
  // comes last so that it is destroyed first, before the mutex and replies its handler uses.
  testing_support::TempFolder folder;
  platform::ScopedDefaultsRoot root{folder.path()};
  Services services;
  std::mutex mutex;
  LoopbackHttpServer server{[this](const RecordedRequest& r) {
    std::lock_guard lock(mutex);
    HttpReply reply;
    // rfind with position 0 can match only at the start, so these are prefix tests. Any other
    // target, such as "/", gets the echo reply.
    bool geo = r.target.rfind("/api/lookup/", 0) == 0 || r.target.rfind("/geo/", 0) == 0;
    reply.status = geo ? services.geoStatus : services.echoStatus;
    reply.body = geo ? services.geoBody : services.echoBody;
    return reply;
  }};

  void SetUp() override {
    auto defaults = platform::UserDefaults::standard();
    defaults->set(Ip::kEchoUrlKey, server.url("/"));
    defaults->set(Ip::kGeolocationUrlKey, server.url("/"));
  }

  // Turns the callback form into a blocking call. The callback refers to locals of this function,
  // so get() must not return before it has delivered its result.
  std::shared_ptr<ExternalIp> lookup() {
    std::promise<std::shared_ptr<ExternalIp>> p;
    auto f = p.get_future();
    int calls = 0;
    Ip::fetchExternalIp("Ostravo", "2.1", [&](auto result) {
      // Counted before set_value, whose hand-over to get() makes the new count visible to the
      // waiting thread.
      ++calls;
      p.set_value(result);
    });
    EXPECT_EQ(f.wait_for(std::chrono::seconds(30)), std::future_status::ready);
    auto result = f.get();
    EXPECT_EQ(calls, 1);
    return result;
  }
};
}  // namespace

TEST_F(IpTest, AddressAndCountryFromCheckedAnswers) {
  struct Case {
    const char* label;
    int echoStatus;
    std::string echo;
    int geoStatus;
    std::string geo;
    std::optional<std::string> ip, code;
    // Whether a second request is expected at all. It can be true without a code, as in "code
    // null", where the country service was asked but had nothing usable.
    bool countryAsked;
  };
  // The address in this answer is not compared with the echoed one: the IPv6 row still takes "DE"
  // from it.
  const std::string de = R"({"ip":"203.0.113.7","country_code":"DE","country":"Germany"})";
  // Blanks around the address are dropped, yet they count towards its length: "too long" is 11
  // characters plus 200 blanks and is refused, though trimming would leave a valid address. In "ip
  // is a number" one member of the wrong type costs the valid code beside it.
  const Case cases[] = {
      {"plain answer", 200, "203.0.113.7\n", 200, de, "203.0.113.7", "DE", true},
      {"IPv6 with blanks", 200, "  2001:db8::1 \r\n", 200, de, "2001:db8::1", "DE", true},
      {"empty echo", 200, "", 200, de, std::nullopt, std::nullopt, false},
      {"not UTF-8", 200, "\xff\xfe\xfd", 200, de, std::nullopt, std::nullopt, false},
      {"error page", 200, "<html>busy</html>", 200, de, std::nullopt, std::nullopt, false},
      {"echo status 500", 500, "203.0.113.7", 200, de, std::nullopt, std::nullopt, false},
      {"too long", 200, "203.0.113.7" + std::string(200, ' '), 200, de, std::nullopt, std::nullopt, false},
      {"code null", 200, "203.0.113.7", 200, R"({"country_code":null})", "203.0.113.7", std::nullopt, true},
      {"code missing", 200, "203.0.113.7", 200, R"({"country":"Germany"})", "203.0.113.7", std::nullopt, true},
      {"ip is a number", 200, "203.0.113.7", 200, R"({"ip":5,"country_code":"DE"})", "203.0.113.7", std::nullopt, true},
      {"three letters", 200, "203.0.113.7", 200, R"({"country_code":"DEU"})", "203.0.113.7", std::nullopt, true},
      {"not letters", 200, "203.0.113.7", 200, R"({"country_code":"D1"})", "203.0.113.7", std::nullopt, true},
      {"not JSON", 200, "203.0.113.7", 200, "DE", "203.0.113.7", std::nullopt, true},
      {"geo status 404", 200, "203.0.113.7", 404, de, "203.0.113.7", std::nullopt, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    {
      // The lock must end with this block. The handler takes the same mutex, so holding it during
      // lookup() would keep the server from answering.
      std::lock_guard lock(mutex);
      services = {c.echoStatus, c.echo, c.geoStatus, c.geo};
    }
    // The server's list grows over the rows, so this row's requests start at this index.
    size_t before = server.requests().size();
    testing_support::LogCapture log;
    auto result = lookup();
    EXPECT_EQ(result->ip, c.ip);
    EXPECT_EQ(result->countryCode, c.code);
    // A lookup that leaves anything out says so, once.
    const bool failed = !c.ip || !c.code;
    EXPECT_EQ(log.lines().size(), failed ? 1u : 0u) << testing::PrintToString(log.lines());
    if (failed) {
      EXPECT_TRUE(log.contains("The public address could not be looked up"));
    }
    auto requests = server.requests();
    // An ASSERT, because the lines below index into the list.
    ASSERT_EQ(requests.size() - before, c.countryAsked ? 2u : 1u);
    EXPECT_EQ(requests[before].header("User-Agent"), "Ostravo/2.1");
    if (c.countryAsked) {
      // The address is sent in its trimmed form, without the newline or blanks of the echo answer.
      EXPECT_EQ(requests[before + 1].target, "/api/lookup/" + *c.ip);
    }
  }
}

TEST_F(IpTest, AServiceThatCannotBeReachedIsLoggedOnce) {
  // Starting a server and destroying it yields a loopback URL on which nothing listens any more.
  auto closed = std::make_unique<LoopbackHttpServer>([](const RecordedRequest&) { return HttpReply{}; });
  const std::string closedUrl = closed->url("/");
  closed.reset();
  platform::UserDefaults::standard()->set(Ip::kEchoUrlKey, closedUrl);
  testing_support::LogCapture log;
  auto result = lookup();
  EXPECT_FALSE(result->ip);
  ASSERT_EQ(log.lines().size(), 1u);
  EXPECT_TRUE(log.contains("the address service could not be reached")) << log.lines()[0];
}

TEST_F(IpTest, AsynchronousFormsReportFailedRequests) {
  services = {200, "198.51.100.4", 200, R"({"country_code":"fr"})"};
  auto run = [] {
    std::promise<Baselith::WebResult<std::shared_ptr<ExternalIp>>> p;
    auto f = p.get_future();
    Ip::fetchExternalIpAsync("Ostravo", "2.1", [&](auto r) { p.set_value(r); });
    EXPECT_EQ(f.wait_for(std::chrono::seconds(30)), std::future_status::ready);
    return f.get();
  };
  auto ok = run();
  ASSERT_TRUE(ok.ok());
  EXPECT_EQ((*ok.value)->ip, "198.51.100.4");
  // The lower-case code is passed on as received.
  EXPECT_EQ((*ok.value)->countryCode, "fr");

  // The country service cannot be reached: the whole lookup fails.
  auto closed = std::make_unique<LoopbackHttpServer>([](const RecordedRequest&) { return HttpReply{}; });
  std::string closedUrl = closed->url("/");
  closed.reset();
  // The echo setting still points at the running server, so the error comes from the second step.
  platform::UserDefaults::standard()->set(Ip::kGeolocationUrlKey, closedUrl);
  auto failed = run();
  ASSERT_FALSE(failed.ok());
  EXPECT_EQ(failed.error->code, platform::UrlErrorCode::cannotConnectToHost);
}

TEST_F(IpTest, ServiceSettingsMustBeSafe) {
  auto defaults = platform::UserDefaults::standard();
  // A setting with "{address}" has the address put in its place; one without, as below, gets
  // "api/lookup/" and the address appended.
  defaults->set(Ip::kGeolocationUrlKey, server.url("/geo/{address}/json"));
  EXPECT_EQ(Ip::countryUrl("2001:db8::1"), server.url("/geo/2001:db8::1/json"));
  defaults->set(Ip::kGeolocationUrlKey, "https://geo.example.org/");
  EXPECT_EQ(Ip::countryUrl("192.0.2.1"), "https://geo.example.org/api/lookup/192.0.2.1");

  testing_support::LogCapture log;
  // Plain http is refused for a remote name and for a private address alike, and a loopback host
  // does not excuse the ftp scheme. Each refusal falls back to the default.
  for (const char* unsafe : {"http://echo.example.org/", "ftp://127.0.0.1/", "not a url", "http://10.0.0.1/"}) {
    defaults->set(Ip::kEchoUrlKey, unsafe);
    EXPECT_EQ(Ip::echoUrl(), Ip::kDefaultEchoUrl) << unsafe;
  }
  EXPECT_TRUE(log.contains("not an https URL"));
  defaults->remove(Ip::kEchoUrlKey);
  defaults->remove(Ip::kGeolocationUrlKey);
  EXPECT_EQ(Ip::echoUrl(), "https://api64.ipify.org/");
  EXPECT_EQ(Ip::countryUrl("192.0.2.1"), "https://ipapi.co/192.0.2.1/json/");
}

TEST(ExternalIpTracker, AnOlderAnswerNeverReplacesANewerOne) {
  std::vector<Ip::Completion> pending;
  // The injected fetch only stores the completion, so pending[n] belongs to the refresh with index
  // n and can be answered at any time.
  ExternalIpTracker tracker([&](Ip::Completion done) { pending.push_back(std::move(done)); });
  auto answer = [](const char* ip) {
    auto r = std::make_shared<ExternalIp>();
    r->ip = ip;
    return r;
  };
  std::vector<std::string> accepted;
  auto record = [&](const ExternalIp& ip) { accepted.push_back(ip.ip.value_or("-")); };
  tracker.refresh(record);  // at start
  tracker.refresh(record);  // after an interface change
  ASSERT_EQ(pending.size(), 2u);
  pending[1](answer("198.51.100.2"));  // the newer lookup answers first
  pending[0](answer("203.0.113.1"));   // the older answer arrives late
  EXPECT_EQ(tracker.current().ip, "198.51.100.2");
  // The late answer is not reported to the callback either.
  EXPECT_EQ(accepted, std::vector<std::string>{"198.51.100.2"});

  tracker.refresh(record);
  tracker.refresh(record);
  // Taken although a newer lookup is already under way: an answer is measured against those
  // accepted before it, not against the latest request.
  pending[2](answer("192.0.2.3"));  // in order: both are taken
  pending[3](answer("192.0.2.4"));
  EXPECT_EQ(tracker.current().ip, "192.0.2.4");
  EXPECT_EQ(accepted.size(), 3u);
}

TEST(IPInfo, DecodeAndEncode) {
  auto full = IPInfo::decode(R"({"ip":"192.0.2.1","country_code":"NL","country":"Netherlands","extra":[1]})");
  ASSERT_TRUE(full);
  EXPECT_EQ(full->countryCode, "NL");
  EXPECT_EQ(full->countryName, "Netherlands");
  EXPECT_EQ(full->encode(), R"({"ip":"192.0.2.1","country_code":"NL","country":"Netherlands"})");
  // A null member counts as missing, while a member of the wrong type, as in the list below, fails
  // the whole decode. Unknown members such as "extra" are ignored.
  EXPECT_EQ(IPInfo::decode(R"({"country":null})"), IPInfo{});
  EXPECT_EQ(IPInfo{}.encode(), "{}");
  for (const char* bad : {"", "[]", "\"x\"", R"({"country":1})", "{"}) EXPECT_FALSE(IPInfo::decode(bad)) << bad;

  EXPECT_EQ(rawValue(IpType::ip4), "IPv4");
  EXPECT_EQ(ipTypeFromRawValue("IPv6"), IpType::ip6);
  EXPECT_FALSE(ipTypeFromRawValue("ipv6"));
}
