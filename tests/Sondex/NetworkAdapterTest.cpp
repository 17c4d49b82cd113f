/*
 * Checks the traffic bookkeeping of one network interface, using literal counters in place of a
 * real one. A byte counter goes in with the seconds elapsed; out come the bytes since the last
 * reading, a rate, the highest rate so far and two histories, separately for each direction. The
 * first counter is only a baseline, and a decrease or a marked restart sets a new one. The first
 * two rates are held back from the histories, which is why several tests feed extra readings
 * before they expect an entry.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "Sondex/Network/NetworkAdapter.h"

using namespace Sondex;

namespace {

// Histories start filled with zeros at their full length, so comparing with this checks the size
// as well.
std::vector<double> zeros(size_t n) { return std::vector<double>(n, 0.0); }

}  // namespace

TEST(AdapterType, RawValues) {
  for (auto type : {AdapterType::unknown, AdapterType::IEEE80211, AdapterType::ETHERNET}) {
    EXPECT_EQ(adapterTypeFromRawValue(rawValue(type)), type);
  }
  EXPECT_EQ(rawValue(AdapterType::ETHERNET), "Ethernet");
  EXPECT_EQ(rawValue(AdapterType::unknown), "Unknown");
  EXPECT_FALSE(adapterTypeFromRawValue("ethernet"));  // case matters
  EXPECT_FALSE(adapterTypeFromRawValue("Bridge"));
  EXPECT_FALSE(adapterTypeFromRawValue(""));
}

TEST(NetworkAdapter, StartsEmpty) {
  NetworkAdapter adapter("en0", 3);
  EXPECT_EQ(adapter.identifier(), "en0");
  EXPECT_TRUE(adapter.firstDownloadRefresh());
  EXPECT_TRUE(adapter.firstUploadRefresh());
  EXPECT_EQ(adapter.historyDownload(), zeros(3));
  // The second history is twice as long as the first: 2 x 3 entries.
  EXPECT_EQ(adapter.maxUploadHistory(), zeros(6));
  EXPECT_EQ(adapter.type(), AdapterType::unknown);
  EXPECT_FALSE(adapter.name());
  EXPECT_FALSE(adapter.rssiValue());
  EXPECT_EQ(adapter.maximumDownload(), 0);
  // A negative size gives an empty history; converted to an unsigned length it would be enormous.
  EXPECT_EQ(NetworkAdapter("x", -4).historyUpload(), zeros(0));
}

TEST(NetworkAdapter, FirstReadingIsABaselineAndTheFirstTwoRatesStayOutOfTheHistories) {
  NetworkAdapter adapter("en0", 3);
  adapter.updateDownload(5000, 1.0);
  EXPECT_FALSE(adapter.firstDownloadRefresh());
  EXPECT_TRUE(adapter.firstUploadRefresh());  // the directions are independent
  EXPECT_EQ(adapter.oldDownload(), 5000u);
  EXPECT_EQ(adapter.downloadBytesDiff(), 0u);
  EXPECT_EQ(adapter.downloadBytesDelta(), 0u);
  EXPECT_EQ(adapter.maxDownloadBytes(), 0u);
  // The baseline reading yields no rate, so it does not use up one of the two that are held back.
  EXPECT_EQ(adapter.downloads(), 0);

  adapter.updateDownload(6000, 1.0);
  EXPECT_EQ(adapter.downloadBytesDiff(), 1000u);
  EXPECT_EQ(adapter.downloads(), 1);
  adapter.updateDownload(8000, 1.0);
  EXPECT_EQ(adapter.downloadBytesDiff(), 2000u);
  EXPECT_EQ(adapter.maxDownloadBytes(), 2000u);
  EXPECT_EQ(adapter.downloads(), 2);
  EXPECT_EQ(adapter.historyDownload(), zeros(3));
  EXPECT_EQ(adapter.maximumDownload(), 0);

  adapter.updateDownload(8500, 1.0);
  // 8500 - 8000 over one second. New rates enter at the end and push the oldest entry out at the
  // front.
  EXPECT_EQ(adapter.historyDownload(), (std::vector<double>{0, 0, 500}));
  EXPECT_EQ(adapter.maxDownloadHistory(), (std::vector<double>{0, 0, 0, 0, 0, 500}));
  EXPECT_EQ(adapter.maxDownloadBytes(), 2000u);  // kept since construction
  // This counts the rates held back and stops at 2, although a third has now been offered.
  EXPECT_EQ(adapter.downloads(), 2);
  EXPECT_EQ(adapter.historyUpload(), zeros(3));
}

TEST(NetworkAdapter, RatesAreTruncatedBytesPerSecondAndDeltasTheBytesCounted) {
  // The rate is the difference times 1/elapsed, cut to a whole number, so 3 bytes in 2 seconds
  // give 1. A NaN time gives 0. In the last row the product is far beyond 64 bits and is held at
  // the maximum, since converting such a double to an integer is undefined.
  struct Case {
    std::uint64_t difference;
    double elapsed;
    std::uint64_t rate;
  } cases[] = {
      {39, 1.3, 29},  // 39 x (1.0 / 1.3) is just below 30
      {3, 2.0, 1},
      {1500, 0.0, 1500},  // a one-off refresh: unscaled
      {1500, -1.0, 1500},
      {3000, 2.0, 1500},
      {1000, 0.5, 2000},
      {1, std::nan(""), 0},
      {std::numeric_limits<std::uint64_t>::max(), 1e-12, std::numeric_limits<std::uint64_t>::max()},
  };
  for (const auto& c : cases) {
    NetworkAdapter adapter("en0", 2);
    // A baseline of 0 makes the next counter equal to the difference under test.
    adapter.updateUpload(0, 1.0);
    adapter.updateUpload(c.difference, c.elapsed);
    EXPECT_EQ(adapter.uploadBytesDiff(), c.rate) << c.difference << " over " << c.elapsed;
    EXPECT_EQ(adapter.uploadBytesDelta(), c.difference);
    EXPECT_EQ(rateOf(c.difference, c.elapsed), c.rate);
  }
}

TEST(NetworkAdapter, CountersAreSixtyFourBitAndADecreaseIsARestart) {
  NetworkAdapter adapter("en0", 2);
  // Past the 32-bit range nothing wraps.
  adapter.updateDownload(4294967000u, 1.0);
  // This step crosses 4294967295, the largest 32-bit value.
  adapter.updateDownload(4294968000u, 1.0);
  EXPECT_EQ(adapter.downloadBytesDiff(), 1000u);

  // The interface was re-created: its counter starts near zero. That reading
  // counts nothing; the next one measures from the new counter.
  adapter.updateDownload(100, 1.0);
  EXPECT_EQ(adapter.downloadBytesDiff(), 0u);
  EXPECT_EQ(adapter.downloadBytesDelta(), 0u);
  EXPECT_EQ(adapter.oldDownload(), 100u);
  EXPECT_EQ(adapter.maxDownloadBytes(), 1000u);
  // The third rate offered, after 1000 and the restart's 0. That zero used up the second held-back
  // place, so 300 already enters the history.
  adapter.updateDownload(400, 1.0);
  EXPECT_EQ(adapter.downloadBytesDiff(), 300u);
  // The restart's zero went into the histories like any rate.
  EXPECT_EQ(adapter.historyDownload(), (std::vector<double>{0, 300}));
}

TEST(NetworkAdapter, AMarkedRestartCountsNothingEvenWhenTheCounterRose) {
  NetworkAdapter adapter("en0", 2);
  adapter.updateUpload(1000, 1.0);
  adapter.updateDownload(1000, 1.0);
  // One call marks both directions. Without it the upload would count 50,000 - 1000 = 49,000
  // bytes; the download falls and would count nothing in any case.
  adapter.counterReset();
  adapter.updateUpload(50'000, 1.0);
  adapter.updateDownload(900, 1.0);
  EXPECT_EQ(adapter.uploadBytesDiff(), 0u);
  EXPECT_EQ(adapter.uploadBytesDelta(), 0u);
  EXPECT_EQ(adapter.downloadBytesDiff(), 0u);
  // The mark covers a single reading: this one is measured from 50,000 again.
  adapter.updateUpload(51'000, 1.0);
  EXPECT_EQ(adapter.uploadBytesDiff(), 1000u);
}

TEST(NetworkAdapter, ResetHistoriesKeepsBaselinesAndRates) {
  NetworkAdapter adapter("en0", 2);
  // The rates are 100, 200, 300 and 400, of which the first two are held back.
  for (std::uint64_t counter : {0, 100, 300, 600, 1000}) adapter.updateDownload(counter, 1.0);
  EXPECT_EQ(adapter.historyDownload(), (std::vector<double>{300, 400}));
  // The argument is the new size, so the histories change from 2 and 4 entries to 3 and 6. The
  // baseline of 1000 stays, which makes the next counter, 1050, a rate of 50.
  adapter.resetHistories(3);
  EXPECT_EQ(adapter.historyDownload(), zeros(3));
  EXPECT_EQ(adapter.maxDownloadHistory(), zeros(6));
  EXPECT_EQ(adapter.downloadBytesDiff(), 400u);
  EXPECT_EQ(adapter.maxDownloadBytes(), 400u);
  adapter.updateDownload(1050, 1.0);  // pushed at once: two rates were offered already
  EXPECT_EQ(adapter.historyDownload(), (std::vector<double>{0, 0, 50}));
}

TEST(NetworkAdapter, MaximumCoversTheLastTwiceHistorySizeRates) {
  NetworkAdapter adapter("en0", 2);
  // Pushing directly skips the counters, but the rule about the first two rates still applies.
  adapter.pushDownloadHistory(1);  // the first two are not kept
  adapter.pushDownloadHistory(1);
  for (std::uint64_t rate : {10, 30, 20}) adapter.pushDownloadHistory(rate);
  EXPECT_EQ(adapter.maximumDownload(), 30);
  EXPECT_EQ(adapter.historyDownload(), (std::vector<double>{30, 20}));
  for (int i = 0; i < 2; ++i) adapter.pushDownloadHistory(5);
  EXPECT_EQ(adapter.maximumDownload(), 30);  // followed by three pushes: still in the window of 4
  // The window of four goes from 30, 20, 5, 5 to 20, 5, 5, 5, so the maximum drops only when 30
  // leaves it.
  adapter.pushDownloadHistory(5);
  EXPECT_EQ(adapter.maximumDownload(), 20);
  EXPECT_EQ(adapter.maximumUpload(), 0);

  // Setting a rate raises the maximum since construction, not the histories.
  adapter.setUploadRate(700);
  adapter.setUploadRate(200);
  EXPECT_EQ(adapter.uploadBytesDiff(), 200u);
  EXPECT_EQ(adapter.maxUploadBytes(), 700u);
  EXPECT_EQ(adapter.historyUpload(), zeros(2));
}

TEST(NetworkAdapter, IsSecureOnlyForAKnownSecuredNetwork) {
  NetworkAdapter adapter("wlan0", 1);
  // With no security set the answer is no, the same as for None and Unknown: doubt never counts as
  // secured.
  EXPECT_FALSE(adapter.isSecure());
  adapter.setSecurity(WifiSecurity::None);
  EXPECT_FALSE(adapter.isSecure());
  adapter.setSecurity(WifiSecurity::Unknown);
  EXPECT_FALSE(adapter.isSecure());
  // OWE encrypts without a password and still counts as secured.
  for (auto kind : {WifiSecurity::WEP, WifiSecurity::WPA2Personal, WifiSecurity::WPA3Enterprise, WifiSecurity::OWE}) {
    adapter.setSecurity(kind);
    EXPECT_TRUE(adapter.isSecure());
  }
}

TEST(NetworkAdapter, AMissedReadingCountsNothingAndKeepsTheBaseline) {
  NetworkAdapter adapter("en0", 2);
  adapter.updateDownload(1000, 1.0);
  adapter.updateDownload(3000, 1.0);
  // Rate and byte count drop to zero, but the baseline stays at 3000. The next reading therefore
  // still counts the bytes that passed during the gap, 3500 - 3000 = 500, whereas after a restart
  // they would be left out.
  adapter.missedReading();
  EXPECT_EQ(adapter.downloadBytesDiff(), 0u);
  EXPECT_EQ(adapter.downloadBytesDelta(), 0u);
  EXPECT_EQ(adapter.maxDownloadBytes(), 2000u);
  adapter.updateDownload(3500, 1.0);
  EXPECT_EQ(adapter.downloadBytesDelta(), 500u);
}
