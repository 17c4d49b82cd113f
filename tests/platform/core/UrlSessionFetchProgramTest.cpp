// UrlSession against fetch programs that misbehave (small shell scripts in
// its place: missing, killed halfway, hanging, saying too much or the wrong
// thing), the cancellation of the tasks in flight at quit, and the fetch
// program itself: how it ends on bad input, that it
// dies with the thread that started it, and that it inherits no descriptor
// beyond the standard three.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <future>
#include <sstream>
#include <thread>

#include "platform/core/FetchProgram.h"
#include "platform/core/FetchWire.h"
#include "platform/core/UrlSession.h"
#include "tests/support/LogCapture.h"
#include "tests/support/LoopbackHttpServer.h"
#include "tests/support/TempFolder.h"

extern char** environ;

using namespace platform;

namespace {

// The session's tasks run this command instead of the fetch program while
// the object lives.
class FakeFetchProgram {
 public:
  explicit FakeFetchProgram(std::vector<std::string> command) { setFetchCommandForTesting(std::move(command)); }
  ~FakeFetchProgram() { setFetchCommandForTesting({}); }
};

// sh -c SCRIPT with $0, $1, ... set to the arguments.
std::vector<std::string> shell(const std::string& script, std::vector<std::string> arguments = {}) {
  std::vector<std::string> command = {"/bin/sh", "-c", script};
  command.insert(command.end(), arguments.begin(), arguments.end());
  return command;
}

DataTaskResult run(UrlSession& session, UrlRequest request) {
  std::promise<DataTaskResult> promise;
  auto future = promise.get_future();
  session.dataTask(std::move(request), [&promise](DataTaskResult r) { promise.set_value(std::move(r)); });
  if (future.wait_for(std::chrono::seconds(30)) != std::future_status::ready) {
    ADD_FAILURE() << "no completion";
    std::abort();
  }
  return future.get();
}

UrlRequest requestFor(const std::string& url, double timeout = 10) {
  UrlRequest r;
  r.url = url;
  r.timeout = timeout;
  return r;
}

fetchwire::Answer answered(std::uint64_t status, std::string body) {
  fetchwire::Answer a;
  a.answered = true;
  a.statusCode = status;
  a.url = "http://127.0.0.1/";
  a.body = std::move(body);
  return a;
}

std::string readFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

bool processGone(pid_t pid) { return ::kill(pid, 0) != 0 && errno == ESRCH; }

}  // namespace

TEST(UrlSessionFetchProgram, AFailingProgramGivesAnErrorNotACrashOrAHang) {
  testing_support::TempFolder folder;
  fetchwire::Answer error;
  error.errorCode = 12345;  // no code of ours
  error.errorMessage = "odd";
  const std::string whole = fetchwire::encode(answered(200, "body"));
  const auto answerFile = folder.write("answer", whole);
  const auto longFile = folder.write("long", whole + "x");
  const auto statusFile = folder.write("status", fetchwire::encode(answered(0, "")));
  const auto bigFile = folder.write("big", fetchwire::encode(answered(200, std::string(2000, 'b'))));
  const auto errorFile = folder.write("error", fetchwire::encode(error));
  const std::string printFile = "cat >/dev/null; cat \"$0\"";
  struct Case {
    const char* what;
    std::vector<std::string> command;
    UrlErrorCode code;
    const char* message;
  } cases[] = {
      {"missing", {(folder.path() / "none" / "ostravo-fetch").string()}, UrlErrorCode::unknown, "could not be started"},
      {"killed halfway through its answer",
       shell("cat >/dev/null; head -c 20 \"$0\"; kill -KILL $$", {answerFile.string()}),
       UrlErrorCode::badServerResponse, "signal 9"},
      {"ends with an error of its own", shell("cat >/dev/null; echo 'no memory' >&2; exit 1"),
       UrlErrorCode::badServerResponse, "exit status 1: no memory"},
      {"answers in plain HTTP", shell("cat >/dev/null; printf 'HTTP/1.1 200 OK\\r\\n\\r\\nhi'"),
       UrlErrorCode::badServerResponse, "no whole answer"},
      {"adds a byte to a whole answer", shell(printFile, {longFile.string()}), UrlErrorCode::badServerResponse,
       "no whole answer"},
      {"gives no HTTP status", shell(printFile, {statusFile.string()}), UrlErrorCode::badServerResponse,
       "no HTTP status"},
      {"gives a body over the cap", shell(printFile, {bigFile.string()}), UrlErrorCode::dataLengthExceedsMaximum, ""},
      {"gives an unknown error code", shell(printFile, {errorFile.string()}), UrlErrorCode::unknown, "odd"},
      {"floods its output", shell("cat >/dev/null; head -c 4000000 /dev/zero"), UrlErrorCode::badServerResponse,
       "too long"},
  };
  testing_support::LogCapture log;
  auto session = UrlSession::makeEphemeral();
  session->maximumBodyBytes = 1000;
  for (const auto& c : cases) {
    FakeFetchProgram fake(c.command);
    auto result = run(*session, requestFor("http://127.0.0.1/"));
    ASSERT_TRUE(result.error) << c.what;
    EXPECT_EQ(result.error->code, c.code) << c.what << ": " << result.error->message;
    EXPECT_NE(result.error->message.find(c.message), std::string::npos) << c.what << ": " << result.error->message;
    EXPECT_FALSE(result.data) << c.what;
  }
  // The same program answering whole is taken.
  FakeFetchProgram fake(shell(printFile, {answerFile.string()}));
  auto ok = run(*session, requestFor("http://127.0.0.1/"));
  ASSERT_FALSE(ok.error) << ok.error->message;
  EXPECT_EQ(ok.data, "body");

  // A missing program is logged once, however many tasks fail on it.
  FakeFetchProgram missing({(folder.path() / "none" / "ostravo-fetch").string()});
  run(*session, requestFor("http://127.0.0.1/"));
  int said = 0;
  for (const auto& line : log.lines()) said += line.find("could not be started") != std::string::npos;
  EXPECT_EQ(said, 1);
}

TEST(UrlSessionFetchProgram, AHangingProgramIsKilledAfterTheTimeOut) {
  testing_support::TempFolder folder;
  const auto pidFile = folder.path() / "pid";
  FakeFetchProgram fake(shell("echo $$ > \"$0\"; exec sleep 60", {pidFile.string()}));
  auto session = UrlSession::makeEphemeral();
  auto start = std::chrono::steady_clock::now();
  auto result = run(*session, requestFor("http://127.0.0.1/", 0.2));
  ASSERT_TRUE(result.error);
  EXPECT_EQ(result.error->code, UrlErrorCode::timedOut);
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));
  pid_t pid = std::atoi(readFile(pidFile).c_str());
  ASSERT_GT(pid, 0);
  EXPECT_TRUE(processGone(pid));  // killed and reaped
}

// At quit every task in flight is cancelled: the fetch programs waiting on a
// server that holds their requests are ended, and no completion is called,
// neither then nor later (the server lets the requests go afterwards).
TEST(UrlSessionFetchProgram, CancellingEndsTheFetchProgramsAndDropsTheCompletions) {
  auto letGo = std::make_shared<std::promise<void>>();
  std::shared_future<void> released = letGo->get_future().share();
  testing_support::LoopbackHttpServer server([released](const testing_support::RecordedRequest& r) {
    testing_support::HttpReply reply;
    if (r.target == "/held") released.wait();
    reply.body = "192.0.2.7";
    return reply;
  });
  // Whatever happens below, the held requests go before the server stops.
  std::shared_ptr<void> holding(nullptr, [letGo](void*) { letGo->set_value(); });
  // The real fetch program, each one's process number noted first.
  testing_support::TempFolder folder;
  const auto pidFile = folder.path() / "pids";
  auto real = fetchCommand();
  ASSERT_FALSE(real.empty());
  FakeFetchProgram fake(shell("echo $$ >> \"$0\"; exec \"$@\"", [&] {
    std::vector<std::string> arguments{pidFile.string()};
    arguments.insert(arguments.end(), real.begin(), real.end());
    return arguments;
  }()));

  auto called = std::make_shared<std::atomic<int>>(0);
  std::weak_ptr<std::atomic<int>> completions = called;
  const int tasks = 3;
  for (int i = 0; i < tasks; ++i) {
    auto session = i == 0 ? UrlSession::shared() : UrlSession::makeEphemeral();
    session->dataTask(requestFor(server.url("/held"), 60), [called](DataTaskResult) { ++*called; });
  }
  ASSERT_TRUE(server.waitForRequests(tasks, 30)) << "the requests did not reach the server";
  std::vector<pid_t> pids;
  std::istringstream lines(readFile(pidFile));
  for (pid_t pid; lines >> pid;) pids.push_back(pid);
  ASSERT_EQ(pids.size(), std::size_t(tasks));
  for (pid_t pid : pids) EXPECT_FALSE(processGone(pid)) << "fetch program " << pid << " ended early";

  UrlSession::cancelAllTasks();
  for (pid_t pid : pids) EXPECT_TRUE(processGone(pid)) << "fetch program " << pid << " still runs";
  EXPECT_EQ(*called, 0);
  // The tasks' threads have let their completions go.
  called.reset();
  EXPECT_TRUE(completions.expired());
  holding.reset();

  // Later tasks run as usual.
  auto after = run(*UrlSession::makeEphemeral(), requestFor(server.url("/after")));
  ASSERT_FALSE(after.error) << after.error->message;
  EXPECT_EQ(after.data, "192.0.2.7");
}

TEST(UrlSessionFetchProgram, TheRequestAndTheCookieJarTravelWhole) {
  testing_support::TempFolder folder;
  const auto requestFile = folder.path() / "request";
  auto answer = answered(201, "made");
  answer.headers = {{"X-Id", "7"}};
  answer.cookies = {"fake.example\tFALSE\t/\tFALSE\t0\tsid\t42"};
  const auto answerFile = folder.write("answer", fetchwire::encode(answer));
  FakeFetchProgram fake(shell("cat > \"$0\"; cat \"$1\"", {requestFile.string(), answerFile.string()}));

  UrlRequest request = requestFor("http://127.0.0.1:1/form", 2.5);
  request.method = "PUT";
  request.headers = {{"Content-Type", "text/plain"}};
  request.body = std::string("a\0b", 3);
  auto shared = UrlSession::shared();
  auto first = run(*shared, request);
  ASSERT_FALSE(first.error) << first.error->message;
  EXPECT_EQ(first.response->statusCode, 201);
  EXPECT_EQ(first.response->value("x-id"), "7");
  EXPECT_EQ(first.data, "made");
  auto sent = fetchwire::decodeRequest(readFile(requestFile));
  ASSERT_TRUE(sent);
  EXPECT_EQ(sent->url, request.url);
  EXPECT_EQ(sent->method, "PUT");
  EXPECT_EQ(sent->headers, request.headers);
  EXPECT_EQ(sent->body, request.body);
  EXPECT_EQ(sent->timeoutMilliseconds, 2500u);
  EXPECT_EQ(sent->maximumBodyBytes, UrlSession::kDefaultMaximumBodyBytes);
  EXPECT_FALSE(sent->ephemeral);

  // The shared session's next task carries the cookie back; an ephemeral
  // session's carries none.
  run(*shared, requestFor("http://127.0.0.1:1/"));
  sent = fetchwire::decodeRequest(readFile(requestFile));
  ASSERT_TRUE(sent);
  EXPECT_EQ(sent->cookies, answer.cookies);
  run(*UrlSession::makeEphemeral(), requestFor("http://127.0.0.1:1/"));
  sent = fetchwire::decodeRequest(readFile(requestFile));
  ASSERT_TRUE(sent);
  EXPECT_TRUE(sent->ephemeral);
  EXPECT_TRUE(sent->cookies.empty());
}

TEST(FetchProgram, EndsAtOnceOnBadInput) {
  auto command = fetchCommand();
  ASSERT_FALSE(command.empty()) << "the fetch program was not built";
  const std::string program = command[0];
  // Requests the program must not send, though they are well-formed messages.
  fetchwire::Request splitMethod;
  splitMethod.url = "http://127.0.0.1:1/";
  splitMethod.method = "GET / HTTP/1.1\r\nX-Injected: b\r\n\r\nGET";
  fetchwire::Request flood;
  flood.url = splitMethod.url;
  flood.method = "GET";
  for (int i = 0; i < 100'000; ++i) flood.headers.emplace_back("X-" + std::to_string(i), "v");
  struct Case {
    const char* what;
    std::vector<std::string> command;
    std::string input;
    int status;
  } cases[] = {
      {"a request that is no request", command, "GET / HTTP/1.1\r\n\r\n", 2},
      {"a request cut short", command, fetchwire::encode(fetchwire::Request{}).substr(0, 9), 2},
      {"another parent", {program, "--parent", "1"}, fetchwire::encode(fetchwire::Request{}), 1},
      {"a line break in the method", command, fetchwire::encode(splitMethod), 2},
      {"too many header fields", command, fetchwire::encode(flood), 2},
      {"unknown arguments", {program, "--verbose"}, "", 2},
  };
  for (const auto& c : cases) {
    auto run = runChild(c.command, c.input, std::chrono::seconds(20), 1 << 20);
    EXPECT_EQ(run.outcome, ChildRun::Outcome::finished) << c.what;
    EXPECT_TRUE(run.exited) << c.what;
    EXPECT_EQ(run.status, c.status) << c.what << ": " << run.errorOutput;
    EXPECT_EQ(run.output, "") << c.what;
  }
}

TEST(FetchProgram, DiesWithTheThreadThatStartedIt) {
  auto command = fetchCommand();
  ASSERT_FALSE(command.empty());
  int input[2];
  ASSERT_EQ(::pipe2(input, O_CLOEXEC), 0);
  pid_t pid = -1;
  // Started from a thread that then ends, with its input held open: without
  // the death signal it would wait for a request for ever. The thread ends
  // once the program reads its input (system call 0 on descriptor 0), so
  // the signal is surely set by then.
  std::thread([&] {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, input[0], STDIN_FILENO);
    std::vector<char*> argv;
    for (auto& part : command) argv.push_back(part.data());
    argv.push_back(nullptr);
    EXPECT_EQ(::posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ), 0);
    posix_spawn_file_actions_destroy(&actions);
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (readFile("/proc/" + std::to_string(pid) + "/syscall").rfind("0 0x0 ", 0) != 0 &&
           std::chrono::steady_clock::now() < deadline) {
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
  }).join();
  ASSERT_GT(pid, 0);
  int status = 0;
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (::waitpid(pid, &status, WNOHANG) == 0 && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  if (!WIFSIGNALED(status)) {
    ::kill(pid, SIGKILL);
    ::waitpid(pid, nullptr, 0);
  }
  ::close(input[0]);
  ::close(input[1]);
  ASSERT_TRUE(WIFSIGNALED(status));
  EXPECT_EQ(WTERMSIG(status), SIGKILL);
}

TEST(FetchProgram, TheChildGetsTheStandardDescriptorsOnly) {
  // A descriptor of this process without close-on-exec stays here all the same.
  int stray = ::open("/dev/null", O_RDONLY);
  ASSERT_GE(stray, 0);
  ASSERT_LT(stray, 1024);
  // The shell lists its open descriptors above 2 (a test of each, which
  // opens nothing itself).
  auto run = runChild(shell("for n in $(seq 3 1023); do [ -e /proc/$$/fd/$n ] && echo $n; done; echo end"), "",
                      std::chrono::seconds(20), 4096);
  ::close(stray);
  EXPECT_EQ(run.outcome, ChildRun::Outcome::finished);
  EXPECT_EQ(run.output, "end\n");
}
