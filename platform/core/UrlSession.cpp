#include "platform/core/UrlSession.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdint>
#include <cstdlib>
#include <map>
#include <mutex>
#include <thread>
#include <utility>

#include "platform/core/FetchProgram.h"
#include "platform/core/FetchWire.h"
#include "platform/core/Log.h"

namespace platform {

namespace {

constexpr std::string_view kCategory = "platform/web";

bool sameField(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
         });
}

// Room in the fetch program's answer for what comes besides the body: the
// status, the address, the header fields and the cookie jar, which the
// program keeps well below this.
constexpr std::size_t kAnswerRoom = 2 * 1024 * 1024;
// How long after a request's time-out its fetch program is killed: the
// program ends the transfer at the time-out itself, so this is only for one
// that hangs.
constexpr std::chrono::seconds kGuardGrace{3};

UrlErrorCode knownCode(std::int64_t code) {
  for (UrlErrorCode known :
       {UrlErrorCode::cancelled, UrlErrorCode::badURL, UrlErrorCode::timedOut, UrlErrorCode::unsupportedURL,
        UrlErrorCode::cannotFindHost, UrlErrorCode::cannotConnectToHost, UrlErrorCode::networkConnectionLost,
        UrlErrorCode::httpTooManyRedirects, UrlErrorCode::badServerResponse, UrlErrorCode::dataLengthExceedsMaximum,
        UrlErrorCode::secureConnectionFailed, UrlErrorCode::serverCertificateUntrusted}) {
    if (static_cast<std::int64_t>(known) == code) return known;
  }
  return UrlErrorCode::unknown;
}

// A cookie line's identity: domain, path and name (fields 1, 3 and 6 of the
// tab-separated line), the HttpOnly mark left out.
std::string cookieKey(std::string_view line) {
  if (line.rfind("#HttpOnly_", 0) == 0) line.remove_prefix(10);
  std::vector<std::string_view> fields;
  for (std::size_t start = 0; fields.size() < 7;) {
    std::size_t tab = line.find('\t', start);
    fields.push_back(line.substr(start, tab == std::string_view::npos ? std::string_view::npos : tab - start));
    if (tab == std::string_view::npos) break;
    start = tab + 1;
  }
  if (fields.size() < 7) return std::string(line);
  return std::string(fields[0]) + '\t' + std::string(fields[2]) + '\t' + std::string(fields[5]);
}

}  // namespace

// The shared session's cookies. Each task takes a copy of the lines to its
// fetch program and brings back the jar as the program left it; only what
// that task changed is applied, so that tasks running side by side do not
// undo each other's cookies.
struct UrlSessionCookies {
  std::mutex mutex;
  std::map<std::string, std::string> lines;  // by cookieKey

  std::vector<std::string> snapshot() {
    std::lock_guard lock(mutex);
    std::vector<std::string> out;
    for (const auto& [key, line] : lines) out.push_back(line);
    return out;
  }

  void update(const std::vector<std::string>& sent, const std::vector<std::string>& returned) {
    std::map<std::string, std::string> before, after;
    for (const auto& line : sent) before[cookieKey(line)] = line;
    for (const auto& line : returned) after[cookieKey(line)] = line;
    std::lock_guard lock(mutex);
    for (const auto& [key, line] : after) {
      auto was = before.find(key);
      if (was == before.end() || was->second != line) lines[key] = line;
    }
    for (const auto& [key, line] : before) {
      auto now = lines.find(key);
      if (!after.count(key) && now != lines.end() && now->second == line) lines.erase(now);
    }
  }
};

namespace {

// Says once per kind of fault that the fetch program is missing or failing;
// each task still gets its own error.
void logOnce(std::atomic<bool>& said, const std::string& message) {
  if (!said.exchange(true)) logError(kCategory, "{}", message);
}
std::atomic<bool> saidMissing{false}, saidFailing{false};

DataTaskResult failed(UrlErrorCode code, std::string message) {
  return DataTaskResult{std::nullopt, std::nullopt, UrlError{code, std::move(message)}};
}

// Runs one request through the fetch program and turns its answer into the
// task's result; the jar (of the shared session) takes the cookies back.
DataTaskResult perform(const fetchwire::Request& request, std::size_t cap, UrlSessionCookies* jar, int cancelFd) {
  std::string lookedIn;
  auto command = fetchCommand(&lookedIn);
  if (command.empty()) {
    std::string message = fmt::format("the fetch program {} is missing (looked in {})", kFetchProgramName, lookedIn);
    logOnce(saidMissing, message);
    return failed(UrlErrorCode::unknown, message);
  }
  auto limit = std::chrono::milliseconds(request.timeoutMilliseconds) + kGuardGrace;
  std::size_t answerCap = cap > SIZE_MAX - kAnswerRoom ? SIZE_MAX : cap + kAnswerRoom;
  ChildRun run = runChild(command, fetchwire::encode(request), limit, answerCap, cancelFd);
  switch (run.outcome) {
    case ChildRun::Outcome::couldNotStart: {
      std::string message = fmt::format("the fetch program {} could not be started: {}", command[0], run.detail);
      logOnce(saidMissing, message);
      return failed(UrlErrorCode::unknown, message);
    }
    case ChildRun::Outcome::timedOut:
      return failed(UrlErrorCode::timedOut, "the fetch program did not answer in time and was stopped");
    case ChildRun::Outcome::outputTooLong:
      return failed(UrlErrorCode::badServerResponse, "the fetch program's answer is too long");
    case ChildRun::Outcome::cancelled:
      return failed(UrlErrorCode::cancelled, "cancelled");
    case ChildRun::Outcome::finished:
      break;
  }
  auto answer = fetchwire::decodeAnswer(run.output);
  std::string how = run.exited ? fmt::format("exit status {}", run.status) : fmt::format("signal {}", run.status);
  std::string said = run.errorOutput.substr(0, run.errorOutput.find('\n'));
  if (!said.empty()) how += ": " + said;
  if (!answer) {
    std::string message = fmt::format("the fetch program gave no whole answer ({} bytes, {})", run.output.size(), how);
    logOnce(saidFailing, message);
    return failed(UrlErrorCode::badServerResponse, message);
  }
  // A whole answer is used; a program that fails after giving it is still said.
  if (!run.exited || run.status != 0) logOnce(saidFailing, "the fetch program failed after its answer (" + how + ")");
  if (jar) jar->update(request.cookies, answer->cookies);
  if (!answer->answered) return failed(knownCode(answer->errorCode), std::move(answer->errorMessage));
  if (answer->statusCode < 100 || answer->statusCode > 999) {
    return failed(UrlErrorCode::badServerResponse, "no HTTP status");
  }
  if (answer->body.size() > cap) return failed(UrlErrorCode::dataLengthExceedsMaximum, "the body is too large");
  HttpResponse response;
  response.statusCode = static_cast<long>(answer->statusCode);
  response.url = std::move(answer->url);
  response.headers = std::move(answer->headers);
  return DataTaskResult{std::move(answer->body), std::move(response), std::nullopt};
}

// What cancels the tasks started since the last cancellation: a pipe whose
// write end is closed to cancel them, so that every one of their fetch
// programs, which watch its read end, is killed at once.
class CancelSignal {
 public:
  CancelSignal() {
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) == 0) {
      read_ = fds[0];
      write_ = fds[1];
    }
  }
  ~CancelSignal() {
    if (read_ >= 0) ::close(read_);
    if (write_ >= 0) ::close(write_);
  }
  CancelSignal(const CancelSignal&) = delete;
  CancelSignal& operator=(const CancelSignal&) = delete;

  // Called once, under the tasks' lock.
  void fire() {
    cancelled_ = true;
    if (write_ >= 0) ::close(std::exchange(write_, -1));
  }
  bool cancelled() const { return cancelled_; }
  // -1 without a pipe: the task then runs to its end, and its completion is still dropped.
  int descriptor() const { return read_; }

 private:
  int read_ = -1;
  int write_ = -1;
  std::atomic<bool> cancelled_{false};
};

// How long a cancellation waits for the completions that had begun before it.
constexpr std::chrono::milliseconds kCancelWait{500};

// Tasks whose threads still run. Never destroyed: a thread may end while the
// process's statics go.
struct TasksInFlight {
  std::mutex mutex;
  std::condition_variable ended;
  int count = 0;
  bool closed = false;                   // the process is ending: no task starts
  std::shared_ptr<CancelSignal> signal;  // of the tasks started since the last cancellation
};

// Cancels the tasks in flight and waits a little for their threads to end;
// at exit, also refuses every later task.
void cancelTasks(TasksInFlight& tasks, bool close) {
  int cancelled = 0, left = 0;
  {
    std::unique_lock lock(tasks.mutex);
    if (close) tasks.closed = true;
    cancelled = tasks.count;
    if (auto signal = std::exchange(tasks.signal, nullptr)) signal->fire();
    tasks.ended.wait_for(lock, kCancelWait, [&] { return tasks.count == 0; });
    left = tasks.count;
  }
  if (cancelled > 0) logInfo(kCategory, "{} open web request(s) cancelled", cancelled);
  if (left > 0) logWarning(kCategory, "{} web request(s) still finishing after being cancelled", left);
}

TasksInFlight& tasksInFlight() {
  static auto* tasks = new TasksInFlight;
  static const bool cancelsAtExit = [] {
    // A completion must not run while the program's statics (the log, the
    // callers' shared objects) are destroyed. Registered after the statics
    // made so far, so it runs before they go.
    std::atexit([] { cancelTasks(*tasks, true); });
    return true;
  }();
  (void)cancelsAtExit;
  return *tasks;
}

// Each task runs on a thread of its own, which ends with it: nothing runs
// while no task is in flight. `work` gets the descriptor that cancels it; the
// completion of a cancelled task is dropped on that thread.
void onTaskThread(std::function<DataTaskResult(int cancelFd)> work, std::function<void(DataTaskResult)> done) {
  auto& tasks = tasksInFlight();
  std::shared_ptr<CancelSignal> signal;
  {
    std::lock_guard<std::mutex> lock(tasks.mutex);
    if (tasks.closed) return;  // `work` and `done` go unused
    if (!tasks.signal) tasks.signal = std::make_shared<CancelSignal>();
    signal = tasks.signal;
    ++tasks.count;
  }
  std::thread([work = std::move(work), done = std::move(done), signal = std::move(signal), &tasks]() mutable {
    DataTaskResult result = work(signal->descriptor());
    work = nullptr;
    if (signal->cancelled()) done = nullptr;
    if (done) done(std::move(result));
    done = nullptr;  // the completion's captures go before the task counts as ended
    signal.reset();
    std::lock_guard<std::mutex> lock(tasks.mutex);
    if (--tasks.count == 0) tasks.signal.reset();  // no pipe is kept while idle
    tasks.ended.notify_all();
  }).detach();
}
}  // namespace

std::optional<std::string> headerValue(const HeaderFields& fields, std::string_view name) {
  for (const auto& [field, value] : fields) {
    if (sameField(field, name)) return value;
  }
  return std::nullopt;
}

void UrlRequest::addValue(const std::string& value, const std::string& field) {
  for (auto& [name, existing] : headers) {
    if (sameField(name, field)) {
      existing += "," + value;
      return;
    }
  }
  headers.emplace_back(field, value);
}

void UrlRequest::setValue(const std::string& value, const std::string& field) {
  std::erase_if(headers, [&](const auto& h) { return sameField(h.first, field); });
  headers.emplace_back(field, value);
}

UrlSession::UrlSession(bool ephemeral) : ephemeral_(ephemeral) {
  if (!ephemeral_) cookies_ = std::make_shared<UrlSessionCookies>();
}

UrlSession::~UrlSession() = default;

std::shared_ptr<UrlSession> UrlSession::shared() {
  // Never destroyed: its tasks' threads may still be running when the process ends.
  static auto* session = new std::shared_ptr<UrlSession>(std::make_shared<UrlSession>(false));
  return *session;
}

std::shared_ptr<UrlSession> UrlSession::makeEphemeral() { return std::make_shared<UrlSession>(true); }

void UrlSession::dataTask(UrlRequest request, std::function<void(DataTaskResult)> done) {
  auto refuse = [&](UrlErrorCode code, std::string message) {
    // Refused before starting: still answered on a thread of its own.
    onTaskThread([error = failed(code, std::move(message))](int) { return error; }, std::move(done));
  };
  if (!isHttpUrl(request.url)) return refuse(UrlErrorCode::unsupportedURL, "not an http or https URL");
  fetchwire::Request wire;
  wire.url = std::move(request.url);
  wire.method = std::move(request.method);
  wire.headers = std::move(request.headers);
  wire.body = std::move(request.body);
  double timeout = std::isfinite(request.timeout) && request.timeout > 0 ? request.timeout : 60.0;
  wire.timeoutMilliseconds =
      std::max<std::uint64_t>(1, static_cast<std::uint64_t>(std::min(timeout, 86400.0) * 1000.0));
  wire.maximumBodyBytes = maximumBodyBytes;
  wire.ephemeral = ephemeral_;
  if (cookies_) wire.cookies = cookies_->snapshot();
  if (auto fault = fetchwire::requestFault(wire)) return refuse(UrlErrorCode::badURL, std::move(*fault));
  // An ephemeral session lives as long as its tasks; the shared one forever.
  onTaskThread([wire = std::move(wire), cap = maximumBodyBytes, jar = cookies_,
                keepAlive = weak_from_this().lock()](int cancelFd) { return perform(wire, cap, jar.get(), cancelFd); },
               std::move(done));
}

void UrlSession::cancelAllTasks() { cancelTasks(tasksInFlight(), false); }

std::string percentEncodeForQuery(std::string_view text) {
  static constexpr std::string_view allowed = "-._~!$&'()*+,;=:@/?";
  std::string out;
  for (unsigned char c : text) {
    if (std::isalnum(c) && c < 0x80) {
      out += static_cast<char>(c);
    } else if (allowed.find(static_cast<char>(c)) != std::string_view::npos) {
      out += static_cast<char>(c);
    } else {
      static constexpr char hex[] = "0123456789ABCDEF";
      out += '%';
      out += hex[c >> 4];
      out += hex[c & 15];
    }
  }
  return out;
}

std::optional<std::pair<std::string, std::string>> urlSchemeAndHost(const std::string& text) {
  auto lower = [](std::string_view s) {
    std::string out(s);
    for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
  };
  for (unsigned char c : text) {
    if (c <= ' ' || c == 0x7f) return std::nullopt;
  }
  // scheme ":" "//" authority, the scheme a letter and then letters, digits, "+", "-", ".".
  std::size_t colon = text.find(':');
  if (colon == 0 || colon == std::string::npos || text.compare(colon + 1, 2, "//") != 0) return std::nullopt;
  std::string_view scheme = std::string_view(text).substr(0, colon);
  if (!std::isalpha(static_cast<unsigned char>(scheme[0])) ||
      scheme.find_first_not_of("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789+-.") !=
          std::string_view::npos) {
    return std::nullopt;
  }
  std::string_view authority = std::string_view(text).substr(colon + 3);
  authority = authority.substr(0, authority.find_first_of("/?#"));
  // userinfo "@" host [":" port]: one "@" at most, and no backslash, which
  // some parsers read as a slash and so as the end of the authority.
  if (authority.find('\\') != std::string_view::npos) return std::nullopt;
  if (auto at = authority.find('@'); at != std::string_view::npos) {
    if (authority.find('@', at + 1) != std::string_view::npos) return std::nullopt;
    authority.remove_prefix(at + 1);
  }
  std::string_view host, port;
  if (!authority.empty() && authority.front() == '[') {
    // An IPv6 address, kept in its brackets.
    std::size_t close = authority.find(']');
    if (close == std::string_view::npos) return std::nullopt;
    std::string address(authority.substr(1, close - 1));
    in6_addr v6{};
    if (inet_pton(AF_INET6, address.c_str(), &v6) != 1) return std::nullopt;
    host = authority.substr(0, close + 1);
    std::string_view rest = authority.substr(close + 1);
    if (!rest.empty() && rest.front() != ':') return std::nullopt;
    port = rest.empty() ? rest : rest.substr(1);
  } else {
    std::size_t portColon = authority.find(':');
    host = authority.substr(0, portColon);
    port = portColon == std::string_view::npos ? std::string_view() : authority.substr(portColon + 1);
    // A name or an IPv4 address: letters, digits, "-", ".", "_", "~" and the
    // bytes of UTF-8 names; nothing a parser could read another way.
    for (unsigned char c : host) {
      if (!std::isalnum(c) && c < 0x80 &&
          std::string_view("-._~").find(static_cast<char>(c)) == std::string_view::npos) {
        return std::nullopt;
      }
    }
  }
  if (host.empty()) return std::nullopt;
  if (port.size() > 5 || port.find_first_not_of("0123456789") != std::string_view::npos ||
      (!port.empty() && std::stoul(std::string(port)) > 65535)) {
    return std::nullopt;
  }
  return std::make_pair(lower(scheme), lower(host));
}

bool isHttpUrl(const std::string& text) {
  auto parts = urlSchemeAndHost(text);
  return parts && (parts->first == "http" || parts->first == "https");
}

bool isLoopbackHost(const std::string& host) {
  std::string h = host;
  if (h.size() >= 2 && h.front() == '[' && h.back() == ']') h = h.substr(1, h.size() - 2);
  if (h == "localhost") return true;
  in_addr v4{};
  if (inet_pton(AF_INET, h.c_str(), &v4) == 1) return (ntohl(v4.s_addr) >> 24) == 127;
  in6_addr v6{};
  if (inet_pton(AF_INET6, h.c_str(), &v6) == 1) return IN6_IS_ADDR_LOOPBACK(&v6);
  return false;
}

}  // namespace platform
