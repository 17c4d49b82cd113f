/*
 * Tests Ping from packet building to live echo traffic over loopback. The first tests call its
 * methods directly and check the results. The later ones start a lookup, and pump drives the run
 * loop until the outcome shows up in a Recorder, the delegate that stores what Ping reports. Those
 * tests follow one order: set the delegate, start, wait for a start or a failure, send, then wait
 * for replies. Where the system refuses ICMP sockets, the live tests skip instead of failing.
 */
#include <gtest/gtest.h>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <chrono>
#include <cstring>
#include <fstream>
#include <thread>

#include "Sondex/Ping/Ping.h"
#include "tests/support/LoopbackSockets.h"
#include "tests/support/NetworkNamespace.h"
#include "tests/support/VirtualRunLoop.h"

using namespace Sondex;

namespace {

// Stores callbacks in arrival order, so a test can check both how many came and which came first.
// The Ping argument is ignored, so two clients need a Recorder each to be told apart.
struct Recorder : PingDelegate {
  std::vector<std::vector<uint8_t>> starts;
  std::vector<PingError> failures;
  std::vector<uint16_t> sent;
  // Sequence number first, then the error. A number lands either here or in sent, depending on
  // which callback Ping makes for it.
  std::vector<std::pair<uint16_t, PingError>> sendFailures;
  // Sequence number first, then the packet as Ping hands it over after validation, which for IPv4
  // means with the IP header already removed.
  std::vector<std::pair<uint16_t, std::vector<uint8_t>>> replies;
  std::vector<std::vector<uint8_t>> unexpected;

  void didStartWithAddress(Ping&, const std::vector<uint8_t>& address) override { starts.push_back(address); }
  void didFailWithError(Ping&, const PingError& error) override { failures.push_back(error); }
  void didSendPacket(Ping&, const std::vector<uint8_t>&, uint16_t sequence) override { sent.push_back(sequence); }
  void didFailToSendPacket(Ping&, const std::vector<uint8_t>&, uint16_t sequence, const PingError& error) override {
    sendFailures.push_back({sequence, error});
  }
  void didReceivePingResponsePacket(Ping&, const std::vector<uint8_t>& packet, uint16_t sequence) override {
    replies.push_back({sequence, packet});
  }
  void didReceiveUnexpectedPacket(Ping&, const std::vector<uint8_t>& packet) override { unexpected.push_back(packet); }
};

// Returns the raw bytes of a sockaddr_in, the form in which Ping takes addresses. The argument is
// in host byte order and is swapped here, so INADDR_LOOPBACK gives 127.0.0.1.
std::vector<uint8_t> address4(uint32_t hostOrder = INADDR_LOOPBACK) {
  // Zeroing the whole structure matters: the padding and the port become part of the returned
  // bytes, and tests compare those vectors byte by byte.
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(hostOrder);
  auto* bytes = reinterpret_cast<uint8_t*>(&a);
  // The braces pick the vector's iterator-range constructor, since pointers do not convert to
  // uint8_t; the result is a copy that outlives the local structure.
  return {bytes, bytes + sizeof a};
}

std::vector<uint8_t> address6() {
  sockaddr_in6 a{};
  a.sin6_family = AF_INET6;
  a.sin6_addr = in6addr_loopback;
  auto* bytes = reinterpret_cast<uint8_t*>(&a);
  return {bytes, bytes + sizeof a};
}

// An ICMP message of the given type answering identifier and sequence,
// behind an IPv4 header of headerWords 32-bit words (none for 0).
std::vector<uint8_t> message(uint8_t type, uint16_t identifier, uint16_t sequence, int headerWords = 0,
                             bool checksum = true) {
  // Identifier and sequence go in high byte first: sequence 0x1234 becomes 0x12, 0x34. Bytes 2 and
  // 3 stay zero for now because the checksum is computed with its own field at zero.
  std::vector<uint8_t> icmp = {
      type, 0, 0, 0, uint8_t(identifier >> 8), uint8_t(identifier), uint8_t(sequence >> 8), uint8_t(sequence)};
  // Going through std::string leaves out the literal's terminating zero, so the payload is 13
  // bytes and the whole ICMP message 21.
  for (char c : std::string("reply payload")) icmp.push_back(static_cast<uint8_t>(c));
  if (checksum) {
    uint16_t sum = Ping::internetChecksum(icmp.data(), icmp.size());
    // Copied without a byte swap: internetChecksum returns a value whose bytes in memory are
    // already in wire order.
    std::memcpy(icmp.data() + 2, &sum, 2);
  }
  if (headerWords == 0) return icmp;
  std::vector<uint8_t> packet(headerWords * 4, 0);
  // Version 4 in the high half, header length in words in the low half: 5 words give 0x45 and 20
  // bytes. The length has four bits, so headerWords must not exceed 15, and the writes to bytes 8
  // and 9 need at least 3. The header's other fields stay zero.
  packet[0] = static_cast<uint8_t>(0x40 | headerWords);
  packet[8] = 64;
  packet[9] = IPPROTO_ICMP;
  packet.insert(packet.end(), icmp.begin(), icmp.end());
  return packet;
}

// Runs the loop until done() holds, and returns whether it did. Lookups and kernel replies take
// real time, so it really sleeps between rounds. The limit counts only the sleeps: 5000 ms means
// up to 1000 rounds, and the time spent in the loop's own work comes on top.
template <typename Predicate>
bool pump(testing_support::VirtualTimeEnvironment& environment, Predicate done, int milliseconds = 5000) {
  for (int waited = 0; waited < milliseconds; waited += 5) {
    environment.loop().runPending();
    if (done()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  // One last round after the final sleep, so that something arriving during that sleep still
  // counts.
  environment.loop().runPending();
  return done();
}

}  // namespace

TEST(Ping, RequestsAndPayloads) {
  auto ping = Ping::create("127.0.0.1");
  EXPECT_EQ(ping->hostName(), "127.0.0.1");
  EXPECT_EQ(ping->nextSequenceNumber(), 0);
  EXPECT_FALSE(ping->nextSequenceNumberHasWrapped());
  EXPECT_EQ(ping->hostAddressFamily(), AF_UNSPEC);

  auto first = Ping::defaultPayload(0);
  // 26 spaces of padding and 30 characters of text make 56 bytes; with the 8-byte ICMP header that
  // gives the 64-byte packets expected further down.
  ASSERT_EQ(first.size(), 56u);
  EXPECT_EQ(std::string(first.begin(), first.end()), std::string(26, ' ') + "99 bottles of beer on the wall");
  auto later = Ping::defaultPayload(57);
  // The count goes down as the sequence goes up: 99 - 57 = 42, found right after the 26 spaces.
  EXPECT_EQ(std::string(later.begin() + 26, later.begin() + 28), "42");
  // Numbers 199 and 99 are 100 apart and give the same text, so the count starts over instead of
  // going below zero.
  EXPECT_EQ(Ping::defaultPayload(199), Ping::defaultPayload(99));

  ping->setNextSequenceNumber(0x1234);
  auto packet = ping->pingPacketWithType(8, first, true);
  ASSERT_EQ(packet.size(), 64u);
  EXPECT_EQ(packet[0], 8);
  EXPECT_EQ(packet[1], 0);
  // The identifier is sent high byte first, so it is put together by shifting and does not depend
  // on the machine's byte order.
  EXPECT_EQ(packet[4] << 8 | packet[5], ping->identifier());
  EXPECT_EQ(packet[6], 0x12);
  EXPECT_EQ(packet[7], 0x34);
  EXPECT_EQ(Ping::internetChecksum(packet.data(), packet.size()), 0);  // a filled checksum sums to zero
  // Without a checksum the field must stay zero. Type 128 is the ICMPv6 echo request, whose
  // checksum also covers the IPv6 addresses and is filled in by the kernel. The size is 8 header
  // bytes plus 3 of payload.
  auto unchecked = ping->pingPacketWithType(128, {1, 2, 3}, false);
  EXPECT_EQ(unchecked.size(), 11u);
  EXPECT_EQ(unchecked[2], 0);
  EXPECT_EQ(unchecked[3], 0);

  // RFC 1071's example, and an odd length.
  std::vector<uint8_t> sample = {0x00, 0x01, 0xf2, 0x03, 0xf4, 0xf5, 0xf6, 0xf7};
  // The four words add up to 0x2ddf0. Folding the carry back in gives 0xddf0 + 2 = 0xddf2, and its
  // complement is 0x220d. The bytes are checked one at a time because the result is in wire order.
  uint16_t sum = Ping::internetChecksum(sample.data(), sample.size());
  EXPECT_EQ(reinterpret_cast<uint8_t*>(&sum)[0], 0x22);
  EXPECT_EQ(reinterpret_cast<uint8_t*>(&sum)[1], 0x0d);
  std::vector<uint8_t> odd = {0x01};
  // A lone last byte counts as the high half of a word padded with zero: 0x0100, whose complement
  // is 0xfeff.
  sum = Ping::internetChecksum(odd.data(), odd.size());
  EXPECT_EQ(reinterpret_cast<uint8_t*>(&sum)[0], 0xfe);
  EXPECT_EQ(reinterpret_cast<uint8_t*>(&sum)[1], 0xff);
}

TEST(Ping, FindsTheIcmpMessageInIPv4Packets) {
  // Gives the expected position of the ICMP message, or nullopt where the packet must be refused.
  // The second row has a 6-word header, so an offset fixed at 20 would fail it.
  struct Case {
    std::vector<uint8_t> packet;
    std::optional<size_t> offset;
  } cases[] = {
      {message(0, 1, 1, 5), 20},
      {message(0, 1, 1, 6), 24},
      {message(0, 1, 1, 0), std::nullopt},             // no header
      {std::vector<uint8_t>(27, 0x45), std::nullopt},  // too short
      {[] {
         auto p = message(0, 1, 1, 5);
         p[9] = 6;
         return p;
       }(),
       std::nullopt},  // TCP
      {[] {
         auto p = message(0, 1, 1, 5);
         // Still 5 words in the low half, so the version alone is wrong here.
         p[0] = 0x65;
         return p;
       }(),
       std::nullopt},  // version 6
      {[] {
         auto p = message(0, 1, 1, 5);
         // 15 words claim a header of 60 bytes, while the packet has only 20 + 21 = 41.
         p[0] = 0x4f;
         return p;
       }(),
       std::nullopt},  // header longer than the packet
  };
  for (auto& c : cases) EXPECT_EQ(Ping::icmpHeaderOffsetInIPv4Packet(c.packet), c.offset);
}

TEST(Ping, ValidatesReplies) {
  auto ping = Ping::create("127.0.0.1");
  auto recorder = std::make_shared<Recorder>();
  ping->setDelegate(recorder);
  // Setting the address by hand opens no socket. It does select the IPv4 rules for readData, which
  // is all this test needs.
  ping->setHostAddress(address4());
  EXPECT_EQ(ping->hostAddressFamily(), AF_INET);
  // Numbers 0 to 4 now count as sent, which is why replies to 4, 3 and 2 pass below while 5 does
  // not.
  ping->setNextSequenceNumber(5);
  uint16_t id = ping->identifier();

  // A valid reply arrives without its IPv4 header; a ping socket's reply has none to begin with.
  ping->readData(message(0, id, 4, 5));
  ping->readData(message(0, id, 3, 6));
  ping->readData(message(0, id, 2, 0));
  ASSERT_EQ(recorder->replies.size(), 3u);
  EXPECT_EQ(recorder->replies[0].first, 4);
  // The expected message is built with no header, so equality shows that exactly the 20 or 24
  // header bytes were cut off and the ICMP bytes were left as they were.
  EXPECT_EQ(recorder->replies[0].second, message(0, id, 4, 0));
  EXPECT_EQ(recorder->replies[1].second, message(0, id, 3, 0));
  EXPECT_EQ(recorder->replies[2].first, 2);

  // Everything else reaches the delegate as it came, header and all.
  std::vector<std::vector<uint8_t>> bad = {
      [&] {
        auto p = message(0, id, 4, 5);
        // With a 20-byte header, byte 22 is the first checksum byte. Inverting it spoils the
        // checksum and leaves type, identifier and sequence correct.
        p[22] ^= 0xff;
        return p;
      }(),                                 // wrong checksum
      message(0, uint16_t(id + 1), 4, 5),  // someone else's
      message(3, id, 4, 5),                // destination unreachable
      message(8, id, 4, 5),                // our own request, seen on a raw socket
      message(0, id, 5, 5),                // not sent yet
      {0, 0, 1},                           // too short
  };
  for (auto& packet : bad) ping->readData(packet);
  ASSERT_EQ(recorder->unexpected.size(), bad.size());
  for (size_t i = 0; i < bad.size(); ++i) EXPECT_EQ(recorder->unexpected[i], bad[i]) << i;
  EXPECT_EQ(recorder->replies.size(), 3u);

  // ICMPv6: no header and no checksum check.
  ping->setHostAddress(address6());
  EXPECT_EQ(ping->hostAddressFamily(), AF_INET6);
  // Type 129 is the ICMPv6 echo reply. The checksum field is left at zero on purpose: the packet
  // must pass all the same.
  std::vector<uint8_t> packet = message(129, id, 1, 0, false);
  uint16_t sequence = 0;
  EXPECT_TRUE(ping->validatePingResponsePacket(packet, sequence));
  EXPECT_EQ(sequence, 1);
  // In turn: a request instead of a reply, another identifier, number 7 while the next one is
  // still 5, and 7 bytes where the ICMP header alone needs 8.
  for (auto wrong : {message(128, id, 1), message(129, uint16_t(id ^ 1), 1), message(129, id, 7),
                     std::vector<uint8_t>{129, 0, 0, 0, 0, 0, 0}}) {
    EXPECT_FALSE(ping->validatePingResponsePacket(wrong, sequence));
  }
  // The same packet passed a moment ago. With no address there is no family to choose the rules
  // by, so it must be refused.
  ping->setHostAddress(std::nullopt);
  EXPECT_FALSE(ping->validatePingResponsePacket(packet, sequence));
}

TEST(Ping, SequenceNumbersAndSendingWithoutSocket) {
  auto ping = Ping::create("127.0.0.1");
  auto recorder = std::make_shared<Recorder>();
  ping->setDelegate(recorder);
  ping->setNextSequenceNumber(10);
  // Before the counter has wrapped, a number is valid only if it is below the next one to send: 9
  // and 0 pass, 10 and 11 do not.
  EXPECT_TRUE(ping->validateSequenceNumber(9));
  EXPECT_TRUE(ping->validateSequenceNumber(0));
  EXPECT_FALSE(ping->validateSequenceNumber(10));
  EXPECT_FALSE(ping->validateSequenceNumber(11));

  // Without an address nothing is sent and nothing counted.
  ping->sendPingWithData();
  EXPECT_EQ(ping->nextSequenceNumber(), 10);
  EXPECT_TRUE(recorder->sendFailures.empty());

  // With an address but no socket: EBADF, and the number still moves on.
  ping->setNextSequenceNumber(0);
  ping->setHostAddress(address4());
  // Exactly one full turn of the 16-bit counter: the numbers run from 0 to 65535 and the next is 0
  // again, with the wrapped flag set. The loop variable is an int because a uint16_t would never
  // reach 65536.
  for (int i = 0; i < 65536; ++i) ping->sendPingWithData();
  ASSERT_EQ(recorder->sendFailures.size(), 65536u);
  EXPECT_EQ(recorder->sendFailures.front().first, 0);
  EXPECT_EQ(recorder->sendFailures.back().first, 65535);
  EXPECT_EQ(recorder->sendFailures.front().second.code, EBADF);
  EXPECT_EQ(recorder->sendFailures.front().second.domain, PingError::Domain::posix);
  EXPECT_TRUE(recorder->sent.empty());
  EXPECT_EQ(ping->nextSequenceNumber(), 0);
  EXPECT_TRUE(ping->nextSequenceNumberHasWrapped());

  // After a wrap, distance backwards modulo 65536 decides instead of plain order: 50 - 65500 gives
  // 86, which is recent enough, and 50 - 65000 gives 586, which is too old. Setting the number
  // must not clear the wrapped flag, or 65500 would be refused.
  ping->setNextSequenceNumber(50);
  EXPECT_TRUE(ping->validateSequenceNumber(65500));   // 86 back
  EXPECT_FALSE(ping->validateSequenceNumber(65000));  // 586 back
  EXPECT_TRUE(ping->validateSequenceNumber(49));
}

TEST(Ping, ChoosesTheAddressByStyle) {
  // Declared before the pings so that it is destroyed after them.
  testing_support::VirtualTimeEnvironment environment;
  auto v4 = address4(), v6 = address6();
  // 8 bytes cannot hold a sockaddr_in, so this entry must be passed over and not end the search.
  std::vector<uint8_t> tooShort(8, 0);
  // With style any, the first usable address wins, whatever its family; the other two styles skip
  // addresses of the wrong family. If nothing is left, chosen is empty and the host counts as not
  // found.
  struct Case {
    int64_t style;
    std::vector<std::vector<uint8_t>> addresses;
    std::optional<std::vector<uint8_t>> chosen;
  } cases[] = {
      {Ping::any, {v6, v4}, v6},     {Ping::any, {tooShort, v4, v6}, v4}, {Ping::icmpv4, {v6, v4}, v4},
      {Ping::icmpv6, {v4, v6}, v6},  {Ping::icmpv4, {v6}, std::nullopt},  {Ping::icmpv6, {v4}, std::nullopt},
      {Ping::any, {}, std::nullopt},
  };
  for (auto& c : cases) {
    auto ping = Ping::create("host");
    auto recorder = std::make_shared<Recorder>();
    ping->setDelegate(recorder);
    ping->setAddressStyle(c.style);
    // Hands over the list as if a lookup had just ended, so the choice does not depend on the
    // machine's resolver.
    ping->hostResolutionDone(c.addresses);
    if (c.chosen) {
      // Opening the socket needs ping sockets or raw-socket rights; either way the address is the chosen one.
      if (!recorder->starts.empty()) {
        EXPECT_EQ(recorder->starts[0], *c.chosen);
        EXPECT_EQ(ping->hostAddress(), c.chosen);
        EXPECT_TRUE(ping->isOpen());
      } else {
        ASSERT_EQ(recorder->failures.size(), 1u);
        EXPECT_EQ(recorder->failures[0].domain, PingError::Domain::posix);
      }
    } else {
      ASSERT_EQ(recorder->failures.size(), 1u);
      EXPECT_EQ(recorder->failures[0].domain, PingError::Domain::network);
      EXPECT_EQ(recorder->failures[0].code, PingError::hostNotFound);
      EXPECT_FALSE(ping->hostAddress().has_value());
    }
    // Also called where the start failed: stop must leave no socket and no address behind in
    // either case.
    ping->stop();
    EXPECT_FALSE(ping->isOpen());
    EXPECT_FALSE(ping->hostAddress().has_value());
  }
}

TEST(Ping, ResolutionOutcomes) {
  testing_support::VirtualTimeEnvironment environment;
  // A name that resolves only to IPv6, with IPv4 required: host not found.
  auto ping = Ping::create("::1");
  auto recorder = std::make_shared<Recorder>();
  ping->setDelegate(recorder);
  // The numeric name ::1 has only an IPv6 address, so the lookup itself succeeds and it is the
  // choice of address that fails.
  ping->setAddressStyle(Ping::icmpv4);
  ping->start();
  EXPECT_TRUE(ping->isResolving());
  // If this second call began another lookup, a second failure could follow; the count of one
  // below guards against that.
  ping->start();  // not idle: ignored
  ASSERT_TRUE(pump(environment, [&] { return !recorder->failures.empty(); }));
  EXPECT_EQ(recorder->failures[0].code, PingError::hostNotFound);
  EXPECT_FALSE(ping->isResolving());
  EXPECT_EQ(recorder->failures.size(), 1u);

  // A lookup error becomes the unknown-host error with the lookup's code.
  ping->didFailWithHostStreamError(EAI_NONAME);
  ASSERT_EQ(recorder->failures.size(), 2u);
  EXPECT_EQ(recorder->failures[1].code, PingError::unknownHostError);
  EXPECT_EQ(recorder->failures[1].addressInfoError, EAI_NONAME);
  EXPECT_NE(recorder->failures[1].message().find("unknown host error"), std::string::npos);

  // Stopping while the lookup runs: its answer is dropped.
  auto stopped = Ping::create("127.0.0.1");
  auto quiet = std::make_shared<Recorder>();
  stopped->setDelegate(quiet);
  stopped->start();
  stopped->stop();
  stopped->stop();  // idle: nothing happens
  // Gives a lookup still under way real time to finish and queue its answer. Without the wait, the
  // checks below could pass simply because nothing had arrived yet.
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  environment.loop().runPending();
  EXPECT_TRUE(quiet->starts.empty());
  EXPECT_TRUE(quiet->failures.empty());
  EXPECT_FALSE(stopped->hostAddress().has_value());

  // The delegate is held weakly.
  std::weak_ptr<Recorder> weak = recorder;
  // This drops the only owning reference, since the lambda above captured recorder by reference.
  // Were Ping to own its delegate, weak would not expire.
  recorder.reset();
  EXPECT_TRUE(weak.expired());
  EXPECT_EQ(ping->delegate(), nullptr);
}

// Echo requests to the loopback addresses, answered by the kernel.
class PingLoopback : public ::testing::TestWithParam<const char*> {};

TEST_P(PingLoopback, GetsValidatedReplies) {
  std::string host = GetParam();
  if (host == "::1" && !testing_support::LoopbackSockets::ipv6LoopbackAvailable()) {
    GTEST_SKIP() << "no IPv6 loopback address on this machine";
  }
  testing_support::VirtualTimeEnvironment environment;
  auto ping = Ping::create(host);
  auto recorder = std::make_shared<Recorder>();
  ping->setDelegate(recorder);
  ping->start();
  // Waits for either outcome, so a refused socket ends the wait at once and not after the full
  // time limit.
  ASSERT_TRUE(pump(environment, [&] { return !recorder->starts.empty() || !recorder->failures.empty(); }));
  if (!recorder->failures.empty()) {
    auto& error = recorder->failures[0];
    // Only a refusal for lack of rights is a reason to skip; other errors are real failures.
    if (error.domain == PingError::Domain::posix && (error.code == EACCES || error.code == EPERM)) {
      GTEST_SKIP() << "ICMP sockets refused (" << error.message()
                   << "): ping sockets are closed by net.ipv4.ping_group_range and raw sockets need CAP_NET_RAW";
    }
    FAIL() << "could not start: " << error.message();
  }
  EXPECT_EQ(ping->hostAddressFamily(), host == "::1" ? AF_INET6 : AF_INET);
  std::cout << "pinging " << host << " over a " << (ping->usesRawSocket() ? "raw" : "ping") << " socket\n";

  for (int i = 0; i < 3; ++i) ping->sendPingWithData();
  // Checked without pumping: the send callbacks must come during sendPingWithData itself.
  ASSERT_EQ(recorder->sent, (std::vector<uint16_t>{0, 1, 2}));
  ASSERT_TRUE(pump(environment, [&] { return recorder->replies.size() >= 3; }));
  for (int i = 0; i < 3; ++i) {
    auto& [sequence, packet] = recorder->replies[i];
    EXPECT_EQ(sequence, i);
    ASSERT_EQ(packet.size(), 64u);  // the ICMP message alone: header and default payload
    EXPECT_EQ(packet[0], host == "::1" ? 129 : 0);
    // The payload starts after the 8-byte ICMP header and depends on the sequence number, so a
    // reply paired with the wrong number would show here.
    EXPECT_EQ(std::vector<uint8_t>(packet.begin() + 8, packet.end()), Ping::defaultPayload(sequence));
  }
  // A payload of our own comes back as sent.
  std::vector<uint8_t> payload = {'o', 's', 't', 'r', 'a', 'v', 'o'};
  ping->sendPingWithData(payload);
  ASSERT_TRUE(pump(environment, [&] { return recorder->replies.size() >= 4; }));
  EXPECT_EQ(recorder->replies[3].first, 3);
  EXPECT_EQ(std::vector<uint8_t>(recorder->replies[3].second.begin() + 8, recorder->replies[3].second.end()), payload);

  ping->stop();
  EXPECT_FALSE(ping->isOpen());
  // Numbering goes on after a restart.
  ping->start();
  // The list still holds the first start, hence 2. A failed restart would show as a timeout here,
  // because this condition does not look at failures.
  ASSERT_TRUE(pump(environment, [&] { return recorder->starts.size() == 2; }));
  ping->sendPingWithData();
  ASSERT_TRUE(pump(environment, [&] { return recorder->replies.size() >= 5; }));
  // Numbers 0 to 3 went out before the stop, so the next is 4: stop clears the address but not the
  // counter.
  EXPECT_EQ(recorder->replies[4].first, 4);
  EXPECT_TRUE(recorder->failures.empty());
}

// The suffixes are spelled out because test names may hold only letters, digits and underscores,
// which rules out the dots and colons of the addresses.
INSTANTIATE_TEST_SUITE_P(Loopback, PingLoopback, ::testing::Values("127.0.0.1", "::1"),
                         [](const auto& info) { return std::string(info.index == 0 ? "IPv4" : "IPv6"); });

TEST(PingLoopbackClients, TwoClientsGetTheirOwnReplies) {
  testing_support::VirtualTimeEnvironment environment;
  std::shared_ptr<Ping> pings[2] = {Ping::create("127.0.0.1"), Ping::create("127.0.0.1")};
  // Over raw sockets each client sends a random identifier of its own: one
  // that collides by chance is drawn again (ping sockets get theirs from
  // the kernel, which never gives one twice).
  while (pings[1]->identifier() == pings[0]->identifier()) pings[1] = Ping::create("127.0.0.1");
  std::shared_ptr<Recorder> recorders[2] = {std::make_shared<Recorder>(), std::make_shared<Recorder>()};
  for (int i = 0; i < 2; ++i) {
    pings[i]->setDelegate(recorders[i]);
    pings[i]->start();
  }
  ASSERT_TRUE(pump(environment, [&] {
    return (!recorders[0]->starts.empty() || !recorders[0]->failures.empty()) &&
           (!recorders[1]->starts.empty() || !recorders[1]->failures.empty());
  }));
  if (!recorders[0]->failures.empty()) GTEST_SKIP() << "ICMP sockets refused: " << recorders[0]->failures[0].message();
  ASSERT_NE(pings[0]->socketIdentifier(), pings[1]->socketIdentifier());
  // Different numbers of pings, one and two, so that replies delivered to the wrong client change
  // the counts.
  pings[0]->sendPingWithData();
  pings[1]->sendPingWithData();
  pings[1]->sendPingWithData();
  ASSERT_TRUE(
      pump(environment, [&] { return recorders[0]->replies.size() >= 1 && recorders[1]->replies.size() >= 2; }));
  // pump returns as soon as the minimum has arrived. The extra wait gives a stray reply time to
  // show up before the exact counts are checked.
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  environment.loop().runPending();
  EXPECT_EQ(recorders[0]->replies.size(), 1u);
  EXPECT_EQ(recorders[1]->replies.size(), 2u);
  for (int i = 0; i < 2; ++i) {
    for (auto& [sequence, packet] : recorders[i]->replies) {
      EXPECT_EQ(packet[4] << 8 | packet[5], pings[i]->socketIdentifier());
    }
  }
}

// The unprivileged path: ping sockets, opened in a network namespace of the
// test's own where net.ipv4.ping_group_range admits every group.
TEST(PingSockets, EchoOverPingSocketsInANamespace) {
  std::string whyNot;
  auto space = testing_support::NetworkNamespace::create(&whyNot);
  if (!space) GTEST_SKIP() << "no network namespace: " << whyNot;
  std::string error;
  // The loopback interface of a new namespace starts out down, and no echo could reach it until it
  // is brought up.
  ASSERT_TRUE(space->ip({"link", "set", "lo", "up"}, &error)) << error;
  // Must come before the write below, so that the setting changed is the namespace's and not the
  // machine's. Declared after space, it is destroyed before it.
  testing_support::NetworkNamespace::Entry inside(*space);
  ASSERT_TRUE(inside.active());
  {
    std::ofstream range("/proc/sys/net/ipv4/ping_group_range");
    range << "0 2147483647\n";
    // The stream buffers, so a refused write shows only at the flush. The range has to be in place
    // before start, because the kernel checks it when a ping socket is created.
    if (!range.flush()) GTEST_SKIP() << "cannot open ping sockets to all groups in the namespace";
  }
  testing_support::VirtualTimeEnvironment environment;
  for (const char* host : {"127.0.0.1", "::1"}) {
    auto ping = Ping::create(host);
    auto recorder = std::make_shared<Recorder>();
    ping->setDelegate(recorder);
    ping->start();
    ASSERT_TRUE(pump(environment, [&] { return !recorder->starts.empty() || !recorder->failures.empty(); }));
    // The message is evaluated only if the assertion fails, so reading failures[0] never touches
    // an empty list.
    ASSERT_TRUE(recorder->failures.empty()) << host << ": " << recorder->failures[0].message();
    EXPECT_FALSE(ping->usesRawSocket()) << host;
    ping->sendPingWithData();
    ping->sendPingWithData();
    ASSERT_TRUE(pump(environment, [&] { return recorder->replies.size() >= 2; })) << host;
    EXPECT_EQ(recorder->replies[0].first, 0);
    EXPECT_EQ(recorder->replies[1].first, 1);
    // Without an IPv4 header, carrying the kernel's identifier.
    EXPECT_EQ(recorder->replies[0].second.size(), 64u);
    EXPECT_EQ(recorder->replies[0].second[4] << 8 | recorder->replies[0].second[5], ping->socketIdentifier());
    // Nothing else may arrive: a ping socket is given only the echo replies to its own identifier,
    // unlike a raw socket, which also sees the requests on loopback.
    EXPECT_TRUE(recorder->unexpected.empty());
  }
}
