#include "platform/core/UrlSession.h"

#include <arpa/inet.h>
#include <curl/curl.h>

#include <algorithm>
#include <cmath>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

#include "platform/core/Log.h"

namespace platform {

namespace {

constexpr std::string_view kCategory = "platform/web";

bool sameField(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
         });
}

bool hasLineBreak(std::string_view s) {
  return s.find_first_of("\r\n") != std::string_view::npos || s.find('\0') != std::string_view::npos;
}

std::string trimmed(std::string_view s) {
  size_t b = s.find_first_not_of(" \t\r\n");
  if (b == std::string_view::npos) return "";
  size_t e = s.find_last_not_of(" \t\r\n");
  return std::string(s.substr(b, e - b + 1));
}

UrlError errorFor(CURLcode code, bool bodyTooLarge, const char* detail) {
  std::string message = detail && *detail ? detail : curl_easy_strerror(code);
  if (bodyTooLarge || code == CURLE_FILESIZE_EXCEEDED) return {UrlErrorCode::dataLengthExceedsMaximum, message};
  switch (code) {
    case CURLE_OPERATION_TIMEDOUT:
      return {UrlErrorCode::timedOut, message};
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_RESOLVE_PROXY:
      return {UrlErrorCode::cannotFindHost, message};
    case CURLE_COULDNT_CONNECT:
      return {UrlErrorCode::cannotConnectToHost, message};
    case CURLE_TOO_MANY_REDIRECTS:
      return {UrlErrorCode::httpTooManyRedirects, message};
    case CURLE_UNSUPPORTED_PROTOCOL:
    case CURLE_URL_MALFORMAT:
      return {UrlErrorCode::unsupportedURL, message};
    case CURLE_PEER_FAILED_VERIFICATION:
      return {UrlErrorCode::serverCertificateUntrusted, message};
    case CURLE_SSL_CONNECT_ERROR:
    case CURLE_SSL_CERTPROBLEM:
    case CURLE_SSL_CIPHER:
    case CURLE_SSL_CACERT_BADFILE:
      return {UrlErrorCode::secureConnectionFailed, message};
    case CURLE_GOT_NOTHING:
    case CURLE_RECV_ERROR:
    case CURLE_SEND_ERROR:
    case CURLE_PARTIAL_FILE:
      return {UrlErrorCode::networkConnectionLost, message};
    case CURLE_WEIRD_SERVER_REPLY:
      return {UrlErrorCode::badServerResponse, message};
    case CURLE_ABORTED_BY_CALLBACK:
      return {UrlErrorCode::cancelled, message};
    default:
      return {UrlErrorCode::unknown, message};
  }
}

struct Task {
  UrlRequest request;
  std::function<void(DataTaskResult)> done;
  std::shared_ptr<UrlSession> keepAlive;  // an ephemeral session lives as long as its tasks
  bool ephemeral = true;
  void* share = nullptr;
  std::size_t cap = UrlSession::kDefaultMaximumBodyBytes;
  std::optional<UrlError> refused;

  CURL* easy = nullptr;
  curl_slist* headerList = nullptr;
  std::string body;
  HeaderFields responseHeaders;
  bool bodyTooLarge = false;
  char errorText[CURL_ERROR_SIZE] = {};
};

size_t onBody(char* data, size_t size, size_t count, void* user) {
  auto* task = static_cast<Task*>(user);
  size_t n = size * count;
  if (task->body.size() + n > task->cap) {
    task->bodyTooLarge = true;
    return 0;  // ends the transfer with a write error
  }
  task->body.append(data, n);
  return n;
}

size_t onHeader(char* data, size_t size, size_t count, void* user) {
  auto* task = static_cast<Task*>(user);
  size_t n = size * count;
  std::string_view line(data, n);
  if (line.rfind("HTTP/", 0) == 0) {
    task->responseHeaders.clear();  // a new response (after a redirect or 100 Continue)
  } else if (auto colon = line.find(':'); colon != std::string_view::npos && colon > 0) {
    if (task->responseHeaders.size() < 200) {
      task->responseHeaders.emplace_back(trimmed(line.substr(0, colon)), trimmed(line.substr(colon + 1)));
    }
  }
  return n;
}

// One thread drives every transfer through a curl multi handle.
class Worker {
 public:
  static Worker& instance() {
    // Never destroyed: the thread may be waiting in curl when the process ends.
    static Worker* worker = new Worker;
    return *worker;
  }

  void submit(std::unique_ptr<Task> task) {
    {
      std::lock_guard lock(mutex_);
      incoming_.push_back(std::move(task));
    }
    idle_.notify_one();
    curl_multi_wakeup(multi_);
  }

 private:
  Worker() {
    curl_global_init(CURL_GLOBAL_DEFAULT);
    multi_ = curl_multi_init();
    thread_ = std::thread([this] { run(); });
    thread_.detach();
  }

  void start(std::unique_ptr<Task> task) {
    if (task->refused) {
      if (task->done) task->done(DataTaskResult{std::nullopt, std::nullopt, task->refused});
      return;
    }
    Task* t = task.get();
    CURL* easy = curl_easy_init();
    t->easy = easy;
    const UrlRequest& r = t->request;
    curl_easy_setopt(easy, CURLOPT_URL, r.url.c_str());
    curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https");
    bool secure = r.url.size() >= 6 && sameField(std::string_view(r.url).substr(0, 6), "https:");
    curl_easy_setopt(easy, CURLOPT_REDIR_PROTOCOLS_STR, secure ? "https" : "http,https");
    curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(easy, CURLOPT_MAXREDIRS, UrlSession::kMaximumRedirects);
    curl_easy_setopt(easy, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(easy, CURLOPT_SSL_VERIFYHOST, 2L);
    curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
    double timeout = std::isfinite(r.timeout) && r.timeout > 0 ? r.timeout : 60.0;
    long timeoutMs = static_cast<long>(std::min(timeout, 86400.0) * 1000.0);
    curl_easy_setopt(easy, CURLOPT_TIMEOUT_MS, std::max(1L, timeoutMs));
    curl_easy_setopt(easy, CURLOPT_CONNECTTIMEOUT_MS, std::max(1L, timeoutMs));
    curl_easy_setopt(easy, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(t->cap));
    curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, onBody);
    curl_easy_setopt(easy, CURLOPT_WRITEDATA, t);
    curl_easy_setopt(easy, CURLOPT_HEADERFUNCTION, onHeader);
    curl_easy_setopt(easy, CURLOPT_HEADERDATA, t);
    curl_easy_setopt(easy, CURLOPT_ERRORBUFFER, t->errorText);
    curl_easy_setopt(easy, CURLOPT_PRIVATE, t);
    if (t->ephemeral) {
      curl_easy_setopt(easy, CURLOPT_FRESH_CONNECT, 1L);
      curl_easy_setopt(easy, CURLOPT_FORBID_REUSE, 1L);
    } else {
      curl_easy_setopt(easy, CURLOPT_COOKIEFILE, "");  // cookies in memory
      curl_easy_setopt(easy, CURLOPT_SHARE, t->share);
    }

    if (r.method == "HEAD") {
      curl_easy_setopt(easy, CURLOPT_NOBODY, 1L);
    } else if (r.body) {
      curl_easy_setopt(easy, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(r.body->size()));
      curl_easy_setopt(easy, CURLOPT_COPYPOSTFIELDS, r.body->c_str());
      if (r.method != "POST") curl_easy_setopt(easy, CURLOPT_CUSTOMREQUEST, r.method.c_str());
    } else if (r.method != "GET") {
      curl_easy_setopt(easy, CURLOPT_CUSTOMREQUEST, r.method.c_str());
    }

    for (const auto& [name, value] : r.headers) {
      std::string line = value.empty() ? name + ";" : name + ": " + value;
      t->headerList = curl_slist_append(t->headerList, line.c_str());
    }
    // No header of curl's own beyond what the caller asked for.
    if (r.body && !r.value("Content-Type")) t->headerList = curl_slist_append(t->headerList, "Content-Type:");
    t->headerList = curl_slist_append(t->headerList, "Expect:");
    curl_easy_setopt(easy, CURLOPT_HTTPHEADER, t->headerList);

    curl_multi_add_handle(multi_, easy);
    task.release();  // owned through CURLOPT_PRIVATE until it finishes
  }

  void finish(CURL* easy, CURLcode code) {
    Task* raw = nullptr;
    curl_easy_getinfo(easy, CURLINFO_PRIVATE, &raw);
    std::unique_ptr<Task> task(raw);
    curl_multi_remove_handle(multi_, easy);
    DataTaskResult result;
    if (code == CURLE_OK) {
      HttpResponse response;
      curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &response.statusCode);
      char* effective = nullptr;
      curl_easy_getinfo(easy, CURLINFO_EFFECTIVE_URL, &effective);
      response.url = effective ? effective : task->request.url;
      response.headers = std::move(task->responseHeaders);
      if (response.statusCode == 0) {
        result.error = UrlError{UrlErrorCode::badServerResponse, "no HTTP status"};
      } else {
        result.data = std::move(task->body);
        result.response = std::move(response);
      }
    } else {
      result.error = errorFor(code, task->bodyTooLarge, task->errorText);
    }
    curl_easy_cleanup(easy);
    curl_slist_free_all(task->headerList);
    task->easy = nullptr;
    auto done = std::move(task->done);
    task.reset();
    if (done) done(std::move(result));
  }

  void run() {
    for (;;) {
      std::deque<std::unique_ptr<Task>> fresh;
      {
        // Without a transfer the thread sleeps until one is submitted, so
        // that an idle program is not woken every second.
        std::unique_lock lock(mutex_);
        if (active_ == 0) idle_.wait(lock, [this] { return !incoming_.empty(); });
        fresh.swap(incoming_);
      }
      for (auto& task : fresh) start(std::move(task));
      int running = 0;
      curl_multi_perform(multi_, &running);
      int queued = 0;
      while (CURLMsg* msg = curl_multi_info_read(multi_, &queued)) {
        if (msg->msg == CURLMSG_DONE) finish(msg->easy_handle, msg->data.result);
      }
      active_ = running;
      if (running > 0) curl_multi_poll(multi_, nullptr, 0, 1000, nullptr);
    }
  }

  std::mutex mutex_;
  std::deque<std::unique_ptr<Task>> incoming_;
  std::condition_variable idle_;
  int active_ = 0;  // transfers in the multi handle; the worker thread's own
  CURLM* multi_ = nullptr;
  std::thread thread_;
};

std::mutex shareMutexes[CURL_LOCK_DATA_LAST];

void lockShare(CURL*, curl_lock_data data, curl_lock_access, void*) { shareMutexes[data].lock(); }
void unlockShare(CURL*, curl_lock_data data, void*) { shareMutexes[data].unlock(); }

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
  if (!ephemeral_) {
    Worker::instance();  // curl_global_init first
    CURLSH* share = curl_share_init();
    curl_share_setopt(share, CURLSHOPT_LOCKFUNC, lockShare);
    curl_share_setopt(share, CURLSHOPT_UNLOCKFUNC, unlockShare);
    curl_share_setopt(share, CURLSHOPT_SHARE, CURL_LOCK_DATA_COOKIE);
    curl_share_setopt(share, CURLSHOPT_SHARE, CURL_LOCK_DATA_DNS);
    share_ = share;
  }
}

UrlSession::~UrlSession() {
  if (share_) curl_share_cleanup(static_cast<CURLSH*>(share_));
}

std::shared_ptr<UrlSession> UrlSession::shared() {
  // Never destroyed, like the worker that uses its share.
  static auto* session = new std::shared_ptr<UrlSession>(std::make_shared<UrlSession>(false));
  return *session;
}

std::shared_ptr<UrlSession> UrlSession::makeEphemeral() { return std::make_shared<UrlSession>(true); }

void UrlSession::dataTask(UrlRequest request, std::function<void(DataTaskResult)> done) {
  auto refuse = [&](UrlErrorCode code, std::string message) {
    // Refused before starting: still answered on the worker thread.
    auto task = std::make_unique<Task>();
    task->done = std::move(done);
    task->refused = UrlError{code, std::move(message)};
    Worker::instance().submit(std::move(task));
  };
  if (!isHttpUrl(request.url)) return refuse(UrlErrorCode::unsupportedURL, "not an http or https URL");
  for (const auto& [name, value] : request.headers) {
    if (name.empty() || hasLineBreak(name) || hasLineBreak(value) || name.find(':') != std::string::npos) {
      return refuse(UrlErrorCode::badURL, "a header field holds a line break or a colon in its name");
    }
  }
  if (hasLineBreak(request.method) || request.method.empty()) return refuse(UrlErrorCode::badURL, "bad method");
  auto task = std::make_unique<Task>();
  task->request = std::move(request);
  task->done = std::move(done);
  task->ephemeral = ephemeral_;
  task->share = share_;
  task->cap = maximumBodyBytes;
  if (ephemeral_) task->keepAlive = weak_from_this().lock();
  Worker::instance().submit(std::move(task));
}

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
  if (text.empty() || hasLineBreak(text)) return std::nullopt;
  CURLU* url = curl_url();
  std::optional<std::pair<std::string, std::string>> result;
  if (curl_url_set(url, CURLUPART_URL, text.c_str(), 0) == CURLUE_OK) {
    char* scheme = nullptr;
    char* host = nullptr;
    if (curl_url_get(url, CURLUPART_SCHEME, &scheme, 0) == CURLUE_OK &&
        curl_url_get(url, CURLUPART_HOST, &host, 0) == CURLUE_OK && host && *host) {
      std::string s = scheme, h = host;
      std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return std::tolower(c); });
      std::transform(h.begin(), h.end(), h.begin(), [](unsigned char c) { return std::tolower(c); });
      result = std::make_pair(s, h);
    }
    curl_free(scheme);
    curl_free(host);
  }
  curl_url_cleanup(url);
  return result;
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
