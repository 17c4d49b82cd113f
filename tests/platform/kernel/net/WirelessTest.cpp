/*
 * Checks what the wireless code makes of beacon elements and nl80211 messages. Small builders put
 * the information elements together byte by byte, and securityFromBeacon turns them and the
 * capability bits into one kind of security. The message tests wrap values in nested attributes
 * through MessageBuilder and read them back with the parsers for the network name, station, survey
 * and scan entries. Only the last test uses a real client.
 */
#include <gtest/gtest.h>
#include <linux/genetlink.h>
#include <linux/nl80211.h>

#include <vector>

#include "platform/kernel/net/Wireless.h"
#include "tests/platform/kernel/net/MessageBuilder.h"

using namespace platform::kernel;
using testing_support::MessageBuilder;

namespace {

using Bytes = std::vector<std::uint8_t>;

// An RSN element (id 48) with the CCMP ciphers and the given key management
// suites of OUI 00-0F-AC.
Bytes rsn(std::initializer_list<std::uint8_t> suites) {
  // The suite count takes two bytes, low byte first, and has to match the suites appended below:
  // rsn({2, 8}) writes {2, 0} and then two entries of 4 bytes.
  Bytes body{1, 0, 0x00, 0x0F, 0xAC, 4, 1, 0, 0x00, 0x0F, 0xAC, 4, static_cast<std::uint8_t>(suites.size()), 0};
  for (auto suite : suites) body.insert(body.end(), {0x00, 0x0F, 0xAC, suite});
  // The length byte leaves out the id and itself. With one suite the body is 14 + 4 = 18 bytes and
  // the element 20.
  Bytes element{48, static_cast<std::uint8_t>(body.size())};
  element.insert(element.end(), body.begin(), body.end());
  return element;
}

// The WPA vendor element (id 221, OUI 00-50-F2 type 1) with TKIP and one
// key management suite.
Bytes wpa(std::uint8_t suite) {
  Bytes body{0x00, 0x50, 0xF2, 1, 1, 0, 0x00, 0x50, 0xF2, 2, 1, 0, 0x00, 0x50, 0xF2, 2, 1, 0, 0x00, 0x50, 0xF2, suite};
  Bytes element{221, static_cast<std::uint8_t>(body.size())};
  element.insert(element.end(), body.begin(), body.end());
  return element;
}

Bytes join(std::initializer_list<Bytes> parts) {
  // The parser has to step over this element by its length to reach the security elements behind
  // it.
  Bytes out{0, 4, 'h', 'o', 'm', 'e'};  // the SSID element comes first in a beacon
  for (const auto& part : parts) out.insert(out.end(), part.begin(), part.end());
  return out;
}

// The privacy bit of the capability field says only that the network encrypts. The elements tell
// how; without them WEP is what remains.
constexpr std::uint16_t kPrivacy = 0x0010;

// The kernel numbers generic netlink families at run time, so the tests below pass 0 as the
// message type and the parsers must not depend on it.
genlmsghdr genericHeader(std::uint8_t command) { return genlmsghdr{command, 0, 0}; }

}  // namespace

// The answer comes from all suites together: suite 2 alone is WPA2 personal, 8 alone is WPA3, both
// in one RSN element are the transition mode, and suite 2 with a WPA element beside it is the
// WPA/WPA2 mix. An element that ends before a list gets the default, while one cut within a list
// is Unknown: the cut case announces 5 ciphers, 20 bytes, and has 2 bytes left.
TEST(Wireless, SecurityFromTheBeacon) {
  struct Case {
    const char* what;
    std::uint16_t capability;
    Bytes elements;
    WifiSecurity expected;
  } cases[] = {
      {"open", 0, join({}), WifiSecurity::None},
      {"privacy bit alone", kPrivacy, join({}), WifiSecurity::WEP},
      {"WPA2 personal", kPrivacy, join({rsn({2})}), WifiSecurity::WPA2Personal},
      {"WPA2 personal with SHA-256", kPrivacy, join({rsn({6})}), WifiSecurity::WPA2Personal},
      {"WPA/WPA2 personal", kPrivacy, join({rsn({2}), wpa(2)}), WifiSecurity::WPAPersonalMixed},
      {"WPA3 personal", kPrivacy, join({rsn({8})}), WifiSecurity::WPA3Personal},
      {"WPA2/WPA3 transition", kPrivacy, join({rsn({2, 8})}), WifiSecurity::WPA3Transition},
      {"WPA personal", kPrivacy, join({wpa(2)}), WifiSecurity::WPAPersonal},
      {"WPA enterprise", kPrivacy, join({wpa(1)}), WifiSecurity::WPAEnterprise},
      {"WPA2 enterprise", kPrivacy, join({rsn({1})}), WifiSecurity::WPA2Enterprise},
      {"WPA/WPA2 enterprise", kPrivacy, join({rsn({1}), wpa(1)}), WifiSecurity::WPAEnterpriseMixed},
      {"WPA3 enterprise 192-bit", kPrivacy, join({rsn({12})}), WifiSecurity::WPA3Enterprise},
      {"enhanced open", 0, join({rsn({18})}), WifiSecurity::OWE},
      {"unknown suite", kPrivacy, join({rsn({99})}), WifiSecurity::Unknown},
      // An RSN element that ends after the group cipher: key management
      // defaults to 802.1X.
      {"RSN without lists", kPrivacy, join({Bytes{48, 6, 1, 0, 0x00, 0x0F, 0xAC, 4}}), WifiSecurity::WPA2Enterprise},
      // A list longer than the element: not guessed at.
      {"cut RSN element", kPrivacy, join({Bytes{48, 10, 1, 0, 0x00, 0x0F, 0xAC, 4, 5, 0, 0x00, 0x0F}}),
       WifiSecurity::Unknown},
      // An element running past the end is ignored, not read beyond.
      {"element past the end", 0, Bytes{0, 4, 'a', 'b', 48, 40, 1, 0}, WifiSecurity::None},
  };
  for (const auto& c : cases) EXPECT_EQ(securityFromBeacon(c.capability, c.elements), c.expected) << c.what;
}

TEST(Wireless, ReadsTheNetworkNameOfAnInterface) {
  bool connected = false;
  MessageBuilder named(0, genericHeader(NL80211_CMD_NEW_INTERFACE));
  // The name is 5 bytes because the last letter takes two in UTF-8. It goes in without a closing
  // null, which addText would have added, since a network name is counted and not terminated.
  named.add<std::uint32_t>(NL80211_ATTR_IFINDEX, 3).addBytes(NL80211_ATTR_SSID, "Café", 5);
  EXPECT_EQ(parseInterfaceSsid(named.message(), &connected), "Café");
  EXPECT_TRUE(connected);

  // Connected to a network whose name is not UTF-8: no text, still connected.
  const char latin1[] = {'C', 'a', 'f', '\xE9'};
  MessageBuilder binary(0, genericHeader(NL80211_CMD_NEW_INTERFACE));
  binary.addBytes(NL80211_ATTR_SSID, latin1, sizeof latin1);
  // An empty result alone does not mean disconnected; callers need the flag to tell this case from
  // an idle interface.
  EXPECT_FALSE(parseInterfaceSsid(binary.message(), &connected));
  EXPECT_TRUE(connected);

  MessageBuilder idle(0, genericHeader(NL80211_CMD_NEW_INTERFACE));
  idle.add<std::uint32_t>(NL80211_ATTR_IFINDEX, 3);
  // The flag is still true from the case before, so the false below must have been written by this
  // call.
  EXPECT_FALSE(parseInterfaceSsid(idle.message(), &connected));
  EXPECT_FALSE(connected);
}

TEST(Wireless, ReadsSignalRateAndNoise) {
  MessageBuilder station(0, genericHeader(NL80211_CMD_NEW_STATION));
  // Station facts sit one level down and the bitrate another level below that, so two end() calls
  // have to close them, the inner one first.
  station.begin(NL80211_ATTR_STA_INFO).add<std::int8_t>(NL80211_STA_INFO_SIGNAL, -52);
  station.begin(NL80211_STA_INFO_TX_BITRATE)
      .add<std::uint16_t>(NL80211_RATE_INFO_BITRATE, 1)
      .add<std::uint32_t>(NL80211_RATE_INFO_BITRATE32, 8667)
      .end()
      .end();
  auto facts = parseStation(station.message());
  EXPECT_EQ(facts.signal, -52);
  // Rates count in units of 100 kbit/s, so 8667 is 866.7 Mbit/s. The 16-bit field says 1, which
  // would give 0.1; the 32-bit field takes precedence when both are there.
  EXPECT_DOUBLE_EQ(facts.transmitRate.value_or(0), 866.7);

  MessageBuilder legacy(0, genericHeader(NL80211_CMD_NEW_STATION));
  legacy.begin(NL80211_ATTR_STA_INFO).begin(NL80211_STA_INFO_TX_BITRATE);
  // Without the 32-bit field the 16-bit one is used: 540 gives 54.0.
  legacy.add<std::uint16_t>(NL80211_RATE_INFO_BITRATE, 540).end().end();
  facts = parseStation(legacy.message());
  // The facts are independent of each other: a missing signal stays empty and does not discard the
  // rate.
  EXPECT_FALSE(facts.signal);
  EXPECT_DOUBLE_EQ(facts.transmitRate.value_or(0), 54.0);

  MessageBuilder inUse(0, genericHeader(NL80211_CMD_NEW_SURVEY_RESULTS));
  // A survey has one entry per channel, and this flag marks the one in use. It has no payload;
  // being present is its whole meaning.
  inUse.begin(NL80211_ATTR_SURVEY_INFO).addFlag(NL80211_SURVEY_INFO_IN_USE);
  inUse.add<std::int8_t>(NL80211_SURVEY_INFO_NOISE, -95).end();
  EXPECT_EQ(parseSurveyNoise(inUse.message()), -95);
  MessageBuilder otherChannel(0, genericHeader(NL80211_CMD_NEW_SURVEY_RESULTS));
  // The noise value is there, but without the flag it belongs to some other channel and must not
  // be reported.
  otherChannel.begin(NL80211_ATTR_SURVEY_INFO).add<std::int8_t>(NL80211_SURVEY_INFO_NOISE, -90).end();
  EXPECT_FALSE(parseSurveyNoise(otherChannel.message()));
}

TEST(Wireless, TakesTheSecurityOfTheAssociatedNetworkOnly) {
  Bytes elements = join({rsn({2})});
  // Builds the same WPA2 network each time, so the status alone decides the outcome.
  auto scanEntry = [&](std::optional<std::uint32_t> status) {
    MessageBuilder entry(0, genericHeader(NL80211_CMD_NEW_SCAN_RESULTS));
    entry.begin(NL80211_ATTR_BSS).add<std::uint16_t>(NL80211_BSS_CAPABILITY, kPrivacy);
    entry.addBytes(NL80211_BSS_INFORMATION_ELEMENTS, elements.data(), elements.size());
    // No value leaves the attribute out, as in scan entries of networks that the interface is not
    // connected to.
    if (status) entry.add<std::uint32_t>(NL80211_BSS_STATUS, *status);
    entry.end();
    return parseAssociatedSecurity(entry.message());
  };
  EXPECT_EQ(scanEntry(NL80211_BSS_STATUS_ASSOCIATED), WifiSecurity::WPA2Personal);
  EXPECT_FALSE(scanEntry(std::nullopt));
  // Authentication comes before association, so this state does not yet count as being connected.
  EXPECT_FALSE(scanEntry(NL80211_BSS_STATUS_AUTHENTICATED));
}

TEST(Wireless, AClientOnThisMachine) {
  // Machines without wireless support have no nl80211; either way asking
  // about an interface that is not wireless (the loopback) gives nothing.
  Nl80211Client client;
  // The client has to be constructed and answer with an empty result even where the kernel does
  // not offer nl80211.
  EXPECT_FALSE(client.details(1, "lo"));
}
