// The status item on a real X server (Xvfb): with a tray host it is a tray
// icon, without one a bar window at the top right; in both cases the
// screenshot shows the hosted views' red and blue, red to the left. The
// screenshots stay in the build folder.

#include <gmock/gmock.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QColor>
#include <QImage>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace {

namespace fs = std::filesystem;

std::optional<std::string> findProgram(const std::string& name) {
  const char* path = std::getenv("PATH");
  std::string dirs = path ? path : "/usr/bin:/bin";
  size_t start = 0;
  while (start <= dirs.size()) {
    size_t end = dirs.find(':', start);
    fs::path candidate = fs::path(dirs.substr(start, end - start)) / name;
    if (::access(candidate.c_str(), X_OK) == 0) return candidate.string();
    if (end == std::string::npos) break;
    start = end + 1;
  }
  return std::nullopt;
}

// A child process, ended (SIGTERM, then SIGKILL) when the object goes.
class Child {
 public:
  Child(std::vector<std::string> args, std::vector<std::string> env, int keepFd = -1, int stdoutFd = -1) {
    pid_ = ::fork();
    if (pid_ == 0) {
      for (auto& e : env) ::putenv(const_cast<char*>(e.c_str()));
      if (stdoutFd >= 0) ::dup2(stdoutFd, STDOUT_FILENO);
      std::vector<char*> argv;
      for (auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
      argv.push_back(nullptr);
      (void)keepFd;
      ::execv(argv[0], argv.data());
      ::_exit(127);
    }
  }
  ~Child() { stop(); }
  Child(const Child&) = delete;
  Child& operator=(const Child&) = delete;

  bool started() const { return pid_ > 0; }
  // Exit status once it ended by itself within the time, else absent.
  std::optional<int> wait(std::chrono::milliseconds limit) {
    auto deadline = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < deadline) {
      int status = 0;
      if (::waitpid(pid_, &status, WNOHANG) == pid_) {
        pid_ = -1;
        return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return std::nullopt;
  }
  void stop() {
    if (pid_ <= 0) return;
    ::kill(pid_, SIGTERM);
    if (!wait(std::chrono::milliseconds(3000))) {
      ::kill(pid_, SIGKILL);
      ::waitpid(pid_, nullptr, 0);
    }
    pid_ = -1;
  }

 private:
  pid_t pid_ = -1;
};

// Reads what arrives on a descriptor until a newline, end of file or the time limit.
std::string readLine(int fd, std::chrono::milliseconds limit) {
  std::string out;
  auto deadline = std::chrono::steady_clock::now() + limit;
  while (std::chrono::steady_clock::now() < deadline) {
    pollfd p{fd, POLLIN, 0};
    if (::poll(&p, 1, 50) <= 0) continue;
    char c;
    ssize_t n = ::read(fd, &c, 1);
    if (n <= 0) break;
    if (c == '\n') break;
    out += c;
  }
  return out;
}

struct ProbeResult {
  std::string mode;
  QRect rect;
  QImage screenshot;
};

class StatusItemOnXvfb : public testing::Test {
 protected:
  void SetUp() override {
    auto xvfb = findProgram("Xvfb");
    if (!xvfb) GTEST_SKIP() << "Xvfb is not installed (package xvfb); the status item cannot be shown on an X server";
    int fds[2];
    ASSERT_EQ(::pipe(fds), 0);
    server_ = std::make_unique<Child>(std::vector<std::string>{*xvfb, "-displayfd", std::to_string(fds[1]), "-screen",
                                                               "0", "800x600x24", "-nolisten", "tcp"},
                                      std::vector<std::string>{}, fds[1]);
    ::close(fds[1]);
    display_ = readLine(fds[0], std::chrono::seconds(15));
    ::close(fds[0]);
    if (display_.empty()) GTEST_SKIP() << "Xvfb could not start: it reported no display within 15 s";
    display_ = ":" + display_;
    std::string pattern = (fs::temp_directory_path() / "ostravo-xvfb-XXXXXX").string();
    if (::mkdtemp(pattern.data())) runtimeDir_ = pattern;  // private, as a session's runtime folder is
  }

  void TearDown() override {
    if (!runtimeDir_.empty()) fs::remove_all(runtimeDir_);
  }

  std::vector<std::string> displayEnv() const {
    // No session bus: the probe must find the X tray (or none) on this display only.
    return {"DISPLAY=" + display_, "QT_QPA_PLATFORM=xcb",
            "DBUS_SESSION_BUS_ADDRESS=disabled:", "XDG_RUNTIME_DIR=" + runtimeDir_};
  }

  ProbeResult runProbe(const std::string& screenshot, bool waitForTray) {
    int fds[2];
    EXPECT_EQ(::pipe(fds), 0);
    std::vector<std::string> args{STATUS_ITEM_PROBE, screenshot};
    if (waitForTray) args.push_back("10");
    Child probe(args, displayEnv(), -1, fds[1]);
    ::close(fds[1]);
    std::string line = readLine(fds[0], std::chrono::seconds(40));
    ::close(fds[0]);
    // The probe ends once it has answered; a loaded machine may take a while.
    auto status = probe.wait(std::chrono::seconds(30));
    EXPECT_EQ(status, std::optional<int>(0)) << "probe output: " << line;
    ProbeResult r;
    int x = 0, y = 0, w = 0, h = 0;
    char mode[16] = {};
    if (std::sscanf(line.c_str(), "mode=%15s rect=%d,%d,%d,%d", mode, &x, &y, &w, &h) == 5) {
      r.mode = mode;
      r.rect = QRect(x, y, w, h);
    }
    r.screenshot.load(QString::fromStdString(screenshot));
    return r;
  }

  // Red and blue pixels inside the item's rectangle, red on the left.
  static void expectRow(const ProbeResult& r) {
    ASSERT_FALSE(r.screenshot.isNull());
    ASSERT_TRUE(r.rect.isValid()) << r.mode;
    QRect area = r.rect.intersected(r.screenshot.rect());
    ASSERT_FALSE(area.isEmpty());
    long redX = 0, blueX = 0, reds = 0, blues = 0;
    for (int y = area.top(); y <= area.bottom(); ++y) {
      for (int x = area.left(); x <= area.right(); ++x) {
        QColor c = r.screenshot.pixelColor(x, y);
        if (c.red() > 200 && c.green() < 60 && c.blue() < 60) {
          ++reds;
          redX += x;
        } else if (c.blue() > 200 && c.red() < 60 && c.green() < 60) {
          ++blues;
          blueX += x;
        }
      }
    }
    EXPECT_GT(reds, 20) << "no red of the first hosted view in " << r.mode;
    EXPECT_GT(blues, 20) << "no blue of the second hosted view in " << r.mode;
    if (reds && blues) {
      EXPECT_LT(redX / reds, blueX / blues);
    }
  }

  std::unique_ptr<Child> server_;
  std::string display_;
  std::string runtimeDir_;
};

TEST_F(StatusItemOnXvfb, WithATrayHostTheRowIsATrayIcon) {
  auto trayer = findProgram("trayer");
  ASSERT_TRUE(trayer) << "the tray host trayer is not installed (scripts/packages/ui.list)";
  Child tray({*trayer, "--edge", "top", "--align", "right", "--widthtype", "request", "--height", "32", "--SetDockType",
              "true"},
             displayEnv());
  std::string shot = std::string(ARTIFACT_DIR) + "/status-item-tray.png";
  ProbeResult r = runProbe(shot, true);
  EXPECT_EQ(r.mode, "tray");
  expectRow(r);
}

TEST_F(StatusItemOnXvfb, WithoutATrayABarWindowAtTheTopRightShowsTheRow) {
  std::string shot = std::string(ARTIFACT_DIR) + "/status-item-window.png";
  ProbeResult r = runProbe(shot, false);
  EXPECT_EQ(r.mode, "window");
  // Flush with the screen's top right corner.
  EXPECT_EQ(r.rect.top(), 0);
  EXPECT_GT(r.rect.right(), 800 - 40);
  expectRow(r);
}

}  // namespace
