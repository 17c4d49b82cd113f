/*
 * Decides which processes belong to an application by matching the program named in its desktop
 * entry with the executable links of a /proc tree. Most tests build such a tree in a temporary
 * folder, together with two application folders searched in order, and hand both to the reader.
 * The last one uses the real /proc and a real child process, with the folders taken from the XDG
 * environment. Processes are also looked up by their short name, which is a separate way and needs
 * no desktop entry.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "platform/qt/RunningApplications.h"
#include "tests/support/ScopedEnvironment.h"
#include "tests/support/Subprocess.h"

namespace fs = std::filesystem;
using platform::RunningApplications;

namespace {

// A /proc tree with processes whose programs are files of the folder.
class ProcFixture {
 public:
  ProcFixture() {
    fs::create_directories(proc());
    fs::create_directories(apps());
    fs::create_directories(moreApps());
    fs::create_directories(bin());
  }
  fs::path proc() const { return folder_.path() / "proc"; }
  fs::path apps() const { return folder_.path() / "apps"; }
  fs::path moreApps() const { return folder_.path() / "more-apps"; }
  fs::path bin() const { return folder_.path() / "bin"; }

  // The path is returned in canonical form because it is compared with what the reader resolves,
  // and the temporary folder may itself be reached through a link. The file is made executable so
  // that it counts as a program.
  fs::path program(const std::string& name) const {
    fs::path p = bin() / name;
    std::ofstream(p) << "#!/bin/sh\n";
    fs::permissions(p, fs::perms::owner_all);
    return fs::canonical(p);
  }
  // An empty exe leaves out the link, as for a process whose program can't be read. The link's
  // target need not exist, which allows the kernel's " (deleted)" ending.
  void process(int pid, const std::string& comm, const std::string& exe) const {
    fs::path dir = proc() / std::to_string(pid);
    fs::create_directories(dir);
    std::ofstream(dir / "comm") << comm << "\n";
    if (!exe.empty()) fs::create_symlink(exe, dir / "exe");
  }
  // Opening the stream truncates the file, so a second call with the same identifier replaces the
  // entry.
  void desktop(const fs::path& folder, const std::string& id, const std::string& body) const {
    std::ofstream(folder / (id + ".desktop")) << "[Desktop Entry]\nType=Application\nName=" << id << "\n" << body;
  }
  // A new reader for each call; the order of the two folders is the order of precedence.
  RunningApplications reader() const { return RunningApplications(proc(), {apps(), moreApps()}); }

 private:
  testing_support::TempFolder folder_;
};

}  // namespace

TEST(RunningApplications, AnApplicationRunsWhileAProcessOfTheUserExecutesItsProgram) {
  ProcFixture f;
  fs::path tool = f.program("tool");
  fs::path other = f.program("other");
  // The higher number is planted first, so the expected order 42, 300 shows that the result is
  // sorted by number.
  f.process(300, "tool", tool.string());
  f.process(42, "tool", tool.string() + " (deleted)");  // replaced on disk while it runs
  f.process(7, "other", other.string());
  f.process(1, "init", "");
  fs::create_directories(f.proc() / "self");  // not a process id
  fs::create_directories(f.proc() / "0");
  f.desktop(f.apps(), "com.example.Tool", "Exec=\"" + tool.string() + "\" --flag %U\n");
  // Exec names a program that doesn't exist here, so process 7 can be found only through TryExec.
  f.desktop(f.apps(), "com.example.Other", "Exec=/nowhere/other\nTryExec=" + other.string() + "\n");

  auto reader = f.reader();
  EXPECT_EQ(reader.processesOf("com.example.Tool"), (std::vector<pid_t>{42, 300}));
  EXPECT_EQ(reader.processesOf("com.example.Other"), (std::vector<pid_t>{7}));
  EXPECT_TRUE(reader.processesOf("com.example.tool").empty());  // letter case counts
  EXPECT_TRUE(reader.processesOf("com.example").empty());
  EXPECT_TRUE(reader.processesOf("com.example.Missing").empty());
  EXPECT_TRUE(reader.processesOf("").empty());
  // As a path this would reach the existing entry by way of "..", but it is no valid identifier.
  EXPECT_TRUE(reader.processesOf("../apps/com.example.Tool").empty());

  // Four remain of the six folders, as "self" and "0" are no process numbers. They come in numeric
  // order, so index 2 is process 42, whose " (deleted)" ending has been cut off the path.
  auto all = reader.processes(true);
  ASSERT_EQ(all.size(), 4u);
  EXPECT_EQ(all[0].pid, 1);
  EXPECT_FALSE(all[0].executable);
  EXPECT_EQ(all[1].pid, 7);
  EXPECT_EQ(all[1].name, "other");
  EXPECT_EQ(all[1].owner, ::getuid());
  EXPECT_EQ(all[2].executable, tool);
}

TEST(RunningApplications, TheFirstFolderThatHasTheEntryDecidesAndAHiddenEntryHidesTheApplication) {
  ProcFixture f;
  fs::path tool = f.program("tool");
  fs::path older = f.program("older-tool");
  f.process(10, "tool", tool.string());
  f.process(11, "older-tool", older.string());
  f.desktop(f.apps(), "com.example.Tool", "Exec=" + tool.string() + "\n");
  f.desktop(f.moreApps(), "com.example.Tool", "Exec=" + older.string() + "\n");
  EXPECT_EQ(f.reader().processesOf("com.example.Tool"), (std::vector<pid_t>{10}));

  // The entry in the second folder is still visible, but a hidden one in the first ends the search
  // instead of passing it on.
  f.desktop(f.apps(), "com.example.Tool", "Exec=" + tool.string() + "\nHidden=true\n");
  EXPECT_TRUE(f.reader().processesOf("com.example.Tool").empty());
  EXPECT_FALSE(f.reader().desktopFile("com.example.Tool"));

  // An entry naming no program that exists names no application.
  f.desktop(f.apps(), "com.example.Gone", "Exec=/no/such/program\n");
  EXPECT_TRUE(f.reader().processesOf("com.example.Gone").empty());
}

TEST(RunningApplications, ProgramsWithoutAPathAreLookedUpInPath) {
  ProcFixture f;
  fs::path tool = f.program("tool");
  // The relative folder comes first in PATH and has to be passed over for the search to reach the
  // second one.
  testing_support::ScopedEnvironment env("PATH", "relative/bin:" + f.bin().string());
  auto entry = platform::DesktopEntry::parse("[Desktop Entry]\nExec=tool --x\n");
  EXPECT_EQ(RunningApplications::program(*entry), tool);
  // A name with a slash that is not absolute is neither searched in PATH nor taken relative to the
  // current folder.
  entry = platform::DesktopEntry::parse("[Desktop Entry]\nExec=sub/tool\n");
  EXPECT_FALSE(RunningApplications::program(*entry));
  entry = platform::DesktopEntry::parse("[Desktop Entry]\nExec=missing-tool\n");
  EXPECT_FALSE(RunningApplications::program(*entry));
}

TEST(RunningApplications, ProcessNamesAreComparedWhole) {
  ProcFixture f;
  f.process(5, "sleep", "");
  f.process(6, "a-rather-long-n", "");  // the kernel keeps 15 bytes of a name
  auto reader = f.reader();
  EXPECT_TRUE(reader.isProcessRunning("sleep"));
  EXPECT_FALSE(reader.isProcessRunning("slee"));
  EXPECT_FALSE(reader.isProcessRunning("Sleep"));
  EXPECT_TRUE(reader.isProcessRunning("a-rather-long-n"));
  // The full name doesn't match its shortened form: the caller has to ask with the 15 bytes the
  // kernel keeps.
  EXPECT_FALSE(reader.isProcessRunning("a-rather-long-name"));
  EXPECT_FALSE(reader.isProcessRunning(""));
}

TEST(RunningApplications, FindsARealProcessThroughTheXdgApplicationsFolders) {
  testing_support::ScopedXdgFolders xdg;
  // A program of this test's own, so no other process runs it.
  fs::path program = xdg.root() / "bin" / "ostravo-test-sleeper";
  fs::create_directories(program.parent_path());
  fs::copy_file("/bin/sleep", program);
  std::ofstream(xdg.systemApplications() / "com.example.Sleeper.desktop")
      << "[Desktop Entry]\nType=Application\nName=Sleeper\nExec=" << program.string() << " 30\n";
  // Without arguments the reader takes its folders from the environment, so the XDG folders must
  // be set up before it.
  RunningApplications reader;
  EXPECT_TRUE(reader.processesOf("com.example.Sleeper").empty());
  testing_support::Subprocess child(program.string(), {"30"});
  ASSERT_GT(child.pid(), 0);
  std::vector<pid_t> found;
  // Until the child has replaced itself with the program, its link still names another executable,
  // so the search is repeated for up to 200 times 10 ms, about two seconds. The one reader made
  // before the start finds it, so it looks at /proc afresh on each call.
  for (int i = 0; i < 200 && found.empty(); ++i) {
    found = reader.processesOf("com.example.Sleeper");
    if (found.empty()) ::usleep(10000);
  }
  EXPECT_EQ(found, std::vector<pid_t>{child.pid()});
  // The first 15 bytes of "ostravo-test-sleeper".
  EXPECT_TRUE(reader.isProcessRunning("ostravo-test-sl"));
}
