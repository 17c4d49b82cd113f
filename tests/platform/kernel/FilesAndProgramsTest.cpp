// File facts, files kept open, programs run to their end, sandbox facts on
// fixture trees, and text that arrives in pieces.

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "platform/kernel/fs/FileFacts.h"
#include "platform/kernel/fs/ReadOnlyFile.h"
#include "platform/kernel/process/Confinement.h"
#include "platform/kernel/process/ProgramRun.h"
#include "tests/support/ScopedEnvironment.h"
#include "tests/support/TempFolder.h"

namespace fs = std::filesystem;
namespace kernel = platform::kernel;

TEST(FileFacts, IdentityBirthAndAccess) {
  testing_support::TempFolder folder;
  auto file = folder.write("f", "x");
  fs::create_symlink(file, folder.path() / "link");
  auto identity = kernel::fileIdentity(file);
  ASSERT_TRUE(identity);
  // The link is followed: its identity is that of the file it points to.
  EXPECT_EQ(kernel::fileIdentity(folder.path() / "link"), identity);
  EXPECT_NE(kernel::fileIdentity(folder.path()), identity);
  EXPECT_FALSE(kernel::fileIdentity(folder.path() / "missing"));
  EXPECT_TRUE(kernel::modificationTime(file));
  // Not every file system records a birth time, so it is checked only when present. Above 1e9
  // seconds means after September 2001, which rules out a zero or a wrong unit.
  if (auto born = kernel::birthTime(file)) {
    EXPECT_GT(*born, 1e9);
  }
  EXPECT_TRUE(kernel::isAccessible(folder.path(), kernel::readAccess | kernel::executeAccess));
  // Mode 0 asks only whether the path exists.
  EXPECT_FALSE(kernel::isAccessible(folder.path() / "missing", 0));
  EXPECT_FALSE(kernel::isAccessible("", 0));
}

// An open descriptor belongs to the file, not to its name, so the rename goes unnoticed and later
// appends are seen.
TEST(ReadOnlyFile, FollowsTheOpenFileThroughARename) {
  testing_support::TempFolder folder;
  auto file = folder.write("f", "hello");
  std::error_code error;
  auto open = kernel::ReadOnlyFile::open(file, error);
  ASSERT_TRUE(open);
  fs::rename(file, folder.path() / "g");
  std::ofstream(folder.path() / "g", std::ios::app) << " world";
  // 5 bytes of "hello" and 6 of " world": the size is taken now, not at opening.
  EXPECT_EQ(open->size(), 11u);
  // Offset 6 is the "w". Asking for 100 bytes gives the 5 that are left, and a start past the end
  // gives an empty text, not an error.
  EXPECT_EQ(open->readAt(6, 100), "world");
  EXPECT_EQ(open->readAt(20, 10), "");
  EXPECT_FALSE(kernel::ReadOnlyFile::open(folder.path() / "missing", error));
  EXPECT_EQ(error, std::errc::no_such_file_or_directory);
  // Linux lets a folder be opened for reading, so the open call alone would not report this error.
  EXPECT_FALSE(kernel::ReadOnlyFile::open(folder.path(), error));
  EXPECT_EQ(error, std::errc::is_a_directory);
}

TEST(ProgramRun, CollectsOutputAndTellsHowTheProgramEnded) {
  auto env = kernel::currentEnvironment();
  // The list is the program's environment, so X reaches the shell. What goes to standard error
  // does not appear in the output.
  auto run = kernel::runProgram("/bin/sh", {"sh", "-c", "echo \"$X\"; echo noise >&2; exit 4"}, {"X=given"});
  EXPECT_TRUE(run.started);
  EXPECT_EQ(run.output, "given\n");
  EXPECT_TRUE(run.exited);
  EXPECT_EQ(run.status, 4);

  auto killed = kernel::runProgram("/bin/sh", {"sh", "-c", "kill -KILL $$"}, env);
  EXPECT_FALSE(killed.exited);
  // When exited is false, status holds the number of the signal, here 9 for SIGKILL.
  EXPECT_EQ(killed.status, 9);

  auto missing = kernel::runProgram("/nonexistent/program", {"x"}, env);
  // started tells a program that could not be run from one that ran and failed.
  EXPECT_FALSE(missing.started);

  EXPECT_TRUE(kernel::localeExists("C.UTF-8"));
  EXPECT_FALSE(kernel::localeExists("xx_NOWHERE.UTF-8"));
}

TEST(Confinement, FlatpakAndSnapAsTheirFilesSayIt) {
  EXPECT_TRUE(kernel::grantsHostFiles("host;"));
  EXPECT_TRUE(kernel::grantsHostFiles("xdg-download;host:ro;"));
  // Entries are compared whole: host-os and host-etc only begin like host. In the next line a
  // later !host takes the grant back.
  EXPECT_FALSE(kernel::grantsHostFiles("host-os;host-etc;home;"));
  EXPECT_FALSE(kernel::grantsHostFiles("host;!host;"));
  EXPECT_FALSE(kernel::grantsHostFiles(""));

  testing_support::TempFolder root;
  // The test itself may run inside a snap, so the variable is cleared first.
  testing_support::ScopedEnvironment env("SNAP_NAME", std::nullopt);
  kernel::FileReader files(root.path().string());
  EXPECT_TRUE(kernel::currentConfinement(files).unconfined());

  root.write(".flatpak-info", "[Application]\nname=org.example.App\n\n[Context]\nshared=network;\nfilesystems=home;\n");
  auto sandboxed = kernel::currentConfinement(files);
  EXPECT_TRUE(sandboxed.flatpak);
  EXPECT_FALSE(sandboxed.flatpakHostFiles);
  EXPECT_FALSE(sandboxed.unconfined());
  root.write(".flatpak-info", "[Context]\nfilesystems=host;\n");
  EXPECT_TRUE(kernel::currentConfinement(files).unconfined());
  // Removed so that the snap checks below are not decided by the Flatpak file.
  fs::remove(root.path() / ".flatpak-info");

  env.set("SNAP_NAME", "example");
  fs::create_directories(root.path() / "proc/self/attr");
  // Only enforce mode confines; in complain mode AppArmor logs violations and lets them through.
  root.write("proc/self/attr/current", "snap.example.example (enforce)\n");
  EXPECT_FALSE(kernel::currentConfinement(files).unconfined());
  root.write("proc/self/attr/current", "snap.example.example (complain)\n");
  EXPECT_TRUE(kernel::currentConfinement(files).unconfined());
  root.write("proc/self/attr/current", "unconfined\n");
  EXPECT_TRUE(kernel::currentConfinement(files).unconfined());
}
