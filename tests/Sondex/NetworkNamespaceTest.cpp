// The network controller on real interfaces: a veth pair between two
// network namespaces of the test's own, with the controller inside the
// first one. Skipped where namespaces cannot be made (not root).

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <tuple>
#include <utility>

#include "Sondex/Network/NetworkController.h"
#include "tests/support/NetworkNamespace.h"

using namespace Sondex;
using testing_support::NetworkNamespace;

namespace {

constexpr const char* kNearAddress = "10.99.0.1";
constexpr const char* kFarAddress = "10.99.0.2";
constexpr std::uint16_t kPort = 5009;
// Ethernet, IPv4 and UDP headers of every datagram on the wire.
constexpr std::uint64_t kOverhead = 14 + 20 + 8;
// Room for the few packets the kernel sends on its own (address resolution).
constexpr std::uint64_t kSlack = 1500;

class Socket {
 public:
  Socket() = default;
  explicit Socket(int fd) : fd_(fd) {}
  Socket(Socket&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
  Socket& operator=(Socket&& other) noexcept {
    std::swap(fd_, other.fd_);
    return *this;
  }
  ~Socket() {
    if (fd_ >= 0) ::close(fd_);
  }
  int fd() const { return fd_; }

 private:
  int fd_ = -1;
};

sockaddr_in addressOf(const char* text) {
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(kPort);
  ::inet_pton(AF_INET, text, &address.sin_addr);
  return address;
}

// A veth pair "ovn" (near) - "ovf" (far) between two namespaces, addressed,
// with the near side's default route through it.
class VethPair : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string whyNot;
    near_ = NetworkNamespace::create(&whyNot);
    if (near_) far_ = NetworkNamespace::create(&whyNot);
    if (!near_ || !far_) GTEST_SKIP() << "no network namespaces for this test: " << whyNot;
    std::string error;
    if (!near_->ip({"link", "add", "ovn", "type", "veth", "peer", "name", "ovf", "netns", far_->name()}, &error)) {
      GTEST_SKIP() << "no veth interfaces on this system: " << error;
    }
    configure();
  }

  // Addresses, no IPv6 link-local chatter, up, default route; sockets on both
  // sides bound to the port so that no datagram draws an error reply.
  void configure() {
    std::string error;
    for (auto [space, name, address] :
         {std::tuple{near_.get(), "ovn", "10.99.0.1/30"}, std::tuple{far_.get(), "ovf", "10.99.0.2/30"}}) {
      ASSERT_TRUE(space->ip({"link", "set", "dev", name, "addrgenmode", "none"}, &error)) << error;
      ASSERT_TRUE(space->ip({"address", "add", address, "dev", name}, &error)) << error;
      ASSERT_TRUE(space->ip({"link", "set", name, "up"}, &error)) << error;
    }
    ASSERT_TRUE(near_->ip({"route", "replace", "default", "via", kFarAddress, "dev", "ovn"}, &error)) << error;
    nearSocket_ = Socket();  // the port is free for the new ones
    farSocket_ = Socket();
    nearSocket_ = boundSocket(*near_, kNearAddress);
    farSocket_ = boundSocket(*far_, kFarAddress);
    ASSERT_GE(nearSocket_.fd(), 0);
    ASSERT_GE(farSocket_.fd(), 0);
    // Resolves the link-layer addresses before anything is measured.
    send(nearSocket_, kFarAddress, 1, 10);
    send(farSocket_, kNearAddress, 1, 10);
  }

  static Socket boundSocket(const NetworkNamespace& space, const char* address) {
    Socket socket;
    space.runInside([&] {
      Socket made(::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0));
      sockaddr_in local = addressOf(address);
      if (made.fd() >= 0 && ::bind(made.fd(), reinterpret_cast<sockaddr*>(&local), sizeof local) == 0) {
        socket = std::move(made);
      }
    });
    return socket;
  }

  // Sends `count` datagrams of `size` bytes; the bytes on the wire.
  static std::uint64_t send(const Socket& from, const char* to, int count, size_t size) {
    sockaddr_in target = addressOf(to);
    std::vector<char> payload(size, 'o');
    std::uint64_t wire = 0;
    for (int i = 0; i < count; ++i) {
      ssize_t sent = ::sendto(from.fd(), payload.data(), size, 0, reinterpret_cast<sockaddr*>(&target), sizeof target);
      if (sent == static_cast<ssize_t>(size)) wire += size + kOverhead;
    }
    return wire;
  }

  std::shared_ptr<NetworkController> makeController() {
    std::shared_ptr<NetworkController> controller;
    near_->runInside([&] { controller = std::make_shared<NetworkController>(); });
    return controller;
  }

  static std::uint64_t raw(const NetworkController& controller, const char* key) {
    return controller.store().valueAs<std::uint64_t>(key);
  }

  std::unique_ptr<NetworkNamespace> near_;
  std::unique_ptr<NetworkNamespace> far_;
  Socket nearSocket_;
  Socket farSocket_;
};

}  // namespace

TEST_F(VethPair, RatesAndByteCountsMatchTheBytesSent) {
  auto controller = makeController();
  controller->update(0);
  ASSERT_TRUE(controller->adapter()) << "the default route's interface is the current one";
  EXPECT_EQ(controller->adapter()->identifier(), "ovn");
  EXPECT_EQ(controller->adapters().size(), 1u);  // lo is not tracked

  std::uint64_t sent = send(nearSocket_, kFarAddress, 400, 1000);
  std::uint64_t received = send(farSocket_, kNearAddress, 150, 1200);
  ASSERT_EQ(sent, 400 * (1000 + kOverhead));
  controller->update(2.0);

  const auto& adapter = *controller->adapter();
  EXPECT_GE(adapter.uploadBytesDelta(), sent);
  EXPECT_LE(adapter.uploadBytesDelta(), sent + kSlack);
  EXPECT_GE(adapter.downloadBytesDelta(), received);
  EXPECT_LE(adapter.downloadBytesDelta(), received + kSlack);
  EXPECT_GE(raw(*controller, Network::uploadSpeed), sent / 2);
  EXPECT_LE(raw(*controller, Network::uploadSpeed), (sent + kSlack) / 2);
  EXPECT_GE(raw(*controller, Network::downloadSpeed), received / 2);
  EXPECT_LE(raw(*controller, Network::downloadSpeed), (received + kSlack) / 2);
  EXPECT_EQ(adapter.ipv4(), kNearAddress);

  // A quiet second: nothing (or next to nothing) flows.
  controller->update(1.0);
  EXPECT_LE(controller->adapter()->uploadBytesDelta(), kSlack);
  EXPECT_LE(raw(*controller, Network::downloadSpeed), kSlack);
}

TEST_F(VethPair, DownUpAndReCreationShowNoFalseTraffic) {
  auto controller = makeController();
  controller->update(0);
  auto ovn = controller->adapter();
  ASSERT_TRUE(ovn);
  controller->selectAdapter(ovn);  // stays current while the route comes and goes
  send(nearSocket_, kFarAddress, 200, 1000);
  controller->update(1.0);
  EXPECT_GE(ovn->uploadBytesDelta(), 200 * (1000 + kOverhead));

  std::string error;
  ASSERT_TRUE(near_->ip({"link", "set", "ovn", "down"}, &error)) << error;
  controller->update(1.0);
  EXPECT_LE(ovn->uploadBytesDelta() + ovn->downloadBytesDelta(), kSlack);
  ASSERT_TRUE(near_->ip({"link", "set", "ovn", "up"}, &error)) << error;
  controller->update(1.0);
  EXPECT_LE(ovn->uploadBytesDelta() + ovn->downloadBytesDelta(), kSlack);

  // Deleted: the adapter stays and shows nothing.
  ASSERT_TRUE(near_->ip({"link", "del", "ovn"}, &error)) << error;
  controller->update(1.0);
  EXPECT_EQ(controller->adapter(), ovn);
  EXPECT_EQ(raw(*controller, Network::uploadSpeed), 0u);
  EXPECT_EQ(ovn->uploadBytesDelta(), 0u);

  // Made again and used more than before, so that its new counter is above
  // the old one: that reading still counts nothing.
  ASSERT_TRUE(near_->ip({"link", "add", "ovn", "type", "veth", "peer", "name", "ovf", "netns", far_->name()}, &error))
      << error;
  configure();
  send(nearSocket_, kFarAddress, 600, 1000);
  controller->update(1.0);
  EXPECT_EQ(ovn->uploadBytesDelta(), 0u);
  EXPECT_EQ(raw(*controller, Network::uploadSpeed), 0u);

  std::uint64_t sent = send(nearSocket_, kFarAddress, 100, 1000);
  controller->update(1.0);
  EXPECT_GE(ovn->uploadBytesDelta(), sent);
  EXPECT_LE(ovn->uploadBytesDelta(), sent + kSlack);
  EXPECT_EQ(raw(*controller, Network::uploadSpeed), ovn->uploadBytesDelta());
}
