// The folder chooser as a person uses it: on a virtual X server the test
// types a folder's path into it with xdotool and presses Return (or Escape);
// the program stores what was chosen, and a new store made from the same
// defaults restores it. The picture of the chooser stays in the build folder
// (folder-chooser.png).

#include <gtest/gtest.h>

#include <filesystem>

#include "Hostara/Permissions/FolderPermissions.h"
#include "platform/core/UserDefaults.h"
#include "tests/support/Subprocess.h"
#include "tests/support/TempFolder.h"
#include "tests/support/VirtualDisplay.h"

namespace fs = std::filesystem;
using testing_support::Subprocess;

namespace {

class FolderChooser : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(testing_support::onPath("xdotool")) << "xdotool is not installed (package xdotool)";
    display_ = std::make_unique<testing_support::VirtualDisplay>("1024x768");
    ASSERT_FALSE(display_->display().empty()) << display_->whyNot();
    fs::create_directories(folder_.path() / "runtime");
    fs::permissions(folder_.path() / "runtime", fs::perms::owner_all, fs::perm_options::replace);
    fs::create_directories(start_ / "chosen folder");
  }

  // The chooser keeps its own settings (Qt's file dialog writes them under a
  // lock as it closes): each run gets a configuration folder of its own, so
  // runs side by side never wait on each other's lock.
  std::vector<std::string> environment() const {
    return {"DISPLAY=" + display_->display(),
            "QT_QPA_PLATFORM=xcb",
            "DBUS_SESSION_BUS_ADDRESS=disabled:",
            "XDG_RUNTIME_DIR=" + (folder_.path() / "runtime").string(),
            "XDG_CONFIG_HOME=" + (folder_.path() / "config").string(),
            "LC_ALL=C.UTF-8"};
  }

  // Runs xdotool with the arguments on the virtual display; its exit status.
  int xdotool(const std::vector<std::string>& arguments) {
    Subprocess tool("xdotool", arguments, environment());
    return tool.wait();
  }

  // Starts the program and waits for its chooser; the chooser's window id.
  std::string showChooser(std::unique_ptr<Subprocess>& program) {
    program = std::make_unique<Subprocess>(FIXTURE_PROGRAM,
                                           std::vector<std::string>{defaults_.string(), start_.string(),
                                                                    std::string(ARTIFACT_DIR) + "/folder-chooser.png"},
                                           environment());
    auto shown = program->readLine(std::chrono::seconds(30));
    if (!shown || shown->rfind("SHOWN ", 0) != 0) return {};
    return shown->substr(6);
  }

  testing_support::TempFolder folder_;
  fs::path defaults_ = folder_.path() / "defaults";
  fs::path start_ = folder_.path() / "start";
  std::unique_ptr<testing_support::VirtualDisplay> display_;
};

}  // namespace

TEST_F(FolderChooser, AFolderTypedAndConfirmedIsStoredAndRestored) {
  std::unique_ptr<Subprocess> program;
  std::string window = showChooser(program);
  ASSERT_FALSE(window.empty()) << "the chooser did not come up";
  const fs::path chosen = start_ / "chosen folder";
  EXPECT_EQ(xdotool({"windowfocus", "--sync", window}), 0);
  EXPECT_EQ(xdotool({"key", "--clearmodifiers", "ctrl+a"}), 0);
  EXPECT_EQ(xdotool({"type", "--delay", "5", chosen.string()}), 0);
  EXPECT_EQ(xdotool({"key", "Return"}), 0);
  auto answer = program->readLine(std::chrono::seconds(3));
  if (!answer) {
    // The first Return closed the list of completions the typing opened.
    EXPECT_EQ(xdotool({"key", "Return"}), 0);
    answer = program->readLine(std::chrono::seconds(20));
  }
  ASSERT_TRUE(answer) << "the program gave no answer";
  EXPECT_EQ(*answer, "CHOSEN " + chosen.string());
  EXPECT_EQ(program->readLine(), "COUNT 1");
  EXPECT_EQ(program->waitFor(std::chrono::seconds(30)), 0);

  // A new store made from the same defaults restores the folder.
  platform::ScopedDefaultsRoot root(defaults_);
  Hostara::FolderPermissions restored(platform::UserDefaults::suite("chooser"));
  EXPECT_TRUE(restored.hasAccess(chosen));
  EXPECT_EQ(restored.keys(), std::vector<std::string>{chosen.string()});
}

TEST_F(FolderChooser, CancellingStoresNothing) {
  std::unique_ptr<Subprocess> program;
  std::string window = showChooser(program);
  ASSERT_FALSE(window.empty()) << "the chooser did not come up";
  EXPECT_EQ(xdotool({"windowfocus", "--sync", window}), 0);
  EXPECT_EQ(xdotool({"key", "Escape"}), 0);
  EXPECT_EQ(program->readLine(std::chrono::seconds(20)), "NONE ");
  EXPECT_EQ(program->readLine(), "COUNT 0");
  platform::ScopedDefaultsRoot root(defaults_);
  EXPECT_FALSE(platform::UserDefaults::suite("chooser")->arrayValue(Hostara::FolderPermissions::key));
}
