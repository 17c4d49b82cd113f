#pragma once
// The computer's public address and its country. An address-echo service
// answers the address as plain text; a geolocation service answers a JSON
// object whose "country_code" is used. Both services are settings in the
// standard defaults suite:
//   "com.kelvane.Ostravo.AddressEchoURL"   default "https://api64.ipify.org/"
//   "com.kelvane.Ostravo.GeolocationURL"   default "https://ipapi.co/{address}/json/"
// A geolocation URL containing "{address}" gets the address in its place;
// any other value is a base URL followed by "/api/lookup/" and the address.
// Both must be https; plain http is accepted only for a loopback host (as
// tests use). A setting that breaks this is logged and the default is used.
//
// Answers are checked: the echo answer needs a 2xx status, at most
// kMaximumEchoBytes and must be an IPv4 or IPv6 address once trimmed; the
// country code needs a 2xx status and two ASCII letters. Anything else
// leaves the field absent (shown as "-"), and without an address no
// country request is made; a lookup that leaves a field absent logs one
// line saying why. Completions run on the web worker's thread.

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "Baselith/Foundation/WebRequest.h"

namespace Sondex {

class ExternalIp {
 public:
  std::optional<std::string> ip;
  std::optional<std::string> countryCode;
};

// The decoded geolocation answer.
struct IPInfo {
  std::optional<std::string> ip;           // "ip"
  std::optional<std::string> countryCode;  // "country_code"
  std::optional<std::string> countryName;  // "country"

  // Absent when the text is not a JSON object or a key holds a value that is
  // neither text nor null.
  static std::optional<IPInfo> decode(std::string_view json);
  std::string encode() const;
  friend bool operator==(const IPInfo&, const IPInfo&) = default;
};

enum class IpType { ip4, ip6 };
std::string rawValue(IpType type);  // "IPv4", "IPv6"
std::optional<IpType> ipTypeFromRawValue(std::string_view raw);

class Ip {
 public:
  using Completion = std::function<void(std::shared_ptr<ExternalIp>)>;
  using AsyncCompletion = std::function<void(Baselith::WebResult<std::shared_ptr<ExternalIp>>)>;

  static constexpr const char* kEchoUrlKey = "com.kelvane.Ostravo.AddressEchoURL";
  static constexpr const char* kGeolocationUrlKey = "com.kelvane.Ostravo.GeolocationURL";
  static constexpr const char* kDefaultEchoUrl = "https://api64.ipify.org/";
  static constexpr const char* kDefaultGeolocationUrl = "https://ipapi.co/{address}/json/";
  static constexpr std::size_t kMaximumEchoBytes = 128;

  // The completion is called exactly once.
  static void fetchExternalIp(const std::string& name, const std::string& version, Completion completion);
  static void fetchExternalIpWithUserAgent(const std::string& userAgent, Completion completion);
  // Fails with the error of a failed request; otherwise as above.
  static void fetchExternalIpAsync(const std::string& name, const std::string& version, AsyncCompletion completion);
  static void fetchExternalIpWithUserAgentAsync(const std::string& userAgent, AsyncCompletion completion);

  // The address in an echo answer (trimmed), absent unless it is IPv4 or IPv6.
  static std::optional<std::string> addressFromEcho(std::string_view body);
  static bool isCountryCode(std::string_view code);
  // The service URLs from the settings (see above).
  static std::string echoUrl();
  static std::string countryUrl(const std::string& address);
};

// Keeps the newest public address of overlapping lookups: an answer is
// taken only when no lookup started after it has answered already, so an
// older answer never replaces a newer one.
class ExternalIpTracker {
 public:
  using Lookup = std::function<void(Ip::Completion)>;
  using Accepted = std::function<void(const ExternalIp&)>;

  // The default lookup is Ip::fetchExternalIp with that name and version.
  ExternalIpTracker(std::string name, std::string version);
  explicit ExternalIpTracker(Lookup lookup);

  // Starts a lookup; `accepted` is called (on the completing thread) when
  // its answer is taken.
  void refresh(Accepted accepted = nullptr);
  ExternalIp current() const;

 private:
  struct State {
    std::mutex mutex;
    std::uint64_t started = 0;
    std::uint64_t applied = 0;
    ExternalIp latest;
  };
  Lookup lookup_;
  std::shared_ptr<State> state_ = std::make_shared<State>();
};

}  // namespace Sondex
