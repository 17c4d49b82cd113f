#pragma once
// A small HTTP/1.1 server on 127.0.0.1 (a free port) for tests. Each
// connection is answered by the handler on a thread of its own; the server
// records every request. Replies can be delayed, can hang until the server
// stops, or can stream a large body. Nothing leaves the machine.

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace testing_support {

struct RecordedRequest {
  std::string method;
  std::string target;  // path and query as sent
  std::vector<std::pair<std::string, std::string>> headers;
  std::string body;
  std::optional<std::string> header(const std::string& name) const;
  std::size_t headerCount(const std::string& name) const;
};

struct HttpReply {
  int status = 200;
  std::vector<std::pair<std::string, std::string>> headers;
  std::string body;
  double delaySeconds = 0;     // before anything is sent
  bool hang = false;           // never answer (until the server stops)
  std::size_t repeatBody = 1;  // the body is sent this many times
  bool sendContentLength = true;
};

class LoopbackHttpServer {
 public:
  using Handler = std::function<HttpReply(const RecordedRequest&)>;
  explicit LoopbackHttpServer(Handler handler);
  ~LoopbackHttpServer();
  LoopbackHttpServer(const LoopbackHttpServer&) = delete;
  LoopbackHttpServer& operator=(const LoopbackHttpServer&) = delete;

  int port() const { return port_; }
  // "http://127.0.0.1:<port><path>"
  std::string url(const std::string& path = "/") const;
  std::vector<RecordedRequest> requests() const;
  // Waits (at most the given seconds) until n requests have arrived.
  bool waitForRequests(std::size_t n, double seconds = 10) const;

 private:
  void acceptLoop();
  void serve(int fd);
  bool sleepUnlessStopped(double seconds);

  Handler handler_;
  int listenFd_ = -1;
  int wakePipe_[2] = {-1, -1};
  int port_ = 0;
  std::atomic<bool> stopping_{false};
  mutable std::mutex mutex_;
  mutable std::condition_variable changed_;
  std::vector<RecordedRequest> requests_;
  std::vector<std::thread> connections_;
  std::thread acceptThread_;
};

}  // namespace testing_support
