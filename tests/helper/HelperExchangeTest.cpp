// The real helper program on a private session bus, installed in a
// temporary XDG tree with its own runtime folder: child processes move known
// numbers of TCP bytes over loopback, and the helper's answers must show
// them per process. The tests that measure run the helper and the movers in
// a network namespace of their own (as root), so that the helper hears of no
// other program's connections.

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <filesystem>
#include <fstream>
#include <set>
#include <thread>

#include "Auxilo/Agent/SentrelAgent.h"
#include "Auxilo/Shared/HelperDataModel.h"
#include "Auxilo/Shared/HelperNotifications.h"
#include "Hostara/Apps/Apps.h"
#include "platform/qt/DistributedNotificationCenter.h"
#include "tests/support/DBusTestApplication.h"
#include "tests/support/Eventually.h"
#include "tests/support/LoopbackSockets.h"
#include "tests/support/NetworkNamespace.h"
#include "tests/support/ScopedEnvironment.h"
#include "tests/support/Subprocess.h"

namespace fs = std::filesystem;
using Auxilo::HelperNotifications;
using Auxilo::ProcessTrafficInfo;
using Auxilo::SentrelAgent;
using testing_support::pumpUntil;
using testing_support::Subprocess;

namespace {

OSTRAVO_DBUS_TEST_APPLICATION("test_helper");

constexpr const char* kMoverName = "ostravo-mover";
// The helper takes a new sample at most every 0.1 s: a request this long
// after the last one is answered with a fresh one.
constexpr auto kFreshSample = std::chrono::milliseconds(110);
// The connection's SYN and FIN each count as one byte.
constexpr std::uint64_t kHandshake = 2;

void place(const fs::path& program, const fs::path& at) {
  std::error_code ec;
  fs::create_hard_link(program, at, ec);
  if (ec) fs::copy_file(program, at);
}

// Notifications of the helper exchange that arrived, with their senders.
struct Heard {
  std::vector<platform::DistributedNotification> notifications;
  std::size_t count(const std::string& name) const {
    return std::count_if(notifications.begin(), notifications.end(), [&](auto& n) { return n.name == name; });
  }
};

class HelperExchange : public testing::Test {
 protected:
  void SetUp() override {
    bin_ = xdg_.root() / "bin";
    fs::create_directories(bin_);
    runtime_ = xdg_.root() / "runtime";
    fs::create_directories(runtime_);
    fs::permissions(runtime_, fs::perms::owner_all, fs::perm_options::replace);
    env_.set("XDG_RUNTIME_DIR", runtime_.string());
    place(HELPER_PROGRAM, helper());
    place(TRAFFIC_MOVER, bin_ / kMoverName);
    std::ofstream(xdg_.applications() / "com.kelvane.helper.desktop")
        << "[Desktop Entry]\nType=Application\nName=Sentrel Agent\nExec=\"" << helper().string()
        << "\"\nX-Kelvane-Version=1.0\n";
    for (auto* name : {&HelperNotifications::helperStarted, &HelperNotifications::helperStopped,
                       &HelperNotifications::responseTraffic}) {
      center().addObserver(this, (*name)(), std::nullopt,
                           [this](const platform::DistributedNotification& n) { heard_.notifications.push_back(n); });
    }
  }
  void TearDown() override {
    center().removeObserver(this, std::nullopt);
    testing_support::eventually([] { return !Hostara::Apps::terminate(SentrelAgent::bundleIdentifier); },
                                std::chrono::seconds(10),
                                [] { std::this_thread::sleep_for(std::chrono::milliseconds(20)); });
  }

  static platform::DistributedNotificationCenter& center() {
    return platform::DistributedNotificationCenter::defaultCenter();
  }
  fs::path helper() const { return bin_ / "SentrelAgent"; }

  std::unique_ptr<Subprocess> startHelper() {
    auto process =
        std::make_unique<Subprocess>(helper().string(), std::vector<std::string>{}, std::vector<std::string>{}, true);
    started_ = heard_.count(HelperNotifications::helperStarted());
    EXPECT_TRUE(pumpUntil([&] { return heard_.count(HelperNotifications::helperStarted()) > started_; }))
        << "the helper did not say it started";
    return process;
  }

  static std::string busOwner() { return SentrelAgent::busOwner().value_or(""); }

  // Asks for traffic once; the list written for the answer, which must come
  // from the owner of the helper's bus name.
  std::optional<std::vector<ProcessTrafficInfo>> request() {
    auto before = heard_.count(HelperNotifications::responseTraffic());
    center().post(HelperNotifications::requestTraffic(), std::nullopt);
    if (!pumpUntil([&] { return heard_.count(HelperNotifications::responseTraffic()) > before; })) return std::nullopt;
    EXPECT_EQ(heard_.notifications.back().sender, busOwner());
    return Auxilo::HelperDataModel().traffic();
  }

  // Asks until the records of this test's mover processes satisfy the check.
  // Movers are told apart by pid: tests running beside this one start
  // movers of the same name, and a helper run as root sees theirs too.
  std::vector<ProcessTrafficInfo> requestUntil(
      const std::function<bool(const std::vector<ProcessTrafficInfo>&)>& done) {
    std::vector<ProcessTrafficInfo> movers;
    testing_support::eventually(
        [&] {
          auto list = request();
          movers.clear();
          if (!list) return false;
          for (auto& r : *list) {
            if (r.name == kMoverName && ours_.count(r.pid)) movers.push_back(r);
          }
          return done(movers);
        },
        std::chrono::seconds(30), [] { std::this_thread::sleep_for(std::chrono::milliseconds(50)); });
    return movers;
  }

  // A mover process that sends and receives the given bytes through a
  // connection this test accepts; it keeps the connection until told to end.
  struct Mover {
    std::unique_ptr<Subprocess> process;
    int connection = -1;
    ~Mover() {
      if (connection >= 0) ::close(connection);
    }
  };
  std::unique_ptr<Mover> move(std::size_t sent, std::size_t received) {
    auto mover = std::make_unique<Mover>();
    std::uint16_t port = sockets_.listenTcp();
    mover->process = std::make_unique<Subprocess>(
        (bin_ / kMoverName).string(),
        std::vector<std::string>{std::to_string(port), std::to_string(sent), std::to_string(received)});
    ours_.insert(static_cast<std::uint64_t>(mover->process->pid()));
    // The listener's descriptor is the last one LoopbackSockets opened.
    mover->connection = acceptOn(port);
    EXPECT_GE(mover->connection, 0);
    std::string buffer(65536, 'r');
    for (std::size_t left = sent; left > 0;) {
      ssize_t n = ::read(mover->connection, buffer.data(), std::min(left, buffer.size()));
      if (n <= 0) break;
      left -= static_cast<std::size_t>(n);
    }
    for (std::size_t left = received; left > 0;) {
      ssize_t n = ::write(mover->connection, buffer.data(), std::min(left, buffer.size()));
      if (n <= 0) break;
      left -= static_cast<std::size_t>(n);
    }
    EXPECT_EQ(mover->process->readLine(), "moved");
    return mover;
  }
  static void end(Mover& mover) {
    mover.process->closeInput();
    mover.process->wait();
  }

  int acceptOn(std::uint16_t port) {
    for (int fd = 3; fd < 1024; ++fd) {
      sockaddr_storage a{};
      socklen_t l = sizeof a;
      int listening = 0;
      socklen_t size = sizeof listening;
      if (::getsockopt(fd, SOL_SOCKET, SO_ACCEPTCONN, &listening, &size) != 0 || !listening) continue;
      if (::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &l) != 0) continue;
      if (ntohs(reinterpret_cast<sockaddr_in*>(&a)->sin_port) == port)
        return ::accept4(fd, nullptr, nullptr, SOCK_CLOEXEC);
    }
    return -1;
  }

  static bool within(std::uint64_t value, std::uint64_t expected) {
    return value >= expected && value <= expected + kHandshake;
  }

  testing_support::ScopedXdgFolders xdg_;
  testing_support::ScopedEnvironment env_;
  testing_support::LoopbackSockets sockets_;
  fs::path bin_, runtime_;
  Heard heard_;
  std::size_t started_ = 0;
  std::set<std::uint64_t> ours_;
};

}  // namespace

TEST_F(HelperExchange, AnswersWithTheBytesAChildProcessMovedOverLoopback) {
  testing_support::OwnNetwork network;
  if (!network.enter()) GTEST_SKIP() << "no network namespace for this test: " << network.whyNot();
  EXPECT_FALSE(SentrelAgent::busOwner());
  auto helperProcess = startHelper();
  EXPECT_TRUE(SentrelAgent::isInstalled());
  EXPECT_TRUE(pumpUntil([] { return SentrelAgent::isRunning(); }));
  EXPECT_FALSE(busOwner().empty());

  auto mover = move(200'000, 3'000);
  auto movers = requestUntil([](auto& m) { return m.size() == 1 && m[0].sent >= 200'000 && m[0].received >= 3'000; });
  ASSERT_EQ(movers.size(), 1u);
  EXPECT_EQ(movers[0].pid, static_cast<std::uint64_t>(mover->process->pid()));
  EXPECT_TRUE(within(movers[0].sent, 200'000)) << movers[0].sent;
  EXPECT_TRUE(within(movers[0].received, 3'000)) << movers[0].received;

  // The suite is in the runtime folder.
  EXPECT_TRUE(fs::exists(*Auxilo::PylotheConstants::suiteFile()));
  EXPECT_EQ(Auxilo::PylotheConstants::suiteFile()->parent_path().parent_path(), runtime_);

  // Closing the connection does not make the total fall.
  ::shutdown(mover->connection, SHUT_RDWR);
  auto after = requestUntil([](auto& m) { return m.size() == 1; });
  ASSERT_EQ(after.size(), 1u);
  EXPECT_GE(after[0].sent, movers[0].sent);
  EXPECT_GE(after[0].received, movers[0].received);
  end(*mover);
}

TEST_F(HelperExchange, TwoProcessesOfOneNameAndARestartedOneKeepTheirOwnTotals) {
  testing_support::OwnNetwork network;
  if (!network.enter()) GTEST_SKIP() << "no network namespace for this test: " << network.whyNot();
  auto helperProcess = startHelper();
  auto first = move(50'000, 1'000);
  auto second = move(120'000, 7'000);
  auto pidOf = [](const Mover& m) { return static_cast<std::uint64_t>(m.process->pid()); };
  auto movers = requestUntil([&](auto& m) {
    return m.size() == 2 && m[0].sent + m[1].sent >= 170'000 && m[0].received + m[1].received >= 8'000;
  });
  ASSERT_EQ(movers.size(), 2u);
  for (const auto& record : movers) {
    bool isFirst = record.pid == pidOf(*first);
    EXPECT_TRUE(isFirst || record.pid == pidOf(*second));
    EXPECT_TRUE(within(record.sent, isFirst ? 50'000 : 120'000)) << record.sent;
    EXPECT_TRUE(within(record.received, isFirst ? 1'000 : 7'000)) << record.received;
  }

  // The first ends and starts again: a new pid with only its new traffic.
  end(*first);
  auto restarted = move(9'000, 100);
  movers = requestUntil([&](auto& m) {
    return m.size() == 2 && std::any_of(m.begin(), m.end(), [&](auto& r) {
             return r.pid == pidOf(*restarted) && r.sent >= 9'000 && r.received >= 100;
           });
  });
  ASSERT_EQ(movers.size(), 2u);
  for (const auto& record : movers) {
    EXPECT_NE(record.pid, pidOf(*first));
    if (record.pid == pidOf(*restarted)) {
      EXPECT_TRUE(within(record.sent, 9'000)) << record.sent;
      EXPECT_TRUE(within(record.received, 100)) << record.received;
    } else {
      EXPECT_TRUE(within(record.sent, 120'000)) << record.sent;
    }
  }
  end(*second);
  end(*restarted);
}

TEST_F(HelperExchange, AProcessKilledMidTransferKeepsEverythingItsConnectionSendsAfterItsEnd) {
  testing_support::OwnNetwork network;
  if (!network.enter()) GTEST_SKIP() << "no network namespace for this test: " << network.whyNot();
  auto helperProcess = startHelper();
  // The mover sends more than the connection can hold while this end does
  // not read: it blocks with a full send queue, and is killed so.
  std::uint16_t port = sockets_.listenTcp();
  Subprocess mover((bin_ / kMoverName).string(), {std::to_string(port), "12000000", "0"});
  const auto pid = static_cast<std::uint64_t>(mover.pid());
  ours_.insert(pid);
  int connection = acceptOn(port);
  ASSERT_GE(connection, 0);
  auto seen = requestUntil([](auto& m) { return m.size() == 1 && m[0].sent > 1; });
  ASSERT_EQ(seen.size(), 1u);
  mover.signal(SIGKILL);
  ASSERT_TRUE(mover.waitFor(std::chrono::seconds(20)));

  // The orphaned connection still delivers the queued bytes; the helper,
  // asked after every chunk read, books them onto the killed process.
  std::uint64_t truth = 0;
  std::uint64_t booked = 0;
  std::string buffer(65536, 0);
  for (;;) {
    ssize_t n = ::read(connection, buffer.data(), buffer.size());
    if (n <= 0) break;
    truth += static_cast<std::uint64_t>(n);
    std::this_thread::sleep_for(kFreshSample);
    if (auto list = request()) {
      for (const auto& r : *list) {
        if (r.pid == pid) booked = std::max(booked, r.sent);
      }
    }
  }
  // The connection has ended: what it sent after the helper's last look
  // comes with the announcement of its end, and is booked by a later
  // answer, which lists the ended process once more.
  for (int i = 0; i < 100 && booked < truth; ++i) {
    auto list = request();
    if (!list) continue;
    bool listed = false;
    for (const auto& r : *list) {
      if (r.pid != pid) continue;
      listed = true;
      booked = std::max(booked, r.sent);
    }
    if (!listed) break;
    std::this_thread::sleep_for(kFreshSample);
  }
  ::close(connection);
  RecordProperty("truth", std::to_string(truth));
  RecordProperty("booked", std::to_string(booked));
  RecordProperty("bookedBeforeTheKill", std::to_string(seen[0].sent));
  ASSERT_GT(truth, 1'000'000u);
  EXPECT_TRUE(within(booked, truth)) << "booked " << booked << " of " << truth << ", " << seen[0].sent
                                     << " before the kill";
}

TEST_F(HelperExchange, TerminateHelperEndsItAndItSaysItStopped) {
  auto helperProcess = startHelper();
  center().post(HelperNotifications::terminateHelper(), std::nullopt);
  EXPECT_TRUE(pumpUntil([&] { return heard_.count(HelperNotifications::helperStopped()) == 1; }));
  auto status = helperProcess->waitFor(std::chrono::seconds(10));
  ASSERT_TRUE(status);
  EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0);
  EXPECT_TRUE(pumpUntil([] { return !SentrelAgent::isRunning(); }));
  EXPECT_TRUE(pumpUntil([] { return busOwner().empty(); }));
}

TEST_F(HelperExchange, TheAgentStartsTheInstalledHelperOnceAndASecondOneLeavesAtOnce) {
  SentrelAgent::launch();
  ASSERT_TRUE(pumpUntil([&] { return heard_.count(HelperNotifications::helperStarted()) == 1; }));
  EXPECT_TRUE(pumpUntil([] { return SentrelAgent::isRunning(); }));
  SentrelAgent::launch();  // runs already: nothing is started

  Subprocess second(helper().string(), {}, {}, true);
  auto status = second.waitFor(std::chrono::seconds(10));
  ASSERT_TRUE(status) << "a second helper keeps running";
  EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0);
  testing_support::settle();
  EXPECT_EQ(heard_.count(HelperNotifications::helperStarted()), 1u);
  EXPECT_EQ(heard_.count(HelperNotifications::helperStopped()), 0u);

  // SIGTERM ends it as TerminateHelper does.
  EXPECT_TRUE(Hostara::Apps::terminate(SentrelAgent::bundleIdentifier));
  EXPECT_TRUE(pumpUntil([&] { return heard_.count(HelperNotifications::helperStopped()) == 1; }));
  EXPECT_TRUE(pumpUntil([] { return !SentrelAgent::isRunning(); }));
}

TEST_F(HelperExchange, WithoutARuntimeFolderTheHelperSaysSoAndEnds) {
  Subprocess helperProcess(helper().string(), {}, {"XDG_RUNTIME_DIR="}, true);
  auto status = helperProcess.waitFor(std::chrono::seconds(10));
  ASSERT_TRUE(status);
  EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 1);
  bool said = false;
  while (auto line = helperProcess.readLine(std::chrono::seconds(1)))
    said = said || line->find("XDG_RUNTIME_DIR") != std::string::npos;
  EXPECT_TRUE(said);
  testing_support::settle();
  EXPECT_EQ(heard_.count(HelperNotifications::helperStarted()), 0u);
}
