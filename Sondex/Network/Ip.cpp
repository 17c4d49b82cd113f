/*
 * Finds the public address in two chained web requests: the echo answer is checked as an address,
 * and only then is the country asked for with that address in the URL. The service URLs are read
 * from the settings at each lookup. The plain calls hand back a result with absent fields when
 * something fails, while the async calls pass on the error of a request that failed.
 * ExternalIpTracker numbers the lookups it starts and keeps its state in a shared block that their
 * callbacks hold.
 */
#include "Sondex/Network/Ip.h"

#include <nlohmann/json.hpp>

#include "platform/core/Log.h"
#include "platform/core/UrlSession.h"
#include "platform/core/UserDefaults.h"
#include "platform/kernel/net/Resolver.h"

namespace Sondex {

using Baselith::WebRequest;
using Baselith::WebResult;

namespace {

constexpr std::string_view kCategory = "Sondex/public-address";

std::string trimmed(std::string_view s) {
  constexpr std::string_view space = " \t\r\n\v\f";
  size_t b = s.find_first_not_of(space);
  if (b == std::string_view::npos) return "";
  size_t e = s.find_last_not_of(space);
  return std::string(s.substr(b, e - b + 1));
}

// https, or plain http to this machine.
bool acceptableServiceUrl(const std::string& url) {
  auto parts = platform::urlSchemeAndHost(url);
  if (!parts) return false;
  if (parts->first == "https") return true;
  return parts->first == "http" && platform::isLoopbackHost(parts->second);
}

// Reads a URL setting, falling back when it is not set or breaks the URL rule. The check runs on a
// probe with a numeric address in place of the placeholder, so that the braces do not reach the
// URL parser; the returned text still holds the placeholder, which countryUrl() fills.
std::string setting(const char* key, const char* fallback) {
  auto defaults = platform::UserDefaults::standard();
  auto value = defaults ? defaults->stringValue(key) : std::nullopt;
  if (!value) return fallback;
  std::string probe = *value;
  // 9 is the length of "{address}"; only the first occurrence is replaced, as in countryUrl().
  if (auto at = probe.find("{address}"); at != std::string::npos) probe.replace(at, 9, "192.0.2.1");
  if (!acceptableServiceUrl(probe)) {
    platform::logWarning(kCategory, "setting {} = {} is not an https URL; using {}", key, platform::loggable(*value),
                         fallback);
    return fallback;
  }
  return *value;
}

// Why a request gave nothing usable, for the one log line of a failed lookup.
std::string failure(const char* service, const std::optional<platform::HttpResponse>& response,
                    const std::optional<platform::UrlError>& error) {
  if (error)
    return fmt::format("the {} service could not be reached ({})", service, platform::loggable(error->message));
  if (response && !response->isSuccess())
    return fmt::format("the {} service answered {}", service, response->statusCode);
  return fmt::format("the {} service's answer is not usable", service);
}

void logFailure(const std::string& why) {
  platform::logWarning(kCategory, "The public address could not be looked up: {}", why);
}

// A missing response arrives here as status 0 and so fails the range test. The code keeps the
// letter case the service sent.
std::optional<std::string> countryCodeFrom(const std::optional<std::string>& body, long status) {
  if (!body || status < 200 || status > 299) return std::nullopt;
  auto info = IPInfo::decode(*body);
  if (!info || !info->countryCode || !Ip::isCountryCode(*info->countryCode)) return std::nullopt;
  return info->countryCode;
}

}  // namespace

// ---- IPInfo and IpType ----

std::optional<IPInfo> IPInfo::decode(std::string_view json) {
  // With exceptions turned off, malformed text yields a discarded value instead of a throw.
  auto parsed = nlohmann::json::parse(json.begin(), json.end(), nullptr, false);
  if (parsed.is_discarded() || !parsed.is_object()) return std::nullopt;
  IPInfo info;
  for (auto [key, field] : {std::pair{"ip", &info.ip}, std::pair{"country_code", &info.countryCode},
                            std::pair{"country", &info.countryName}}) {
    auto found = parsed.find(key);
    if (found == parsed.end() || found->is_null()) continue;
    // One wrongly typed field rejects the whole answer: a number under "country" loses a good
    // "country_code" as well.
    if (!found->is_string()) return std::nullopt;
    *field = found->get<std::string>();
  }
  return info;
}

std::string IPInfo::encode() const {
  // The ordered type keeps the keys in the order they are set; absent fields are left out, so an
  // empty IPInfo gives "{}".
  nlohmann::ordered_json out = nlohmann::ordered_json::object();
  if (ip) out["ip"] = *ip;
  if (countryCode) out["country_code"] = *countryCode;
  if (countryName) out["country"] = *countryName;
  return out.dump();
}

std::string rawValue(IpType type) { return type == IpType::ip4 ? "IPv4" : "IPv6"; }

std::optional<IpType> ipTypeFromRawValue(std::string_view raw) {
  if (raw == "IPv4") return IpType::ip4;
  if (raw == "IPv6") return IpType::ip6;
  return std::nullopt;
}

// ---- Checks and settings ----

std::optional<std::string> Ip::addressFromEcho(std::string_view body) {
  // Measured before trimming, so surrounding whitespace counts towards the limit.
  if (body.size() > kMaximumEchoBytes) return std::nullopt;
  std::string text = trimmed(body);
  if (platform::kernel::isNumericAddress(text)) return text;
  return std::nullopt;
}

bool Ip::isCountryCode(std::string_view code) {
  auto letter = [](char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); };
  return code.size() == 2 && letter(code[0]) && letter(code[1]);
}

std::string Ip::echoUrl() { return setting(kEchoUrlKey, kDefaultEchoUrl); }

std::string Ip::countryUrl(const std::string& address) {
  std::string url = setting(kGeolocationUrlKey, kDefaultGeolocationUrl);
  if (auto at = url.find("{address}"); at != std::string::npos) return url.replace(at, 9, address);
  while (!url.empty() && url.back() == '/') url.pop_back();
  // Trailing slashes are gone by now, so a base with or without one gives the same path.
  return url + "/api/lookup/" + address;
}

// ---- Lookups ----

void Ip::fetchExternalIp(const std::string& name, const std::string& version, Completion completion) {
  fetchExternalIpWithUserAgent(name + "/" + version, std::move(completion));
}

void Ip::fetchExternalIpWithUserAgent(const std::string& userAgent, Completion completion) {
  WebRequest::getWithHeaders(echoUrl(), {{"User-Agent", userAgent}},
                             [completion = std::move(completion)](auto data, auto response, auto error) {
                               // Shared because the second request's callback fills it after this
                               // one has returned.
                               auto result = std::make_shared<ExternalIp>();
                               if (data && WebRequest::isSuccess(response)) result->ip = addressFromEcho(*data);
                               if (!result->ip) {
                                 logFailure(failure("address", response, error));
                                 return completion(result);
                               }
                               WebRequest::getWithHeaders(countryUrl(*result->ip), {},
                                                          [result, completion](auto body, auto answer, auto failed) {
                                                            // A failed country request still completes with the
                                                            // address found.
                                                            result->countryCode =
                                                                countryCodeFrom(body, answer ? answer->statusCode : 0);
                                                            if (!result->countryCode)
                                                              logFailure(failure("country", answer, failed));
                                                            completion(result);
                                                          });
                             });
}

void Ip::fetchExternalIpAsync(const std::string& name, const std::string& version, AsyncCompletion completion) {
  fetchExternalIpWithUserAgentAsync(name + "/" + version, std::move(completion));
}

void Ip::fetchExternalIpWithUserAgentAsync(const std::string& userAgent, AsyncCompletion completion) {
  using Result = WebResult<std::shared_ptr<ExternalIp>>;
  WebRequest::requestAsync(
      "GET", echoUrl(), {{"User-Agent", userAgent}}, [completion = std::move(completion)](auto echo) {
        // Only a request that failed outright is an error; an answer with a bad status or an
        // unusable body completes with an empty result.
        if (!echo.ok()) return completion(Result{std::nullopt, echo.error});
        auto result = std::make_shared<ExternalIp>();
        if (echo.value->response.isSuccess()) result->ip = addressFromEcho(echo.value->data);
        if (!result->ip) return completion(Result{result, std::nullopt});
        WebRequest::getAsync(countryUrl(*result->ip), [result, completion](auto country) {
          // The address already found is not delivered here, unlike in the plain call, which hands
          // it over without a country.
          if (!country.ok()) return completion(Result{std::nullopt, country.error});
          result->countryCode = countryCodeFrom(country.value->data, country.value->response.statusCode);
          completion(Result{result, std::nullopt});
        });
      });
}

// ---- Tracker ----

ExternalIpTracker::ExternalIpTracker(std::string name, std::string version)
    : lookup_([name = std::move(name), version = std::move(version)](Ip::Completion done) {
        Ip::fetchExternalIp(name, version, std::move(done));
      }) {}

ExternalIpTracker::ExternalIpTracker(Lookup lookup) : lookup_(std::move(lookup)) {}

// Tickets run 1, 2, 3 in starting order. If lookup 2 answers before lookup 1, applied becomes 2
// and the late answer with ticket 1 is dropped without calling its `accepted`; if 1 answers first,
// both are taken in turn.
void ExternalIpTracker::refresh(Accepted accepted) {
  std::uint64_t ticket;
  {
    std::lock_guard lock(state_->mutex);
    ticket = ++state_->started;
  }
  // Called without the lock, because a lookup may complete before it returns and its callback
  // locks the same mutex. The callback holds the state, not the tracker, so it can run after the
  // tracker is destroyed.
  lookup_([state = state_, ticket, accepted = std::move(accepted)](std::shared_ptr<ExternalIp> result) {
    ExternalIp taken;
    {
      std::lock_guard lock(state->mutex);
      if (ticket <= state->applied) return;  // a newer lookup has answered already
      state->applied = ticket;
      state->latest = result ? *result : ExternalIp{};
      taken = state->latest;
    }
    // Runs after the lock is released, on a copy, so `accepted` may call current() without a
    // deadlock.
    if (accepted) accepted(taken);
  });
}

ExternalIp ExternalIpTracker::current() const {
  std::lock_guard lock(state_->mutex);
  return state_->latest;
}

}  // namespace Sondex
