/*
 * Runs parts of the application in child processes and checks what holds between processes and
 * after one is killed. The first tests take the single-instance lock from children and from this
 * process, and tell apart a lock that is acquired, held by another process, refused or
 * unavailable. The later ones let a child count traffic in virtual time, end it with a signal and
 * compare its last printed report with the database file, reopened here. Children answer in lines
 * of text, and reading a line also serves to wait until the child has got that far.
 */
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <functional>
#include <thread>

#include "Ostravo_Pro/Core/Controller.h"
#include "Ostravo_Pro/Core/SingleInstance.h"
#include "tests/Ostravo_Pro/ChildProcess.h"
#include "tests/support/LogCapture.h"
#include "tests/support/TempFolder.h"
#include "tests/support/VirtualRunLoop.h"

using namespace Ostravo;
using testing_support::ChildProcess;

namespace {

TEST(SingleInstance, ASecondProcessDoesNotStartWhileTheFirstRuns) {
  testing_support::TempFolder folder;
  const auto lock = folder.path() / "run" / "Ostravo.lock";

  ChildProcess first({"lock", lock.string()});
  // Waiting for this line makes sure the lock is held before the second process starts; otherwise
  // either of the two could win.
  ASSERT_EQ(first.readLine(), "acquired");

  ChildProcess second({"lock", lock.string()});
  EXPECT_EQ(second.readLine(), "already-running " + std::to_string(first.pid()));
  int status = second.wait();
  // The exit status has a meaning only if the process exited by itself, so this is asserted before
  // the code is read.
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 3);

  {
    testing_support::LogCapture log;
    // This process is turned away like the second child. The inner scope ends the attempt and its
    // log capture before the first process is killed.
    auto here = SingleInstance::acquire(lock);
    EXPECT_TRUE(here.alreadyRunning());
    EXPECT_EQ(here.holder(), first.pid());
    EXPECT_TRUE(log.contains("Ostravo is already running (process " + std::to_string(first.pid()) + ")"));
  }

  // However the first one ends, the next start succeeds.
  first.signal(SIGKILL);
  first.wait();
  auto here = SingleInstance::acquire(lock);
  EXPECT_EQ(here.result(), SingleInstance::Result::acquired);
  // This process holds the lock now, so the third one must name its process number; here has to
  // stay in scope until then.
  ChildProcess third({"lock", lock.string()});
  EXPECT_EQ(third.readLine(), "already-running " + std::to_string(::getpid()));
}

TEST(SingleInstance, AFolderMadeForTheLockIsTheUsersAlone) {
  // The data folder, when there is no runtime folder: the traffic history
  // goes there too, so it must not become readable by others.
  testing_support::TempFolder folder;
  const auto data = folder.path() / "share" / "Ostravo";
  // Neither "share" nor "Ostravo" exists yet, so acquire has to make the folders itself.
  auto instance = SingleInstance::acquire(data / "Ostravo.lock");
  ASSERT_EQ(instance.result(), SingleInstance::Result::acquired);
  // owner_all is mode 0700; comparing for equality fails on any permission for the group or
  // others.
  EXPECT_EQ(std::filesystem::status(data).permissions(), std::filesystem::perms::owner_all);
}

TEST(SingleInstance, TheLockLiesBesideTheHistoryWhateverTheRuntimeFolder) {
  // Two instances that share the data folder (and so the traffic history)
  // but not the runtime folder.
  testing_support::TempFolder folder;
  const std::string data = (folder.path() / "data").string();
  std::filesystem::create_directories(folder.path() / "run1");
  std::filesystem::create_directories(folder.path() / "run2");
  // No lock path is given, so the child chooses the place itself from its environment.
  ChildProcess first({"lock"}, {"XDG_DATA_HOME=" + data, "XDG_RUNTIME_DIR=" + (folder.path() / "run1").string()});
  ASSERT_EQ(first.readLine(), "acquired");
  EXPECT_TRUE(std::filesystem::exists(folder.path() / "data" / "Ostravo" / "Ostravo.lock"));
  ChildProcess second({"lock"}, {"XDG_DATA_HOME=" + data, "XDG_RUNTIME_DIR=" + (folder.path() / "run2").string()});
  EXPECT_EQ(second.readLine(), "already-running " + std::to_string(first.pid()));
}

TEST(SingleInstance, SomethingPlantedAtTheLocksPlaceIsNotFollowedAndTheInstanceDoesNotStart) {
  testing_support::TempFolder folder;
  const auto victim = folder.path() / "victim";
  // The temporary stream closes at the end of this statement, so the text is in the file before
  // any case runs.
  std::ofstream(victim) << "precious";
  struct Case {
    const char* label;
    std::function<void(const std::filesystem::path&)> plant;
  } cases[] = {
      {"a link to a file of the user's", [&](const auto& lock) { std::filesystem::create_symlink(victim, lock); }},
      {"a link to nowhere", [&](const auto& lock) { std::filesystem::create_symlink(folder.path() / "none", lock); }},
      {"a folder", [](const auto& lock) { std::filesystem::create_directories(lock); }},
      {"a pipe", [](const auto& lock) { ASSERT_EQ(::mkfifo(lock.c_str(), 0600), 0); }},
  };
  int n = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    // Each case gets its own folder, "0" to "3", so nothing planted earlier is in the way.
    const auto lock = folder.path() / std::to_string(n++) / "Ostravo.lock";
    std::filesystem::create_directories(lock.parent_path());
    c.plant(lock);
    testing_support::LogCapture log;
    // For the pipe this must also return at all: an ordinary open can wait without end for someone
    // at the other end.
    auto instance = SingleInstance::acquire(lock);
    EXPECT_EQ(instance.result(), SingleInstance::Result::refused);
    EXPECT_FALSE(instance.mayStart());
    EXPECT_TRUE(log.contains("does not start until it is removed"));
  }
  // Creating a file through the dangling link would have made "none", and opening the other link
  // for writing could have emptied or changed the victim.
  EXPECT_FALSE(std::filesystem::exists(folder.path() / "none"));
  std::ifstream in(victim);
  std::string text;
  std::getline(in, text);
  EXPECT_EQ(text, "precious");
}

TEST(SingleInstance, ALockFileThatCannotBeMadeLetsTheApplicationRun) {
  testing_support::TempFolder folder;
  std::ofstream(folder.path() / "file") << "x";
  testing_support::LogCapture log;
  // A regular file stands where the folder should be, so the lock can be neither made nor opened.
  // Unlike a refused lock, this lets the application start.
  auto instance = SingleInstance::acquire(folder.path() / "file" / "Ostravo.lock");
  EXPECT_EQ(instance.result(), SingleInstance::Result::unavailable);
  EXPECT_FALSE(instance.alreadyRunning());
  EXPECT_TRUE(instance.mayStart());
  EXPECT_TRUE(log.contains("cannot be opened"));
}

}  // namespace

namespace {

// One line printed by the counting child. A "saved" report has no time, so seconds stays 0; an
// empty kind means that the output ended before the wanted report came.
struct Report {
  std::string kind;  // "counted" or "saved"
  long seconds = 0;
  std::uint64_t total = 0;
};

// sscanf returns how many values it read: 2 for "counted 450 450000" and 1 for "saved 450000".
// Lines of any other form give no report.
std::optional<Report> parse(const std::string& line) {
  Report report;
  char kind[16] = {};
  unsigned long long total = 0;
  if (std::sscanf(line.c_str(), "counted %ld %llu", &report.seconds, &total) == 2) {
    report.kind = "counted";
  } else if (std::sscanf(line.c_str(), "saved %llu", &total) == 1) {
    report.kind = "saved";
  } else {
    (void)kind;
    return std::nullopt;
  }
  report.total = total;
  return report;
}

// Reads reports until one with at least `seconds` of virtual time.
Report readUntil(ChildProcess& child, long seconds) {
  for (;;) {
    auto line = child.readLine();
    // The child's output has ended. Callers notice by the empty kind, which they assert on.
    if (!line) return {};
    auto report = parse(*line);
    if (report && report->kind == "counted" && report->seconds >= seconds) return *report;
  }
}

// Opens the file anew, so it sees only what reached the disk; call it once the child has ended.
// The checks make sure that the child's own file was opened and not set aside for another.
std::uint64_t savedDownload(const std::filesystem::path& file) {
  Ostravo::Database database(file);
  EXPECT_EQ(database.status(), Ostravo::Database::Status::open);
  EXPECT_FALSE(database.movedAsideTo().has_value());
  return database.cache().total("eth0").download;
}

constexpr std::uint64_t kBytesPerSecond = 1000;

TEST(KilledController, SigkillLosesAtMostFiveMinutesOfTraffic) {
  testing_support::TempFolder folder;
  const auto file = folder.path() / "Persistence.sqlite";
  ChildProcess child({"count", file.string()}, {"XDG_CONFIG_HOME=" + (folder.path() / "config").string()});
  // Past three saves and half-way to the next one.
  Report last = readUntil(child, 3 * 300 + 150);
  ASSERT_EQ(last.kind, "counted");
  child.signal(SIGKILL);
  // Lines written before the kill may still wait in the pipe. Reading to the end makes last the
  // newest report and not just the one that ended readUntil.
  while (auto line = child.readLine()) {
    if (auto report = parse(*line)) last = *report;
  }
  int status = child.wait();
  ASSERT_TRUE(WIFSIGNALED(status));

  const std::uint64_t saved = savedDownload(file);
  EXPECT_GT(saved, 0u);
  // What the child had counted when it last reported, less what is in the file.
  const auto missing = static_cast<std::int64_t>(last.total) - static_cast<std::int64_t>(saved);
  // At an interval of 300 s the bound is 300 * 1000 + 1000 = 301000 bytes, the extra second
  // allowing for the step between two reports.
  EXPECT_LE(missing, static_cast<std::int64_t>(Ostravo::Controller::saveInterval * kBytesPerSecond + kBytesPerSecond))
      << "counted " << last.total << " after " << last.seconds << " s, saved " << saved;
}

TEST(KilledController, SigtermSavesEverything) {
  for (int signal : {SIGTERM, SIGINT, SIGHUP}) {
    SCOPED_TRACE(signal);
    testing_support::TempFolder folder;
    const auto file = folder.path() / "Persistence.sqlite";
    ChildProcess child({"count", file.string()}, {"XDG_CONFIG_HOME=" + (folder.path() / "config").string()});
    // Half-way between the saves at 300 s and 600 s, so there is unsaved traffic that only the
    // signal's handling can bring into the file.
    Report before = readUntil(child, 450);
    ASSERT_EQ(before.kind, "counted");
    child.signal(signal);
    std::optional<Report> saved;
    while (auto line = child.readLine()) {
      if (auto report = parse(*line); report && report->kind == "saved") saved = report;
    }
    int status = child.wait();
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    ASSERT_TRUE(saved.has_value());
    // The child may go on counting between its report and the signal, so the saved total can be
    // larger. The file itself must match it exactly.
    EXPECT_GE(saved->total, before.total);
    EXPECT_EQ(savedDownload(file), saved->total);
  }
}

}  // namespace
