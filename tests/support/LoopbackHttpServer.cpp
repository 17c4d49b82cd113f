/*
 * Runs an accept thread that hands each connection to a thread of its own, which reads one
 * request, records it, asks the handler for a reply, sends that and closes the socket. One mutex
 * guards both the recorded requests and the list of connection threads. One condition variable
 * serves test code waiting for requests as well as replies that are delayed or hanging. Shutdown
 * combines an atomic flag with a pipe, because the accept thread sleeps in poll() without a
 * timeout.
 */
#include "tests/support/LoopbackHttpServer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <stdexcept>

namespace testing_support {

namespace {
// HTTP header names ignore case. The sizes are compared first because std::equal reads as many
// characters from b as a has, and the casts are needed because std::tolower is undefined for
// negative char values.
bool sameName(const std::string& a, const std::string& b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
         });
}

// send() may take only part of the data, so the pointer and the remaining size advance until
// nothing is left. MSG_NOSIGNAL turns a client that hung up into a false result instead of a
// SIGPIPE that would end the test process.
bool sendAll(int fd, const char* data, std::size_t size) {
  while (size > 0) {
    ssize_t n = ::send(fd, data, size, MSG_NOSIGNAL);
    if (n <= 0) return false;
    data += n;
    size -= static_cast<std::size_t>(n);
  }
  return true;
}

const char* reason(int status) {
  switch (status) {
    case 200:
      return "OK";
    case 301:
      return "Moved Permanently";
    case 302:
      return "Found";
    case 404:
      return "Not Found";
    case 500:
      return "Internal Server Error";
    default:
      return "Status";
  }
}
}  // namespace

// With a repeated header the first value wins; headerCount() tells whether there were more.
std::optional<std::string> RecordedRequest::header(const std::string& name) const {
  for (const auto& [n, v] : headers) {
    if (sameName(n, name)) return v;
  }
  return std::nullopt;
}

std::size_t RecordedRequest::headerCount(const std::string& name) const {
  return static_cast<std::size_t>(
      std::count_if(headers.begin(), headers.end(), [&](const auto& h) { return sameName(h.first, name); }));
}

LoopbackHttpServer::LoopbackHttpServer(Handler handler) : handler_(std::move(handler)) {
  listenFd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  int one = 1;
  ::setsockopt(listenFd_, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  // Port 0 lets the kernel choose a free port, which getsockname() reads back below.
  addr.sin_port = 0;
  if (::bind(listenFd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || ::listen(listenFd_, 64) != 0) {
    throw std::runtime_error("cannot listen on loopback");
  }
  socklen_t len = sizeof addr;
  ::getsockname(listenFd_, reinterpret_cast<sockaddr*>(&addr), &len);
  port_ = ntohs(addr.sin_port);
  if (::pipe(wakePipe_) != 0) throw std::runtime_error("pipe");
  // Started last, since the loop uses the listening socket and the pipe straight away.
  acceptThread_ = std::thread([this] { acceptLoop(); });
}

LoopbackHttpServer::~LoopbackHttpServer() {
  stopping_ = true;
  changed_.notify_all();
  // The byte's value is irrelevant: it only makes the pipe readable, which gets acceptLoop() out
  // of its poll().
  char c = 'x';
  (void)!::write(wakePipe_[1], &c, 1);
  // The accept thread must end first because it is the one adding to connections_; after this join
  // the list cannot grow.
  acceptThread_.join();
  std::vector<std::thread> threads;
  {
    std::lock_guard lock(mutex_);
    threads.swap(connections_);
  }
  // Joined without holding the mutex, because serve() locks it to record a request and to sleep,
  // and would otherwise deadlock with this thread.
  for (auto& t : threads) t.join();
  ::close(listenFd_);
  ::close(wakePipe_[0]);
  ::close(wakePipe_[1]);
}

std::string LoopbackHttpServer::url(const std::string& path) const {
  return "http://127.0.0.1:" + std::to_string(port_) + path;
}

std::vector<RecordedRequest> LoopbackHttpServer::requests() const {
  std::lock_guard lock(mutex_);
  return requests_;
}

bool LoopbackHttpServer::waitForRequests(std::size_t n, double seconds) const {
  std::unique_lock lock(mutex_);
  // The condition is tested before any waiting, so requests that arrived before the call count
  // too.
  return changed_.wait_for(lock, std::chrono::duration<double>(seconds), [&] { return requests_.size() >= n; });
}

bool LoopbackHttpServer::sleepUnlessStopped(double seconds) {
  std::unique_lock lock(mutex_);
  // wait_for() returns the condition's value, so the negation gives true when the full time has
  // passed and false when the server is stopping.
  return !changed_.wait_for(lock, std::chrono::duration<double>(seconds), [&] { return stopping_.load(); });
}

void LoopbackHttpServer::acceptLoop() {
  while (!stopping_) {
    pollfd fds[2] = {{listenFd_, POLLIN, 0}, {wakePipe_[0], POLLIN, 0}};
    if (::poll(fds, 2, -1) <= 0) continue;
    // Checked before accepting, so a stop takes precedence over a connection that is also ready.
    if (fds[1].revents) break;
    int fd = ::accept4(listenFd_, nullptr, nullptr, SOCK_CLOEXEC);
    if (fd < 0) continue;
    std::lock_guard lock(mutex_);
    connections_.emplace_back([this, fd] { serve(fd); });
  }
}

void LoopbackHttpServer::serve(int fd) {
  std::string input;
  char buffer[65536];
  std::size_t headerEnd;
  // Appends whatever has arrived to input. It polls in slices of 100 ms so that a silent client
  // cannot keep the thread from seeing stopping_; false means end of stream, an error or a stop.
  auto readMore = [&]() {
    pollfd p{fd, POLLIN, 0};
    while (!stopping_) {
      int r = ::poll(&p, 1, 100);
      if (r > 0) {
        ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
        if (n <= 0) return false;
        input.append(buffer, static_cast<std::size_t>(n));
        return true;
      }
    }
    return false;
  };
  while ((headerEnd = input.find("\r\n\r\n")) == std::string::npos) {
    if (!readMore()) {
      ::close(fd);
      return;
    }
  }
  RecordedRequest request;
  std::string head = input.substr(0, headerEnd);
  std::size_t lineEnd = head.find("\r\n");
  std::string requestLine = head.substr(0, lineEnd);
  // In "GET /a HTTP/1.1" the spaces are at 3 and 6, so the target is the 2 characters from
  // position 4.
  std::size_t sp1 = requestLine.find(' '), sp2 = requestLine.rfind(' ');
  request.method = requestLine.substr(0, sp1);
  request.target = requestLine.substr(sp1 + 1, sp2 - sp1 - 1);
  std::size_t pos = lineEnd == std::string::npos ? head.size() : lineEnd + 2;
  while (pos < head.size()) {
    std::size_t next = head.find("\r\n", pos);
    if (next == std::string::npos) next = head.size();
    std::string line = head.substr(pos, next - pos);
    if (auto colon = line.find(':'); colon != std::string::npos) {
      std::string value = line.substr(colon + 1);
      value.erase(0, value.find_first_not_of(' '));
      request.headers.emplace_back(line.substr(0, colon), value);
    }
    pos = next + 2;
  }
  std::size_t length = 0;
  if (auto cl = request.header("Content-Length")) length = std::stoul(*cl);
  // The 4 skips the blank line's "\r\n\r\n": with headerEnd 60 and a length of 5, 69 bytes are
  // needed. Part of the body may already have come with the headers, and a connection that ends
  // early leaves a shorter body.
  while (input.size() < headerEnd + 4 + length) {
    if (!readMore()) break;
  }
  request.body = input.substr(headerEnd + 4, length);
  {
    std::lock_guard lock(mutex_);
    // Recorded before the handler runs, so waitForRequests() also sees requests whose reply is
    // delayed or never sent.
    requests_.push_back(request);
  }
  changed_.notify_all();

  HttpReply reply = handler_(request);
  if (reply.hang) {
    sleepUnlessStopped(1e9);
  } else if (reply.delaySeconds <= 0 || sleepUnlessStopped(reply.delaySeconds)) {
    std::string out = "HTTP/1.1 " + std::to_string(reply.status) + " " + reason(reply.status) + "\r\n";
    for (const auto& [n, v] : reply.headers) out += n + ": " + v + "\r\n";
    // Without this header the client can tell the end of the body only by the connection closing.
    if (reply.sendContentLength) {
      std::size_t total = request.method == "HEAD" ? 0 : reply.body.size() * reply.repeatBody;
      if (request.method == "HEAD") total = reply.body.size();
      out += "Content-Length: " + std::to_string(total) + "\r\n";
    }
    out += "Connection: close\r\n\r\n";
    bool ok = sendAll(fd, out.data(), out.size());
    if (request.method != "HEAD") {
      // stopping_ is looked at between copies, so a long stream ends early when the server stops.
      for (std::size_t i = 0; ok && i < reply.repeatBody && !stopping_; ++i) {
        ok = sendAll(fd, reply.body.data(), reply.body.size());
      }
    }
  }
  ::shutdown(fd, SHUT_RDWR);
  ::close(fd);
}

}  // namespace testing_support
