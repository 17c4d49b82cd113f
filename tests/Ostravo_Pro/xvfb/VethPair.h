#pragma once
// Two network namespaces joined by a veth pair: "near" (10.98.0.1, device
// ostn, its default route over the pair) where the program runs, and "far"
// (10.98.0.2, device ostf). A UDP socket in each sends traffic to the other
// on a thread of its own: about 1.2 MB/s down (far to near) and half that
// up, until stopped. Header-only; needs root for the namespaces.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/NetworkNamespace.h"

namespace testing_support {

class VethPair {
 public:
  static constexpr const char* nearAddress = "10.98.0.1";
  static constexpr const char* farAddress = "10.98.0.2";
  static constexpr const char* nearDevice = "ostn";
  static constexpr std::uint16_t port = 5011;
  static constexpr std::size_t datagram = 1200;

  // The pair with its addresses, routes and sockets; null (with the reason)
  // when it cannot be made.
  static std::unique_ptr<VethPair> create(std::string* whyNot) {
    auto pair = std::unique_ptr<VethPair>(new VethPair());
    pair->near_ = NetworkNamespace::create(whyNot);
    if (pair->near_) pair->far_ = NetworkNamespace::create(whyNot);
    if (!pair->near_ || !pair->far_) return nullptr;
    std::string error;
    bool ok =
        pair->near_->ip(
            {"link", "add", nearDevice, "type", "veth", "peer", "name", "ostf", "netns", pair->far_->name()}, &error) &&
        pair->near_->ipBatch({std::string("link set dev ") + nearDevice + " addrgenmode none",
                              std::string("address add ") + nearAddress + "/30 dev " + nearDevice,
                              std::string("link set ") + nearDevice + " up",
                              std::string("route replace default via ") + farAddress + " dev " + nearDevice},
                             &error) &&
        pair->far_->ipBatch({"link set dev ostf addrgenmode none",
                             std::string("address add ") + farAddress + "/30 dev ostf", "link set ostf up"},
                            &error);
    if (ok) {
      pair->nearSocket_ = boundSocket(*pair->near_, nearAddress);
      pair->farSocket_ = boundSocket(*pair->far_, farAddress);
      ok = pair->nearSocket_ >= 0 && pair->farSocket_ >= 0;
      if (!ok) error = "cannot bind the UDP sockets of the pair";
    }
    if (!ok) {
      if (whyNot) *whyNot = error;
      return nullptr;
    }
    return pair;
  }

  ~VethPair() {
    stopTraffic();
    if (nearSocket_ >= 0) ::close(nearSocket_);
    if (farSocket_ >= 0) ::close(farSocket_);
  }

  const NetworkNamespace& nearSide() const { return *near_; }
  const NetworkNamespace& farSide() const { return *far_; }

  void startTraffic() {
    sending_ = true;
    traffic_ = std::thread([this] {
      std::vector<char> payload(datagram, 'o');
      sockaddr_in toNear = addressOf(nearAddress), toFar = addressOf(farAddress);
      while (sending_) {
        for (int i = 0; i < 10; ++i) {
          ::sendto(farSocket_, payload.data(), payload.size(), 0, reinterpret_cast<sockaddr*>(&toNear), sizeof toNear);
          sentDown_ += datagram;
          if (i % 2 == 0) {
            ::sendto(nearSocket_, payload.data(), payload.size(), 0, reinterpret_cast<sockaddr*>(&toFar), sizeof toFar);
            sentUp_ += datagram;
          }
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
      }
    });
  }
  void stopTraffic() {
    sending_ = false;
    if (traffic_.joinable()) traffic_.join();
  }
  // Payload bytes sent so far each way.
  std::uint64_t sentDown() const { return sentDown_; }
  std::uint64_t sentUp() const { return sentUp_; }

 private:
  VethPair() = default;

  static sockaddr_in addressOf(const char* text) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    ::inet_pton(AF_INET, text, &address.sin_addr);
    return address;
  }

  // A UDP socket of the namespace bound to the address; -1 when that failed.
  static int boundSocket(const NetworkNamespace& space, const char* address) {
    int fd = -1;
    space.runInside([&] {
      fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
      sockaddr_in local = addressOf(address);
      if (fd >= 0 && ::bind(fd, reinterpret_cast<sockaddr*>(&local), sizeof local) != 0) {
        ::close(fd);
        fd = -1;
      }
    });
    return fd;
  }

  std::unique_ptr<NetworkNamespace> near_, far_;
  int nearSocket_ = -1, farSocket_ = -1;
  std::thread traffic_;
  std::atomic<bool> sending_{false};
  std::atomic<std::uint64_t> sentDown_{0}, sentUp_{0};
};

}  // namespace testing_support
