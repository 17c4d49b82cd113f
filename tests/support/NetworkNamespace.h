#pragma once
// A network namespace of a test's own, made and removed with iproute2, so a
// test can create interfaces and send traffic without touching the machine's
// network. Needs root; create() says why when it cannot be made.

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace testing_support {

// Runs a program with its arguments (no shell) and waits for it; its exit
// status (-1 when it could not be started). Standard output and error go to
// *output when given.
int runProgram(const std::vector<std::string>& argv, std::string* output = nullptr);

class NetworkNamespace {
 public:
  // A new, empty namespace; nullptr with the reason in *whyNot when this
  // system does not allow one (not root, no iproute2, no namespace support).
  // Namespaces left behind by earlier test runs that died are removed first.
  static std::unique_ptr<NetworkNamespace> create(std::string* whyNot);
  // Deletes the namespace and with it every interface inside (and so the
  // other end of every veth pair reaching into it).
  ~NetworkNamespace();
  NetworkNamespace(const NetworkNamespace&) = delete;
  NetworkNamespace& operator=(const NetworkNamespace&) = delete;

  const std::string& name() const { return name_; }

  // Runs `ip -n <name> <args...>`; false with iproute2's message in *error.
  bool ip(const std::vector<std::string>& args, std::string* error = nullptr) const;
  // Runs many `ip` commands (one per line, without the leading "ip") in the
  // namespace with a single `ip -batch`.
  bool ipBatch(const std::vector<std::string>& lines, std::string* error = nullptr) const;
  // Runs fn on a thread that has entered the namespace: sockets it opens
  // belong to the namespace and keep doing so afterwards. False when the
  // namespace could not be entered.
  bool runInside(const std::function<void()>& fn) const;

  // Moves the calling thread into the namespace until the guard goes; false
  // from active() when that failed.
  class Entry {
   public:
    explicit Entry(const NetworkNamespace& space);
    ~Entry();
    Entry(const Entry&) = delete;
    Entry& operator=(const Entry&) = delete;
    bool active() const { return active_; }

   private:
    int home_ = -1;
    bool active_ = false;
  };

 private:
  NetworkNamespace(std::string name, int fd) : name_(std::move(name)), fd_(fd) {}
  std::string name_;
  int fd_;
};

// A namespace of the test's own, entered by the calling thread until this
// goes. Every socket the thread opens belongs to it, netlink sockets too,
// which hear only their own namespace: no other program's connection,
// segment or socket's end reaches the test. Programs the thread starts run
// in it as well. Needs root (enter() says why not).
class OwnNetwork {
 public:
  bool enter() {
    space_ = NetworkNamespace::create(&whyNot_);
    if (!space_) return false;
    entry_ = std::make_unique<NetworkNamespace::Entry>(*space_);
    if (!entry_->active()) whyNot_ = "the namespace could not be entered";
    return entry_->active();
  }
  const std::string& whyNot() const { return whyNot_; }

 private:
  std::unique_ptr<NetworkNamespace> space_;
  std::unique_ptr<NetworkNamespace::Entry> entry_;
  std::string whyNot_;
};

}  // namespace testing_support
