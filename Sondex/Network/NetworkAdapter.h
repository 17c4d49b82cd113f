#pragma once
// One network interface as the network controller knows it: identity,
// display facts, the baselines of its byte counters, the latest rates (bytes
// per second), the bytes counted by the latest reading, the largest rates,
// fixed-length rate histories and, for a wireless interface, its radio facts.
//
// Counters are the kernel's 64-bit totals. A counter below its baseline
// means the counters began anew (the interface was re-created): that reading
// counts nothing. Shared by reference; used on the main thread only.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Sondex/Network/AdapterType.h"
#include "platform/kernel/net/Wireless.h"

namespace Sondex {

// The security kind of a wireless network; WifiSecurity::None is an open one.
using WifiSecurity = platform::kernel::WifiSecurity;

class NetworkAdapter {
 public:
  // historySize below 0 counts as 0.
  NetworkAdapter(std::string identifier, std::int64_t historySize);

  // True when the security of the network is known and it is not open.
  bool isSecure() const;

  // Zeroes the histories at the new length: historySize values each, and
  // 2 x historySize for the two maximum windows. Baselines, rates and the
  // maxima since construction stay.
  void resetHistories(std::int64_t historySize);

  // The largest of the last 2 x historySize rates pushed (0 before any).
  double maximumDownload() const;
  double maximumUpload() const;

  // One reading of the sent and received byte counters; elapsed is the
  // seconds since the previous reading. The first reading of each direction
  // is its baseline (rate 0). elapsed <= 0 gives the byte difference itself
  // as the rate.
  void updateUpload(std::uint64_t counter, double elapsed);
  void updateDownload(std::uint64_t counter, double elapsed);

  // The interface's counters began anew though they may not have gone down
  // (it was deleted and made again): the next reading of each direction
  // counts nothing and becomes the new baseline.
  void counterReset();

  // The interface was not read this time (it is gone, or nothing was
  // measured): rates and the bytes of the latest reading become 0, so no
  // reading is ever counted twice. Baselines and histories stay.
  void missedReading();

  // Sets the rate and raises the maximum since construction; no history change.
  void setDownloadRate(std::uint64_t rate);
  void setUploadRate(std::uint64_t rate);

  // Offers a rate to the histories: the first two rates of each direction
  // are not kept; from the third on, the oldest value leaves both windows.
  void pushDownloadHistory(std::uint64_t rate);
  void pushUploadHistory(std::uint64_t rate);

  // Fields.
  bool firstUploadRefresh() const { return upload_.first; }
  bool firstDownloadRefresh() const { return download_.first; }
  const std::string& identifier() const { return identifier_; }
  const std::optional<std::string>& name() const { return name_; }
  void setName(std::optional<std::string> value) { name_ = std::move(value); }
  std::uint64_t oldDownload() const { return download_.old; }
  std::uint64_t oldUpload() const { return upload_.old; }
  // Current rates, bytes per second.
  std::uint64_t downloadBytesDiff() const { return download_.rate; }
  std::uint64_t uploadBytesDiff() const { return upload_.rate; }
  // Bytes counted by the latest reading (the traffic of one refresh).
  std::uint64_t downloadBytesDelta() const { return download_.delta; }
  std::uint64_t uploadBytesDelta() const { return upload_.delta; }
  std::uint64_t maxUploadBytes() const { return upload_.max; }
  std::uint64_t maxDownloadBytes() const { return download_.max; }
  // Oldest first.
  std::vector<double> maxDownloadHistory() const { return download_.maxHistory.values(); }
  std::vector<double> maxUploadHistory() const { return upload_.maxHistory.values(); }
  std::vector<double> historyDownload() const { return download_.history.values(); }
  std::vector<double> historyUpload() const { return upload_.history.values(); }
  // Rates offered to the histories so far, up to 2.
  int downloads() const { return download_.offered; }
  int uploads() const { return upload_.offered; }
  AdapterType type() const { return type_; }
  void setType(AdapterType value) { type_ = value; }
  const std::optional<std::string>& ipv4() const { return ipv4_; }
  void setIpv4(std::optional<std::string> value) { ipv4_ = std::move(value); }
  const std::optional<std::string>& ipv6() const { return ipv6_; }
  void setIpv6(std::optional<std::string> value) { ipv6_ = std::move(value); }
  // The interface index the counters were last read under (absent before).
  std::optional<int> interfaceIndex() const { return interfaceIndex_; }
  void setInterfaceIndex(std::optional<int> value) { interfaceIndex_ = value; }
  // Radio facts (dBm, Mbit/s); absent for an interface that is not wireless.
  std::optional<int> noise() const { return noise_; }
  void setNoise(std::optional<int> value) { noise_ = value; }
  std::optional<double> transmitRate() const { return transmitRate_; }
  void setTransmitRate(std::optional<double> value) { transmitRate_ = value; }
  std::optional<int> rssiValue() const { return rssiValue_; }
  void setRssiValue(std::optional<int> value) { rssiValue_ = value; }
  const std::optional<std::string>& serviceSetIdentifier() const { return serviceSetIdentifier_; }
  void setServiceSetIdentifier(std::optional<std::string> value) { serviceSetIdentifier_ = std::move(value); }
  std::optional<WifiSecurity> security() const { return security_; }
  void setSecurity(std::optional<WifiSecurity> value) { security_ = value; }

 private:
  // A fixed-length window of rates, oldest first, kept as a ring so that a
  // push moves nothing.
  class RateWindow {
   public:
    void reset(size_t length);
    void push(double value);
    std::vector<double> values() const;
    double maximum() const;

   private:
    std::vector<double> ring_;
    size_t oldest_ = 0;
  };

  struct Direction {
    bool first = true;
    bool restarted = false;
    std::uint64_t old = 0;
    std::uint64_t rate = 0;
    std::uint64_t delta = 0;
    std::uint64_t max = 0;
    RateWindow history;
    RateWindow maxHistory;
    int offered = 0;
  };

  static void update(Direction& direction, std::uint64_t counter, double elapsed);
  static void setRate(Direction& direction, std::uint64_t rate);
  static void push(Direction& direction, std::uint64_t rate);

  std::string identifier_;
  std::optional<std::string> name_;
  Direction upload_;
  Direction download_;
  AdapterType type_ = AdapterType::unknown;
  std::optional<std::string> ipv4_;
  std::optional<std::string> ipv6_;
  std::optional<int> interfaceIndex_;
  std::optional<int> noise_;
  std::optional<double> transmitRate_;
  std::optional<int> rssiValue_;
  std::optional<std::string> serviceSetIdentifier_;
  std::optional<WifiSecurity> security_;
};

using NetworkAdapterRef = std::shared_ptr<NetworkAdapter>;

// The rate of a byte difference over elapsed seconds, truncated: the
// difference times 1.0 / elapsed; the difference itself for elapsed <= 0.
// A product beyond the 64-bit range saturates; a non-number gives 0.
std::uint64_t rateOf(std::uint64_t difference, double elapsed);

}  // namespace Sondex
