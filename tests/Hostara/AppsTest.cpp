// Running applications of this user, found through a temporary XDG
// applications folder and programs copied into the test's own folder.

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "Hostara/Apps/Apps.h"
#include "tests/support/RecordingLauncher.h"
#include "tests/support/ScopedEnvironment.h"
#include "tests/support/Subprocess.h"

namespace fs = std::filesystem;
using Hostara::Apps;

namespace {

// An installed application with a program of its own: a copy of sleep in a temporary folder and a
// desktop entry that names it. Because the path is unique to the object, other sleep processes on
// the machine cannot be taken for it.
class SleeperApplication {
 public:
  explicit SleeperApplication(const std::string& identifier, const std::string& programName = "ostravo-sleeper") {
    program_ = xdg_.root() / "bin" / programName;
    fs::create_directories(program_.parent_path());
    // It has to be a copy. For a link, /proc/<pid>/exe would show the file it leads to,
    // /bin/sleep, and not this path.
    fs::copy_file("/bin/sleep", program_);
    // The stream is a temporary, closed at the end of the statement, so the entry is complete on
    // disk before anything looks it up.
    std::ofstream(xdg_.applications() / (identifier + ".desktop"))
        << "[Desktop Entry]\nType=Application\nName=Sleeper\nExec=\"" << program_.string() << "\" 60\n";
  }
  // Each call starts another process of the same program, which the caller owns. The 60 seconds
  // are longer than the waits in these tests, so it does not end by itself in between.
  std::unique_ptr<testing_support::Subprocess> start() {
    return std::make_unique<testing_support::Subprocess>(program_.string(), std::vector<std::string>{"60"});
  }
  const fs::path& program() const { return program_; }

 private:
  testing_support::ScopedXdgFolders xdg_;
  fs::path program_;
};

// Waits until the check holds (processes take a moment to show their program).
bool eventually(const std::function<bool()>& check) {
  // Up to 300 tries 10 ms apart, about 3 seconds, with one last check after the final sleep.
  for (int i = 0; i < 300; ++i) {
    if (check()) return true;
    ::usleep(10000);
  }
  return check();
}

}  // namespace

TEST(Apps, AnApplicationRunsExactlyWhileAProcessRunsItsProgram) {
  SleeperApplication app("com.example.Sleeper");
  EXPECT_FALSE(Apps::isRunning("com.example.Sleeper"));
  auto process = app.start();
  EXPECT_TRUE(eventually([] { return Apps::isRunning("com.example.Sleeper"); }));
  // Identifiers match whole and with their case: another case, a longer name, a mere prefix and an
  // empty string all fail, even while the program runs.
  EXPECT_FALSE(Apps::isRunning("com.example.sleeper"));
  EXPECT_FALSE(Apps::isRunning("com.example.Sleeper2"));
  EXPECT_FALSE(Apps::isRunning("com.example"));
  EXPECT_FALSE(Apps::isRunning(""));
  process->signal(SIGKILL);
  // Reaps the child. Until then a killed process remains in /proc as a zombie.
  process->wait();
  EXPECT_TRUE(eventually([] { return !Apps::isRunning("com.example.Sleeper"); }));
}

TEST(Apps, TerminateAsksOnlyTheFirstInstanceToQuit) {
  SleeperApplication app("com.example.Sleeper");
  EXPECT_FALSE(Apps::terminate("com.example.Sleeper"));
  auto first = app.start();
  auto second = app.start();
  ASSERT_TRUE(eventually([] { return Apps::isRunning("com.example.Sleeper"); }));
  // "First" means the lower pid. Pids can wrap around, so the process started first need not have
  // the lower one, and the two are compared.
  auto& lower = first->pid() < second->pid() ? first : second;
  auto& higher = first->pid() < second->pid() ? second : first;
  // Both must show their program before the order can be relied on.
  ASSERT_TRUE(eventually([&] {
    std::error_code ec;
    // Between fork and exec the link still names this test program. The error code keeps a link
    // that can't be read from throwing; the check is then simply tried again.
    return fs::read_symlink("/proc/" + std::to_string(higher->pid()) + "/exe", ec) == app.program();
  }));
  EXPECT_TRUE(Apps::terminate("com.example.Sleeper"));
  auto status = lower->waitFor(std::chrono::seconds(5));
  ASSERT_TRUE(status);
  // sleep does not handle SIGTERM, so it dies from the signal itself, and the status shows that it
  // was asked to quit and not killed with SIGKILL.
  EXPECT_TRUE(WIFSIGNALED(*status) && WTERMSIG(*status) == SIGTERM);
  EXPECT_TRUE(higher->running());
}

TEST(Apps, ProcessNamesAreTheKernelsFirstFifteenBytes) {
  SleeperApplication app("com.example.Long", "ostravo-long-named-sleeper");
  auto process = app.start();
  // "ostravo-long-na" is exactly 15 bytes, 7 + 1 + 4 + 1 + 2, which is all Linux keeps of the
  // name. The comparison is with that whole text, so neither the full file name nor the shorter
  // "ostravo-long" matches.
  EXPECT_TRUE(eventually([] { return Apps::isProcessRunning("ostravo-long-na"); }));
  EXPECT_FALSE(Apps::isProcessRunning("ostravo-long-named-sleeper"));
  EXPECT_FALSE(Apps::isProcessRunning("ostravo-long"));
}

TEST(Apps, OpenStartsTheProgramWithoutAShell) {
  // Records the launches, so the test can count them. The path that does not exist must add none,
  // which leaves one.
  testing_support::RecordingLauncher launcher;
  SleeperApplication app("com.example.Sleeper");
  Apps::open(app.program().string());
  Apps::open("/no/such/Ostravo");
  ASSERT_EQ(launcher.launches.size(), 1u);
  EXPECT_EQ(launcher.launches[0].program, app.program().string());
}

TEST(Apps, AProgramTheCallerKnowsCountsAsTheApplicationWithoutAnyDesktopEntry) {
  testing_support::ScopedXdgFolders xdg;
  fs::path program = xdg.root() / "build" / "bin" / "OstravoLauncher";
  fs::create_directories(program.parent_path());
  fs::copy_file("/bin/sleep", program);
  const std::string id = "com.example.Unlisted";
  EXPECT_FALSE(Apps::isRunning(id, {program}));
  EXPECT_FALSE(Apps::terminate(id, {program}));
  testing_support::Subprocess process(program.string(), {"60"});
  EXPECT_TRUE(eventually([&] { return Apps::isRunning(id, {program}); }));
  // Known by its path, never by its name alone.
  EXPECT_FALSE(Apps::isRunning(id));
  // The same file name in another folder is a different program.
  EXPECT_FALSE(Apps::isRunning(id, {xdg.root() / "elsewhere" / "OstravoLauncher"}));
  // A path through a link is the program it leads to.
  fs::create_directory_symlink(program.parent_path(), xdg.root() / "linked");
  EXPECT_TRUE(Apps::isRunning(id, {xdg.root() / "linked" / "OstravoLauncher"}));
  EXPECT_TRUE(Apps::terminate(id, {program}));
  auto status = process.waitFor(std::chrono::seconds(5));
  ASSERT_TRUE(status);
  EXPECT_TRUE(WIFSIGNALED(*status) && WTERMSIG(*status) == SIGTERM);
}

TEST(Apps, TheApplicationOfAProcessIsFoundByItsProgramNotByTheProcessName) {
  testing_support::ScopedXdgFolders xdg;
  fs::path bin = xdg.root() / "bin";
  fs::create_directories(bin);
  for (const char* name : {"browser-bin", "linked-bin", "stray"}) fs::copy_file("/bin/sleep", bin / name);
  // A process started through this link shows linked-bin as its program, so the entry that names
  // the link has to be resolved before the two can match.
  fs::create_symlink(bin / "linked-bin", bin / "linked-start");
  // Writes exec as it stands, so callers quote the path themselves and may add field codes such as
  // %u, which are not part of the program's path.
  auto entry = [&](const fs::path& folder, const std::string& id, const std::string& exec) {
    std::ofstream(folder / (id + ".desktop"))
        << "[Desktop Entry]\nType=Application\nName=" << id << "\nExec=" << exec << "\n";
  };
  // The entry's name has nothing in common with the process name.
  entry(xdg.applications(), "org.example.WebBrowser", "\"" + (bin / "browser-bin").string() + "\" %u");
  // The entry starts the program through a link.
  entry(xdg.systemApplications(), "org.example.Linked", "\"" + (bin / "linked-start").string() + "\"");
  struct Case {
    const char* program;
    std::optional<std::string> application;
  };
  const Case cases[] = {
      {"browser-bin", "org.example.WebBrowser"},
      {"linked-bin", "org.example.Linked"},
      {"stray", std::nullopt},  // no application's program
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.program);
    testing_support::Subprocess process((bin / c.program).string(), {"60"});
    // Until exec the child still shows this test program, which belongs to no application, so
    // asking too early would give the wrong answer.
    ASSERT_TRUE(eventually([&] {
      std::error_code ec;
      return fs::read_symlink("/proc/" + std::to_string(process.pid()) + "/exe", ec) == bin / c.program;
    }));
    EXPECT_EQ(Apps::applicationOfProcess(process.pid()), c.application);
  }
  // This test program, no process at all, and pids no process can have.
  EXPECT_EQ(Apps::applicationOfProcess(::getpid()), std::nullopt);
  // 0x100000000 is 2^32 and would turn into 0 if cut to a 32-bit pid, so the range has to be
  // checked on the long value.
  for (long pid : {0L, -1L, 0x7fffffffL, 0x100000000L}) EXPECT_EQ(Apps::applicationOfProcess(pid), std::nullopt);
}
