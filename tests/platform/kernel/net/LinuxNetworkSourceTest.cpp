/*
 * Runs LinuxNetworkSource against the live kernel. The first test sends datagrams over the
 * loopback and compares byte counters taken before and after. The second builds a veth pair in a
 * network namespace of its own, creates the source inside it, and then alternates between changing
 * the setup with ip commands and sampling again. The helpers take a new sample on each call, so a
 * change has to be finished before the question that should show it.
 */
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <net/if.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>

#include "platform/kernel/net/NetworkSource.h"
#include "tests/support/NetworkNamespace.h"

using namespace platform::kernel;
using testing_support::NetworkNamespace;

namespace {

// Copies the entry out of the snapshot, so that a sample taken before a change can still be
// compared with one taken after it. Empty when there is no snapshot or no interface of that name.
std::optional<InterfaceSample> find(NetworkSource& source, const std::string& name) {
  const NetworkSnapshot* snapshot = source.sample();
  if (snapshot == nullptr) return std::nullopt;
  const InterfaceSample* sample = snapshot->find(name);
  return sample ? std::optional(*sample) : std::nullopt;
}

std::vector<std::string> addressesOf(NetworkSource& source, const std::string& name, int family) {
  std::vector<std::string> out;
  for (const auto& record : source.sample()->addresses) {
    if (record.interface == name && record.family == family) out.push_back(record.address);
  }
  return out;
}

std::optional<std::string> defaultRoute(NetworkSource& source) { return source.sample()->defaultRouteInterface; }

// Sends `count` UDP datagrams of `size` bytes to the loopback address.
void sendOverLoopback(int count, size_t size) {
  int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  ASSERT_GE(fd, 0);
  sockaddr_in to{};
  to.sin_family = AF_INET;
  to.sin_port = htons(9);  // discard: nobody needs to listen
  to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  std::vector<char> payload(size, 'x');
  for (int i = 0; i < count; ++i) {
    ::sendto(fd, payload.data(), payload.size(), 0, reinterpret_cast<sockaddr*>(&to), sizeof to);
  }
  ::close(fd);
}

}  // namespace

TEST(LinuxNetworkSource, CountsTheBytesThroughTheLoopback) {
  LinuxNetworkSource source;
  auto before = find(source, "lo");
  ASSERT_TRUE(before) << "every network namespace has a loopback interface";
  EXPECT_TRUE(before->flags & IFF_LOOPBACK);
  ASSERT_TRUE(before->counters);
  // The 10 datagrams of 1000 bytes give the lower bound of 10,000 checked below. Other traffic on
  // the loopback can only raise the counters, so an exact comparison would be unreliable.
  sendOverLoopback(10, 1000);
  auto after = find(source, "lo");
  ASSERT_TRUE(after && after->counters);
  // Every datagram is sent and received once on the loopback; the headers
  // come on top.
  EXPECT_GE(after->counters->sentBytes - before->counters->sentBytes, 10'000u);
  EXPECT_GE(after->counters->receivedBytes - before->counters->receivedBytes, 10'000u);
  EXPECT_EQ(source.kind("lo"), InterfaceKind::Loopback);
  EXPECT_EQ(source.kind("no-such-interface"), InterfaceKind::Other);
  EXPECT_TRUE(addressesOf(source, "no-such-interface", AF_INET).empty());
}

TEST(LinuxNetworkSource, FollowsChangesOfInterfacesAddressesAndRoutes) {
  std::string whyNot;
  auto space = NetworkNamespace::create(&whyNot);
  // Creating a namespace needs rights that the test process may lack, which is a reason to skip
  // and not to fail.
  if (!space) GTEST_SKIP() << "no network namespace for this test: " << whyNot;
  std::string error;
  ASSERT_TRUE(space->ip({"link", "add", "ova", "type", "veth", "peer", "name", "ovb"}, &error)) << error;
  ASSERT_TRUE(space->ip({"address", "add", "10.77.0.1/24", "dev", "ova"}, &error)) << error;
  ASSERT_TRUE(space->ip({"link", "set", "ova", "up"}, &error)) << error;
  // A veth end has carrier only while its peer is up too. Without this the default route over ova
  // would be marked as link down, and such routes are not accepted as the default.
  ASSERT_TRUE(space->ip({"link", "set", "ovb", "up"}, &error)) << error;
  ASSERT_TRUE(space->ip({"route", "add", "default", "via", "10.77.0.2", "dev", "ova"}, &error)) << error;

  std::unique_ptr<LinuxNetworkSource> source;
  // A socket stays in the network namespace it was created in. Constructing the source inside ties
  // it to this one, so the later calls from outside still report ova and ovb.
  ASSERT_TRUE(space->runInside([&] { source = std::make_unique<LinuxNetworkSource>(); }));

  auto ova = find(*source, "ova");
  ASSERT_TRUE(ova);
  EXPECT_TRUE(ova->flags & IFF_UP);
  EXPECT_TRUE(ova->counters);
  EXPECT_EQ(addressesOf(*source, "ova", AF_INET), std::vector<std::string>{"10.77.0.1"});
  EXPECT_EQ(defaultRoute(*source), "ova");
  // The machine's own interfaces are not in the namespace.
  EXPECT_EQ(source->sample()->interfaces.size(), 3u);  // lo, ova, ovb
  EXPECT_EQ(source->sample()->firstAddress("ova", AF_INET), "10.77.0.1");

  // Changes made meanwhile show at the next question.
  ASSERT_TRUE(space->ip({"address", "add", "10.77.0.9/24", "dev", "ova"}, &error)) << error;
  EXPECT_EQ(addressesOf(*source, "ova", AF_INET), (std::vector<std::string>{"10.77.0.1", "10.77.0.9"}));
  // The metric is part of a route's identity, so this adds a second default route beside the one
  // with metric 0. That one is deleted next, and the answer then rests on the metric 5 route
  // alone.
  ASSERT_TRUE(space->ip({"route", "replace", "default", "via", "10.77.0.2", "dev", "ova", "metric", "5"}, &error));
  ASSERT_TRUE(space->ip({"route", "del", "default", "metric", "0"}, &error)) << error;
  EXPECT_EQ(defaultRoute(*source), "ova");
  ASSERT_TRUE(space->ip({"route", "del", "default"}, &error)) << error;
  EXPECT_FALSE(defaultRoute(*source));
  ASSERT_TRUE(space->ip({"link", "set", "ova", "down"}, &error)) << error;
  EXPECT_FALSE(find(*source, "ova")->flags & IFF_UP);

  // Re-created under the same name: a new index.
  ASSERT_TRUE(space->ip({"link", "del", "ova"}, &error)) << error;
  EXPECT_FALSE(find(*source, "ova"));
  EXPECT_TRUE(addressesOf(*source, "ova", AF_INET).empty());
  // Deleting one end of a veth pair removes the other as well, so both names are free again.
  ASSERT_TRUE(space->ip({"link", "add", "ova", "type", "veth", "peer", "name", "ovb"}, &error)) << error;
  auto again = find(*source, "ova");
  ASSERT_TRUE(again);
  // A source that remembered interfaces by name alone could still report the old index here.
  EXPECT_NE(again->index, ova->index);
}
