// Well-known folders, the file monitor and the file-manager helpers, on
// temporary folders.

#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

#include "Hostara/Files/Directory.h"
#include "Hostara/Files/FileMonitor.h"
#include "Hostara/Files/Finder.h"
#include "platform/core/XdgFolders.h"
#include "tests/support/LogCapture.h"
#include "tests/support/RecordingLauncher.h"
#include "tests/support/ScopedEnvironment.h"
#include "tests/support/TempFolder.h"
#include "tests/support/VirtualRunLoop.h"
#include "tests/support/ui/QtTestApp.h"

namespace fs = std::filesystem;
using Hostara::Directory;

namespace {

void write(const fs::path& file, const std::string& text) {
  fs::create_directories(file.parent_path());
  std::ofstream(file, std::ios::binary) << text;
}

// Opens at the end and keeps what is there, so a monitored file only grows. The other helper,
// write, replaces the contents.
void append(const fs::path& file, const std::string& text) {
  std::ofstream(file, std::ios::binary | std::ios::app) << text;
}

}  // namespace

// Two homes are in play: the one in the user's account record, which most folders are based on,
// and the HOME variable, which only appDocuments follows here. HOME is set to a different folder
// so that a mix-up of the two shows.
TEST(Directory, FoldersFollowTheRealHomeAndTheXdgVariables) {
  testing_support::TempFolder root;
  testing_support::ScopedEnvironment env;
  env.set("HOME", (root.path() / "not-the-real-home").string());
  env.set("XDG_CONFIG_HOME", (root.path() / "config").string());
  env.set("XDG_DATA_HOME", (root.path() / "data").string());
  env.set("XDG_CACHE_HOME", (root.path() / "cache").string());
  env.set("XDG_STATE_HOME", "relative/state");  // not absolute: ignored
  auto account = platform::currentUserAccount();
  ASSERT_TRUE(account);
  const fs::path home = account->home;

  struct Case {
    Directory directory;
    fs::path expected;
  };
  // No user-dirs.dirs exists yet, so documents and downloads get their default names. savedState
  // falls back to .local/state below the account's home because its variable holds a relative
  // path.
  for (const auto& [directory, expected] : std::vector<Case>{
           {Directory::user, home},
           {Directory::applications, root.path() / "data/applications"},
           {Directory::preferences, root.path() / "config"},
           {Directory::caches, root.path() / "cache"},
           {Directory::applicationSupport, root.path() / "data"},
           {Directory::containers, home / ".var/app"},
           {Directory::savedState, home / ".local/state"},
           {Directory::trash, root.path() / "data/Trash"},
           {Directory::spotifyCache, root.path() / "cache/spotify"},
           {Directory::userLaunchAgents, root.path() / "config/systemd/user"},
           {Directory::documents, home / "Documents"},
           {Directory::downloads, home / "Downloads"},
           {Directory::appDocuments, root.path() / "not-the-real-home/Documents"},
       }) {
    EXPECT_EQ(Hostara::url(directory), expected) << static_cast<int>(directory);
    EXPECT_EQ(Hostara::path(directory), expected.string());
  }
  EXPECT_EQ(Hostara::name(Directory::trash), "Trash");
  EXPECT_EQ(Hostara::url(Directory::volumes).parent_path().filename() == "media", true);

  // user-dirs.dirs names the documents and downloads folders.
  write(root.path() / "config/user-dirs.dirs",
        "# written by xdg-user-dirs-update\nXDG_DOCUMENTS_DIR=\"$HOME/Dokumente\"\n"
        "XDG_DOWNLOAD_DIR=\"/srv/downloads\"\n");
  // The file was written after the first round of queries, so these answers also show that an
  // earlier result is not kept. $HOME inside it stands for the account's home here, but for the
  // HOME variable in appDocuments: one line of the file gives two different paths.
  EXPECT_EQ(Hostara::url(Directory::documents), home / "Dokumente");
  EXPECT_EQ(Hostara::url(Directory::downloads), "/srv/downloads");
  EXPECT_EQ(Hostara::url(Directory::appDocuments), root.path() / "not-the-real-home/Dokumente");
}

// A value counts only when it is quoted and is either absolute or starts with $HOME as a whole
// word: $HOMEX/a and $(touch /tmp/x) give nothing, and no shell ever sees the text. Blanks before
// the key are allowed, escaped quotes are unescaped, a trailing slash after $HOME is dropped, and
// the last of several assignments wins.
TEST(Directory, UserDirsAreReadAsDataNeverRun) {
  const fs::path home = "/home/someone";
  struct Case {
    std::string text;
    std::optional<fs::path> expected;
  };
  for (const auto& [text, expected] : std::vector<Case>{
           {"XDG_DOCUMENTS_DIR=\"$HOME/Docs\"", home / "Docs"},
           {"XDG_DOCUMENTS_DIR=\"$HOME\"", home},
           {"XDG_DOCUMENTS_DIR=\"$HOME/\"", home},
           {"XDG_DOCUMENTS_DIR=\"/abs/olute\"", fs::path("/abs/olute")},
           {"  XDG_DOCUMENTS_DIR=\"$HOME/With \\\"quote\\\"\"", home / "With \"quote\""},
           {"XDG_DOCUMENTS_DIR=\"$(touch /tmp/x)\"", std::nullopt},
           {"XDG_DOCUMENTS_DIR=\"$HOMEX/a\"", std::nullopt},
           {"XDG_DOCUMENTS_DIR=$HOME/unquoted", std::nullopt},
           {"XDG_DOCUMENTS_DIR=\"relative\"", std::nullopt},
           {"XDG_DOCUMENTS_DIRX=\"/a\"", std::nullopt},
           {"# XDG_DOCUMENTS_DIR=\"/a\"", std::nullopt},
           {"XDG_DOCUMENTS_DIR=\"/first\"\nXDG_DOCUMENTS_DIR=\"/second\"", fs::path("/second")},
       }) {
    EXPECT_EQ(Hostara::userDirectory(text, "XDG_DOCUMENTS_DIR", home), expected) << text;
  }
}

namespace {

// Keeps each delivered piece separately, so a test can check the size of the pieces as well as the
// whole text.
class Collector : public Hostara::FileMonitorDelegate {
 public:
  void didAppend(const std::string& text) override { texts.push_back(text); }
  std::string joined() const {
    std::string all;
    for (const auto& t : texts) all += t;
    return all;
  }
  std::vector<std::string> texts;
};

// Opens a monitor on a file that already holds a line; that line must never reach the collector.
// Nothing is delivered unless the test turns the loop, through waitFor, settle or a loop of its
// own.
class FileMonitorTest : public testing::Test {
 protected:
  void SetUp() override {
    file_ = folder_.write("log.txt", "before\n");
    std::error_code error;
    monitor_ = Hostara::FileMonitor::open(file_, error);
    // A fatal failure in SetUp makes the framework skip the test body, so the tests can use
    // monitor_ without checking it.
    ASSERT_TRUE(monitor_) << error.message();
    monitor_->setDelegate(collector_);
  }

  // Turns the loop until the texts joined reach the length, or 5 s pass.
  std::string waitFor(std::size_t length) {
    // The deadline uses the real clock, not the virtual one of time_, so a text that never arrives
    // ends the wait. What has arrived by then is returned, and the caller's comparison shows what
    // is missing.
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    // The length is in bytes and covers everything since the start of the test, not just the
    // latest append.
    while (collector_->joined().size() < length && std::chrono::steady_clock::now() < deadline) {
      time_.loop().runPending();
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return collector_->joined();
  }
  // Turns the loop for a short while (for what must not arrive).
  void settle() {
    // 50 rounds of 2 ms give unwanted text at least 100 ms to show up.
    for (int i = 0; i < 50; ++i) {
      time_.loop().runPending();
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
  }

  // Declared first and so destroyed last: the loop and the folder outlive the monitor that uses
  // them.
  testing_support::VirtualTimeEnvironment time_;
  testing_support::TempFolder folder_;
  fs::path file_;
  std::unique_ptr<Hostara::FileMonitor> monitor_;
  std::shared_ptr<Collector> collector_ = std::make_shared<Collector>();
};

}  // namespace

TEST_F(FileMonitorTest, ReportsOnlyTextAppendedAfterConstruction) {
  append(file_, "one\n");
  EXPECT_EQ(waitFor(4), "one\n");
  append(file_, "two\n");
  // The collector is not emptied between appends: 4 bytes from before and 4 new ones make 8.
  EXPECT_EQ(waitFor(8), "one\ntwo\n");
}

TEST_F(FileMonitorTest, KeepsACharacterSplitBetweenTwoWritesWhole) {
  // The euro sign takes three bytes in UTF-8. The first append ends after two of them, the second
  // brings the third.
  const std::string euro = "\xE2\x82\xAC";
  append(file_, "a" + euro.substr(0, 2));
  EXPECT_EQ(waitFor(1), "a");
  // waitFor returns as soon as "a" is there, so the incomplete character needs more time to show
  // that it is being held back.
  settle();
  EXPECT_EQ(collector_->joined(), "a");
  append(file_, euro.substr(2) + "b");
  EXPECT_EQ(waitFor(1 + euro.size() + 1), "a" + euro + "b");
  // Bytes that can never be UTF-8 become U+FFFD.
  append(file_, "x\xFF\xC0y");
  // 5 bytes from before, x, two replacement characters of 3 bytes each, and y make 13. Each bad
  // byte gets a replacement of its own.
  EXPECT_EQ(waitFor(5 + 1 + 3 + 3 + 1), "a" + euro + "bx\xEF\xBF\xBD\xEF\xBF\xBDy");
}

TEST_F(FileMonitorTest, ATruncationStartsOverAtTheBeginning) {
  append(file_, "more\n");
  EXPECT_EQ(waitFor(5), "more\n");
  fs::resize_file(file_, 0);
  // Lets the monitor meet the empty file before new text arrives, so the shrinking and the next
  // append are not seen as one change.
  settle();
  append(file_, "fresh\n");
  // The collector still holds the 5 bytes of "more\n"; the 6 of "fresh\n" make 11.
  EXPECT_EQ(waitFor(11), "more\nfresh\n");
}

TEST_F(FileMonitorTest, LargeAppendsArriveInBoundedChunks) {
  // Three full chunks and 17 bytes need at least four deliveries. The text is plain ASCII, so no
  // character is split at the edge of a chunk and the bytes delivered equal the bytes written.
  std::string big(Hostara::FileMonitor::chunkBytes * 3 + 17, 'z');
  append(file_, big);
  EXPECT_EQ(waitFor(big.size()).size(), big.size());
  ASSERT_GE(collector_->texts.size(), 4u);
  for (const auto& text : collector_->texts) EXPECT_LE(text.size(), Hostara::FileMonitor::chunkBytes);
}

TEST_F(FileMonitorTest, WithoutADelegateOrAfterReleaseNothingIsReported) {
  collector_.reset();
  append(file_, "dropped\n");
  // The dropped text must be passed while nobody listens; otherwise the collector set next could
  // still receive it.
  settle();
  auto again = std::make_shared<Collector>();
  monitor_->setDelegate(again);
  append(file_, "kept\n");
  // waitFor reads collector_, which is now null, so the wait is written out here: 2500 rounds of 2
  // ms are about the same 5 s.
  for (int i = 0; i < 2500 && again->joined().size() < 5; ++i) {
    time_.loop().runPending();
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  EXPECT_EQ(again->joined(), "kept\n");
  // The collector stays alive, so silence from here on is due to the monitor being gone.
  monitor_.reset();
  append(file_, "after\n");
  for (int i = 0; i < 50; ++i) {
    time_.loop().runPending();
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  EXPECT_EQ(again->joined(), "kept\n");
}

// A failed open gives a null pointer and fills in the error code instead of throwing.
TEST(FileMonitor, AFileThatCannotBeOpenedGivesTheError) {
  std::error_code error;
  EXPECT_FALSE(Hostara::FileMonitor::open("/nonexistent/file", error));
  EXPECT_EQ(error, std::errc::no_such_file_or_directory);
}

TEST(Finder, RemoveRefusesTheRootEmptyAndRelativePaths) {
  testing_support::TempFolder folder;
  testing_support::LogCapture log;
  // "/tmp/.." is the root under another name, so comparing the text with "/" would not be enough
  // to refuse it.
  for (const char* refused : {"", "/", "//", "/tmp/..", "relative/path", "."}) {
    EXPECT_FALSE(Hostara::Finder::remove(refused)) << refused;
  }
  EXPECT_TRUE(log.contains("refused to remove"));
  write(folder.path() / "tree/a/b.txt", "x");
  EXPECT_TRUE(Hostara::Finder::remove(folder.path() / "tree"));
  EXPECT_FALSE(fs::exists(folder.path() / "tree"));
  // Nothing there afterwards counts as removed.
  EXPECT_TRUE(Hostara::Finder::remove(folder.path() / "never-there"));
}

// The listing goes into subfolders and returns files only; the hidden folder is left out together
// with d.txt inside it.
TEST(Finder, ListingsCountsAndDates) {
  testing_support::TempFolder folder;
  const auto& root = folder.path();
  write(root / "a.txt", "1");
  write(root / "sub/b.log", "2");
  write(root / "sub/deeper/c.txt", "3");
  write(root / ".hidden/d.txt", "4");
  fs::create_directories(root / "empty1/empty2");
  auto files = Hostara::Finder::files(root);
  // The order in which a folder is read is not fixed, so both lists are sorted before they are
  // compared.
  std::sort(files.begin(), files.end());
  EXPECT_EQ(files, (std::vector<fs::path>{root / "a.txt", root / "sub/b.log", root / "sub/deeper/c.txt"}));
  auto texts = Hostara::Finder::files(root, ".txt");
  std::sort(texts.begin(), texts.end());
  EXPECT_EQ(texts, (std::vector<fs::path>{root / "a.txt", root / "sub/deeper/c.txt"}));
  EXPECT_TRUE(Hostara::Finder::exists(root / "sub"));
  EXPECT_TRUE(Hostara::Finder::isDirectory((root / "sub").string()));
  EXPECT_FALSE(Hostara::Finder::isDirectory((root / "a.txt").string()));
  EXPECT_EQ(Hostara::Finder::appending(root, {"x", "y"}), root / "x" / "y");
  // Folders below the folder's own folders: deeper and empty2.
  EXPECT_EQ(Hostara::Finder::countItems(root, true), 2);

  auto modified = Hostara::Finder::modificationDate((root / "a.txt").string());
  ASSERT_TRUE(modified);
  EXPECT_NEAR(modified->timeIntervalSince1970, static_cast<double>(std::time(nullptr)), 120);
  // Not every filesystem records when a file was created, so the date is compared only where there
  // is one.
  if (auto created = Hostara::Finder::creationDate((root / "a.txt").string())) {
    EXPECT_NEAR(created->timeIntervalSince1970, modified->timeIntervalSince1970, 120);
  }
  EXPECT_FALSE(Hostara::Finder::creationDate((root / "missing").string()));
}

// The flag chooses between two different counts. With true, folders are counted from the second
// level down, so e1 and e2 directly in the folder give 0. With false, only files directly in the
// folder count, so s/b does not.
TEST(Finder, CountsFoldersBelowTheTopAndFilesAtTheTopWithoutPrinting) {
  struct Case {
    std::vector<std::string> files;
    std::vector<std::string> folders;
    long folderCount;
    long fileCount;
  };
  const Case cases[] = {
      {{}, {}, 0, 0},
      {{}, {"e1", "e2"}, 0, 0},  // only empty folders
      {{"a", "b", "c"}, {}, 0, 3},
      {{"a", ".hidden", "s/b", "s/t/c"}, {"s/u"}, 2, 1},  // t and u below s; a alone at the top
      {{".h/x", "y"}, {".h/z"}, 0, 1},                    // hidden entries and their contents left out
  };
  for (const Case& c : cases) {
    testing_support::TempFolder folder;
    for (const auto& f : c.files) write(folder.path() / f, "1");
    for (const auto& d : c.folders) fs::create_directories(folder.path() / d);
    // The capture covers both calls and ends before the checks, so that the message of a failed
    // check is neither swallowed nor taken for output of countItems.
    testing::internal::CaptureStdout();
    const long folders = Hostara::Finder::countItems(folder.path(), true);
    const long files = Hostara::Finder::countItems(folder.path(), false);
    const std::string printed = testing::internal::GetCapturedStdout();
    EXPECT_EQ(folders, c.folderCount) << testing::PrintToString(c.files);
    EXPECT_EQ(files, c.fileCount) << testing::PrintToString(c.files);
    EXPECT_EQ(printed, "");
  }
}

TEST(Finder, LastUseComesFromTheRecentlyUsedList) {
  testing_support::ScopedXdgFolders xdg;
  // The blank and the # must be percent-encoded in a file URL, as %20 and %23, so the entry is
  // found only if the address is decoded before it is compared with the path.
  fs::path used = xdg.root() / "a b#c.txt";
  write(used, "x");
  fs::path never = xdg.root() / "never.txt";
  write(never, "y");
  write(xdg.root() / "data/recently-used.xbel",
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<xbel version=\"1.0\">\n"
        "  <bookmark href=\"file://" +
            xdg.root().string() +
            "/a%20b%23c.txt\" added=\"2024-01-02T10:00:00.123456Z\""
            " modified=\"2024-03-04T10:00:00.5Z\" visited=\"2024-02-01T00:00:00Z\"/>\n</xbel>\n");
  auto last = Hostara::Finder::lastUsedDate(used.string());
  ASSERT_TRUE(last);
  // This is the modified time, 2024-03-04 10:00:00.5 UTC, which is also the latest of the three
  // dates in the entry. The fraction of a second is kept.
  EXPECT_DOUBLE_EQ(last->timeIntervalSince1970, 1709546400.5);
  // The file exists but has no entry in the list; its own file times are not used instead.
  EXPECT_FALSE(Hostara::Finder::lastUsedDate(never.string()));
  EXPECT_FALSE(Hostara::Finder::lastUsedDate((xdg.root() / "missing").string()));
}

TEST(Finder, IconsOfFilesAndTypes) {
  testing_support::qtApplication();
  testing_support::TempFolder folder;
  auto text = folder.write("notes.txt", "hello\n");
  // Given a string, icon finds one for an existing file or folder. The call with an fs::path below
  // goes by the name alone: the file need not exist.
  EXPECT_TRUE(Hostara::Finder::icon(text.string()));
  EXPECT_TRUE(Hostara::Finder::icon(folder.path().string()));
  // A name that tells no type gives no icon of a type.
  EXPECT_FALSE(Hostara::Finder::icon(fs::path("/tmp/no-extension-here")));
}

TEST(Finder, ContainersAreTheFlatpakApplicationsFolders) {
  auto account = platform::currentUserAccount();
  ASSERT_TRUE(account);
  // This reads the real account's home, so the number of containers depends on the machine and
  // only their location is checked.
  for (const auto& container : Hostara::Finder::containers()) {
    EXPECT_EQ(container.parent_path(), account->home / ".var/app");
  }
}
