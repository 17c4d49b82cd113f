// Finding, starting and checking the helper program, with its desktop entry
// in a temporary XDG tree and the version file on a loopback web server.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <future>

#include "Auxilo/Agent/SentrelAgent.h"
#include "platform/core/UserDefaults.h"
#include "tests/support/LoopbackHttpServer.h"
#include "tests/support/RecordingLauncher.h"
#include "tests/support/ScopedEnvironment.h"

using namespace Auxilo;
namespace fs = std::filesystem;
using testing_support::HttpReply;
using testing_support::LoopbackHttpServer;

namespace {

// Runs SentrelAgent against a made-up installation: install() writes the program and desktop entry
// it looks for, and setting() stores the addresses it reads from the user defaults. Launches are
// read back from a recording launcher, and check() turns the asynchronous update check into a
// plain return value by waiting for its callback. The tests outside the fixture cover the version
// text rules and the coding of the records. Tests start with nothing installed, so install() has
// to come before anything that expects a helper.
class HelperInstallation : public testing::Test {
 protected:
  void SetUp() override { program_ = xdg_.root() / "bin" / "SentrelAgent"; }

  // Installs the helper: a program file and its desktop entry with the version.
  void install(std::optional<std::string> version, bool withProgram = true) {
    fs::create_directories(program_.parent_path());
    // Without the program the entry still names its path, which gives the state of an entry left
    // behind by a removed helper.
    if (withProgram) std::ofstream(program_) << "#!/bin/sh\n";
    fs::permissions(program_.parent_path(), fs::perms::owner_all);
    // A file made by a stream has no execute permission, so it is added here.
    if (withProgram) fs::permissions(program_, fs::perms::owner_all);
    // Opening the stream truncates the entry, so a further install() replaces the earlier one;
    // install(std::nullopt) thereby drops a version written before.
    std::ofstream entry(xdg_.applications() / "com.kelvane.helper.desktop");
    entry << "[Desktop Entry]\nType=Application\nName=Sentrel Agent\nExec=\"" << program_.string() << "\"\n";
    if (version) entry << "X-Kelvane-Version=" << *version << "\n";
  }
  void setting(const char* key, const std::string& value) { platform::UserDefaults::standard()->set(key, value); }

  // Runs the update check against the server and waits for its answer.
  Baselith::WebResult<UpdateInfo> check(const LoopbackHttpServer& server) {
    // Must be set before the check starts, since the server's port is known only once it runs.
    setting(SentrelAgent::versionFileKey, server.url("/files/helper.json"));
    std::promise<Baselith::WebResult<UpdateInfo>> answer;
    SentrelAgent::checkForUpdate([&](Baselith::WebResult<UpdateInfo> r) { answer.set_value(std::move(r)); });
    auto future = answer.get_future();
    // After 20 seconds this notes a failure, but get() below goes on waiting, which keeps the
    // promise alive for the callback that refers to it.
    EXPECT_EQ(future.wait_for(std::chrono::seconds(20)), std::future_status::ready);
    return future.get();
  }

  testing_support::ScopedXdgFolders xdg_;
  // Built from a folder of xdg_, so it has to be declared after it.
  platform::ScopedDefaultsRoot defaults_{xdg_.config() / "Ostravo"};
  fs::path program_;
};

HttpReply json(const std::string& body, int status = 200) {
  return HttpReply{status, {{"Content-Type", "application/json"}}, body};
}

}  // namespace

TEST_F(HelperInstallation, TheHelperIsInstalledWhenItsEntryNamesAProgramThatExists) {
  EXPECT_FALSE(SentrelAgent::isInstalled());
  EXPECT_FALSE(SentrelAgent::installedVersion());
  // An entry alone is not enough: the program it names is missing.
  install("1.4.2", false);
  EXPECT_FALSE(SentrelAgent::isInstalled());
  install("1.4.2");
  EXPECT_TRUE(SentrelAgent::isInstalled());
  EXPECT_EQ(SentrelAgent::installedVersion(), "1.4.2");
  EXPECT_FALSE(SentrelAgent::isRunning());
  // A missing version line leaves the helper installed, with its version unknown.
  install(std::nullopt);
  EXPECT_TRUE(SentrelAgent::isInstalled());
  EXPECT_FALSE(SentrelAgent::installedVersion());
}

TEST_F(HelperInstallation, LaunchStartsAnInstalledHelperThroughItsEntryAndNothingElse) {
  testing_support::RecordingLauncher launcher;
  SentrelAgent::launch();
  // With no entry there is nothing to start, and launch() returns without a launch.
  EXPECT_TRUE(launcher.launches.empty());
  install("1.0");
  SentrelAgent::launch();
  ASSERT_EQ(launcher.launches.size(), 1u);
  // The entry quotes the path in Exec; the launched program is the path without the quotes.
  EXPECT_EQ(launcher.launches[0].program, program_.string());
  EXPECT_TRUE(launcher.launches[0].arguments.empty());
}

TEST_F(HelperInstallation, TheDownloadPageIsAnHttpsSettingWithADefault) {
  testing_support::RecordingLauncher launcher;
  SentrelAgent::openDownloadPage();
  setting(SentrelAgent::downloadPageKey, "http://helper.example/");
  // The plain http address is passed over, and the default page opens as if nothing were set.
  SentrelAgent::openDownloadPage();
  setting(SentrelAgent::downloadPageKey, "https://downloads.example/helper");
  SentrelAgent::openDownloadPage();
  ASSERT_EQ(launcher.launches.size(), 3u);
  EXPECT_EQ(launcher.launches[0].arguments, std::vector<std::string>{SentrelAgent::defaultDownloadPage});
  EXPECT_EQ(launcher.launches[1].arguments, std::vector<std::string>{SentrelAgent::defaultDownloadPage});
  EXPECT_EQ(launcher.launches[2].arguments, std::vector<std::string>{"https://downloads.example/helper"});

  // The version file may be plain http only on this machine.
  EXPECT_EQ(SentrelAgent::versionFileUrl(), SentrelAgent::defaultVersionFile);
  setting(SentrelAgent::versionFileKey, "http://files.example/helper.json");
  EXPECT_EQ(SentrelAgent::versionFileUrl(), SentrelAgent::defaultVersionFile);
  // This exception for the loopback address is what lets check() use the test's own server.
  setting(SentrelAgent::versionFileKey, "http://127.0.0.1:8080/files/helper.json");
  EXPECT_EQ(SentrelAgent::versionFileUrl(), "http://127.0.0.1:8080/files/helper.json");
}

TEST_F(HelperInstallation, TheUpdateCheckComparesThePublishedVersionWithTheInstalledOne) {
  struct Case {
    const char* what;
    std::optional<std::string> installed;
    HttpReply reply;
    std::optional<UpdateInfo> expected;  // absent: the check fails
  };
  // Valid JSON with a newer version, but the padding alone is as long as the limit, so the whole
  // is over it. Only the size can make this case fail.
  std::string big =
      R"({"version": "9.9", "padding": ")" + std::string(SentrelAgent::kMaximumVersionFileBytes, 'x') + R"("})";
  // Parts compare as numbers: 1.10 is newer than 1.9, though it sorts before it as text. A longer
  // form counts as newer, so 1.0.0 is an update to 1.0. A failed request or an oversized file is
  // an error, whereas an answer without a usable version succeeds with 0.0.0 and no update. The
  // text of 33 nines is one character over the limit.
  std::vector<Case> cases = {
      {"newer", "1.9", json(R"({"version": "1.10"})"), UpdateInfo{true, "1.10"}},
      {"same", "2.0", json(R"({"version": "2.0"})"), UpdateInfo{false, "2.0"}},
      {"older", "2.1", json(R"({"version": "2.0.9"})"), UpdateInfo{false, "2.0.9"}},
      {"a longer form of the same", "1.0", json(R"({"version": "1.0.0"})"), UpdateInfo{true, "1.0.0"}},
      {"not found", "1.0", json(R"({"version": "9.0"})", 404), std::nullopt},
      {"a server error", "1.0", json(R"({"version": "9.0"})", 500), std::nullopt},
      {"an oversized file", "1.0", json(big), std::nullopt},
      {"a version that is a number", "1.0", json(R"({"version": 9})"), UpdateInfo{false, "0.0.0"}},
      {"no JSON", "1.0", json("<html>9.0</html>"), UpdateInfo{false, "0.0.0"}},
      {"a format string", "1.0", json(R"({"version": "%s%n%x"})"), UpdateInfo{false, "0.0.0"}},
      {"markup", "1.0", json(R"({"version": "9.0<script>alert(1)</script>"})"), UpdateInfo{false, "0.0.0"}},
      {"too long", "1.0", json(R"({"version": ")" + std::string(33, '9') + R"("})"), UpdateInfo{false, "0.0.0"}},
      {"empty", "1.0", json(R"({"version": ""})"), UpdateInfo{false, "0.0.0"}},
      {"not installed", std::nullopt, json(R"({"version": "9.0"})"), UpdateInfo{false, "0.0.0"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    if (c.installed) {
      install(*c.installed);
    } else {
      // The cases share one fixture, so the entry of the case before is still there. Removing it
      // is enough; the program file may stay.
      fs::remove(xdg_.applications() / "com.kelvane.helper.desktop");
    }
    LoopbackHttpServer server([&](const testing_support::RecordedRequest&) { return c.reply; });
    auto result = check(server);
    // The request is made whether the helper is installed or not.
    EXPECT_EQ(server.requests().size(), 1u);
    EXPECT_EQ(server.requests()[0].target, "/files/helper.json");
    if (c.expected) {
      // The message of the error is printed on failure, and the assertion keeps the next line from
      // reading an absent value.
      ASSERT_TRUE(result.value) << (result.error ? result.error->message : "");
      EXPECT_EQ(*result.value, *c.expected);
    } else {
      EXPECT_FALSE(result.value);
      EXPECT_TRUE(result.error);
    }
  }
}

TEST_F(HelperInstallation, AnUnreachableVersionFileFailsTheCheck) {
  install("1.0");
  // The test runs no server at this address, so the connection itself fails, unlike the cases
  // above where a reply arrives.
  setting(SentrelAgent::versionFileKey, "http://127.0.0.1:9/files/helper.json");
  std::promise<Baselith::WebResult<UpdateInfo>> answer;
  SentrelAgent::checkForUpdate([&](Baselith::WebResult<UpdateInfo> r) { answer.set_value(std::move(r)); });
  auto result = answer.get_future().get();
  EXPECT_FALSE(result.value);
  EXPECT_TRUE(result.error);
}

TEST(HelperVersionText, OnlyDigitsAndDotsOfAtMost32CharactersAreShown) {
  struct Case {
    const char* text;
    bool shown;
  } cases[] = {{"1.2.3", true},
               {"10", true},
               {"", false},
               {"1.2-beta", false},
               {"%@", false},
               {"1.2 ", false},
               {"v1.2", false},
               {"١٢", false},
               {"12345678901234567890123456789012", true},
               {"123456789012345678901234567890123", false}};
  // The two functions have to agree: displayableVersion() gives a text exactly where
  // isDisplayableVersion() is true. Digits of other scripts are refused, and the last two cases
  // lie on either side of the limit, with 32 and 33 characters.
  for (const auto& c : cases) {
    EXPECT_EQ(SentrelAgent::isDisplayableVersion(c.text), c.shown) << c.text;
    EXPECT_EQ(SentrelAgent::displayableVersion(c.text).has_value(), c.shown) << c.text;
  }
}

TEST(UpdateInfoCoding, BothKeysAreRequired) {
  UpdateInfo info{true, "1.2"};
  EXPECT_EQ(UpdateInfo::decoded(info.encoded()), info);
  // Holds the server's version but not the other key, so decoding gives nothing rather than
  // assuming a default.
  Baselith::CodingNode partial{Baselith::CodingNode::Object{{"serverVersion", Baselith::CodingNode{std::string("1")}}}};
  EXPECT_FALSE(UpdateInfo::decoded(partial));
  EXPECT_EQ(ServerVersion::decode(R"({"version": "3.1", "other": 1})")->version, "3.1");
  // Keys match by case: the capital V makes this a record without a version, while the unknown key
  // above is ignored.
  EXPECT_FALSE(ServerVersion::decode(R"({"Version": "3.1"})"));
}
