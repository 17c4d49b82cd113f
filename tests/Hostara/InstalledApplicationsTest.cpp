// Installed applications, their icons and the running-application monitor,
// on a fixture XDG tree: a user entry shadowing a system one, a hidden
// entry, an entry in a subfolder, an icon of a theme, AppStream metainfo and
// a Flatpak application folder.

#include <gtest/gtest.h>
#include <unistd.h>

#include <QImage>
#include <atomic>
#include <filesystem>
#include <fstream>
#include <map>

#include "Hostara/Applications/App.h"
#include "Hostara/Applications/AppRunnerMonitor.h"
#include "Hostara/Applications/FileIconManager.h"
#include "Hostara/Apps/Apps.h"
#include "platform/ui/ImageRendering.h"
#include "tests/support/LogCapture.h"
#include "tests/support/ScopedEnvironment.h"
#include "tests/support/Subprocess.h"
#include "tests/support/Threads.h"
#include "tests/support/VirtualRunLoop.h"
#include "tests/support/ui/QtTestApp.h"

namespace fs = std::filesystem;
using Hostara::App;
using Hostara::Apps;
using Hostara::FileIconManager;

namespace {

void write(const fs::path& file, const std::string& text) {
  fs::create_directories(file.parent_path());
  std::ofstream(file, std::ios::binary) << text;
}

// The extra text lands in the same [Desktop Entry] group, so it must consist of whole key lines,
// each with its line end.
std::string entry(const std::string& name, const std::string& more = "") {
  return "[Desktop Entry]\nType=Application\nName=" + name + "\nExec=/bin/true\n" + more;
}

// A square PNG of one colour.
void writePng(const fs::path& file, int size, QColor colour) {
  fs::create_directories(file.parent_path());
  QImage image(size, size, QImage::Format_ARGB32);
  image.fill(colour);
  // A fatal check leaves only this helper, not the test that called it.
  ASSERT_TRUE(image.save(QString::fromStdString(file.string()), "PNG"));
}

// Takes the middle pixel, away from the borders, where scaling may blend colours.
QColor centreOf(const platform::ImageRef& image) {
  QImage pixels = platform::renderImage(*image, {}, 2);
  return pixels.pixelColor(pixels.width() / 2, pixels.height() / 2);
}

// Both parts are inserted as they are and must be complete XML lines. Without a launchable, only
// the component id ties the metainfo to an entry.
std::string metainfo(const std::string& id, const std::string& releases, const std::string& launchable = "") {
  return "<?xml version=\"1.0\"?>\n<component type=\"desktop-application\">\n  <id>" + id + "</id>\n" + launchable +
         "  <releases>\n" + releases + "  </releases>\n</component>\n";
}

// Builds the whole tree anew for each test, and tests may change the environment or add files. The
// expected ids, names, versions and sizes below all depend on this SetUp, so a new entry here
// changes the results of the scan tests.
class FixtureTree : public testing::Test {
 protected:
  void SetUp() override {
    testing_support::qtApplication();
    user_ = xdg_.applications();
    system_ = xdg_.systemApplications();
    // The data folder above the system's applications folder; icons and metainfo are looked up
    // beside it.
    share_ = system_.parent_path();
    // A theme icon (hicolor, the fallback theme) and an icon file.
    writePng(share_ / "icons/hicolor/48x48/apps/org.example.Red.png", 48, QColor(220, 30, 30));
    // A theme's index lists the folders that hold its icons; 48x48/apps has to be named here for
    // the icon above to be found.
    write(share_ / "icons/hicolor/index.theme",
          "[Icon Theme]\nName=Hicolor\nDirectories=48x48/apps\n\n[48x48/apps]\nSize=48\nContext=Applications\n"
          "Type=Threshold\n");
    // Lies outside any theme, so only an entry that gives the full path can lead to it.
    writePng(xdg_.root() / "pictures/blue.png", 64, QColor(20, 40, 230));

    // Carries two German names for the locale test and a Version key that must not be taken for
    // the program's version.
    write(system_ / "org.example.Red.desktop",
          entry("Red", "Name[de]=Rot\nName[de_CH]=Rot (Schweiz)\nIcon=org.example.Red\nVersion=1.5\n"));
    // The user's entry shadows the system's.
    write(system_ / "org.example.Shadowed.desktop", entry("System copy"));
    // The same file name in both folders gives the same identifier, and the user's folder is
    // searched first.
    write(user_ / "org.example.Shadowed.desktop",
          entry("User copy", "Icon=" + (xdg_.root() / "pictures/blue.png").string() + "\n"));
    // A hidden user entry hides the system one.
    write(system_ / "org.example.Hidden.desktop", entry("Hidden app"));
    write(user_ / "org.example.Hidden.desktop", entry("Hidden app", "Hidden=true\n"));
    // Only applications count.
    write(system_ / "org.example.Link.desktop", "[Desktop Entry]\nType=Link\nName=Link\nURL=https://example.org\n");
    // Has no group header at all: the scan must pass over it and go on.
    write(system_ / "broken.desktop", "not a desktop entry\n");
    // An entry in a subfolder: its identifier is kde4-konsole.
    write(system_ / "kde4/konsole.desktop", entry("Konsole"));
    // Versions: metainfo by launchable and by component id.
    write(share_ / "metainfo/red.metainfo.xml",
          metainfo("org.example.Red",
                   "    <release version=\"2.0\" date=\"2024-05-01\"/>\n"
                   "    <release version=\"2.1\" date=\"2024-09-01\"/>\n"
                   "    <release version=\"1.0\" date=\"2023-01-01\"/>\n",
                   "  <launchable type=\"desktop-id\">org.example.Red.desktop</launchable>\n"));
    // A Flatpak: the entry in the installation's exports, the metainfo inside its folder.
    fs::path installation = xdg_.root() / "flatpak";
    write(installation / "exports/share/applications/org.example.Flat.desktop",
          entry("Flat", "X-Flatpak=org.example.Flat\n"));
    // This folder is not below any entry of XDG_DATA_DIRS, so the version can be found only by way
    // of the application's own folder. The release gives its time as a timestamp instead of a
    // date.
    write(installation / "app/org.example.Flat/current/active/files/share/metainfo/org.example.Flat.metainfo.xml",
          metainfo("org.example.Flat", "    <release version=\"7.3\" timestamp=\"1700000000\"/>\n"));
    // A file of known length gives the size test a lower limit.
    write(installation / "app/org.example.Flat/current/active/files/bin/flat", std::string(1000, 'x'));
    // The Flatpak exports become a second system folder, after the fixture's own.
    environment_.set("XDG_DATA_DIRS", share_.string() + ":" + (installation / "exports/share").string());
    // LC_ALL overrides LC_MESSAGES, so a value from the shell that runs the tests would decide the
    // names.
    environment_.set("LC_ALL", std::nullopt);
    environment_.set("LC_MESSAGES", "de_CH.UTF-8");
  }

  // The map sorts by identifier and would merge two applications with the same one, so the number
  // of applications has to be checked on the list itself.
  std::map<std::string, std::shared_ptr<App>> scan() {
    std::map<std::string, std::shared_ptr<App>> byId;
    for (auto& app : Apps::installedApplications()) byId[app->identifier] = app;
    return byId;
  }

  testing_support::ScopedXdgFolders xdg_;
  // Declared after xdg_ and so destroyed before it: the two scopes end in the reverse of the order
  // in which they began.
  testing_support::ScopedEnvironment environment_;
  fs::path user_, system_, share_;
};

}  // namespace

// Four of the entries remain: Hidden, Link and broken drop out, and the two files of Shadowed
// count as one. The subfolder kde4 becomes part of the identifier, with a dash for the slash.
TEST_F(FixtureTree, TheScanFindsEachApplicationOnceTheFirstFolderDeciding) {
  auto apps = scan();
  std::vector<std::string> ids;
  for (const auto& [id, app] : apps) ids.push_back(id);
  EXPECT_EQ(ids,
            (std::vector<std::string>{"kde4-konsole", "org.example.Flat", "org.example.Red", "org.example.Shadowed"}));
  EXPECT_EQ(apps["org.example.Shadowed"]->name, "User copy");
  EXPECT_EQ(apps["org.example.Shadowed"]->baseUrl, user_ / "org.example.Shadowed.desktop");
  EXPECT_EQ(apps["kde4-konsole"]->baseUrl, system_ / "kde4/konsole.desktop");
  // The sorted list, as the scan gives it.
  auto list = Apps::installedApplications();
  // Unlike the map, the list would show a duplicate.
  ASSERT_EQ(list.size(), 4u);
  EXPECT_EQ(list.front()->identifier, "kde4-konsole");
}

// The exact locale is tried first, then the language, then the plain name. de_CH has a name of its
// own, de_AT falls back to de, and fr has none, so Name itself is used.
TEST_F(FixtureTree, NamesFollowTheMessagesLocaleAndVersionsComeFromMetainfo) {
  auto apps = scan();
  EXPECT_EQ(apps["org.example.Red"]->name, "Rot (Schweiz)");
  environment_.set("LC_MESSAGES", "de_AT.UTF-8");
  EXPECT_EQ(scan()["org.example.Red"]->name, "Rot");
  // LC_MESSAGES is still de_AT here, so getting the plain name shows that LC_ALL goes first.
  environment_.set("LC_ALL", "fr_FR.UTF-8");
  EXPECT_EQ(scan()["org.example.Red"]->name, "Red");

  // The newest release, never the entry's Version key (the file format's).
  EXPECT_EQ(apps["org.example.Red"]->version, "2.1");
  // Shadowed has no metainfo, which leaves the version unset rather than empty.
  EXPECT_EQ(apps["org.example.Shadowed"]->version, std::nullopt);
  EXPECT_EQ(apps["org.example.Red"]->copyright, std::nullopt);
}

TEST_F(FixtureTree, AFlatpakPointsAtItsApplicationFolder) {
  auto flat = scan()["org.example.Flat"];
  ASSERT_TRUE(flat);
  // For a Flatpak this is the folder of the whole application, not the program inside it.
  EXPECT_EQ(flat->binaryFile, xdg_.root() / "flatpak/app/org.example.Flat");
  EXPECT_EQ(flat->version, "7.3");
  // The metainfo file lies in the same folder and counts too, hence at least 1000 and not exactly.
  EXPECT_GE(flat->binaryFileSize(), 1000u);
  // The application has no container or caches with contents, so nothing is added to the total.
  EXPECT_EQ(flat->totalSize(), flat->binaryFileSize());
  // A program entry points at its program, with its birth time where recorded.
  auto red = scan()["org.example.Red"];
  // The path is resolved through links; on many systems /bin itself is a link to /usr/bin.
  EXPECT_EQ(red->binaryFile, fs::canonical("/bin/true"));
}

TEST_F(FixtureTree, IconsComeFromTheThemeOrTheEntrysOwnFile) {
  auto apps = scan();
  ASSERT_TRUE(apps["org.example.Red"]->icon);
  QColor red = centreOf(apps["org.example.Red"]->icon);
  // The source colour is 220, 30, 30. The wide limits leave room for small changes from scaling
  // while still telling red from blue.
  EXPECT_GT(red.red(), 200);
  EXPECT_LT(red.blue(), 60);
  // The theme's file is 48 pixels wide, but the application's icon comes out at 32.
  EXPECT_EQ(apps["org.example.Red"]->icon->width(), 32);

  QColor blue = centreOf(apps["org.example.Shadowed"]->icon);
  EXPECT_GT(blue.blue(), 200);
  EXPECT_LT(blue.red(), 60);

  // No icon named: the generic executable icon.
  EXPECT_EQ(apps["kde4-konsole"]->icon->name(), FileIconManager::genericIcon()->name());
}

TEST_F(FixtureTree, TheIconCacheKeepsIconsByIdentifierWithinItsBound) {
  // Room for two icons: Red and Shadowed fill it, and konsole then pushes out Red, which was used
  // longest ago.
  FileIconManager manager(2);
  auto first = manager.iconNamed("org.example.Red");
  // Compares the pointers: the second call must return the stored object, not an equal picture.
  EXPECT_EQ(manager.iconNamed("org.example.Red"), first);
  manager.iconNamed("org.example.Shadowed");
  manager.iconNamed("kde4-konsole");
  EXPECT_EQ(manager.cachedCount(), 2u);
  // The least recently used went first: a new object now.
  EXPECT_NE(manager.iconNamed("org.example.Red"), first);
  // An identifier nobody has still gets an icon.
  EXPECT_TRUE(manager.iconNamed("org.example.Nobody"));
}

TEST_F(FixtureTree, ThreadsShareTheIconCache) {
  // One place fewer than there are identifiers, so the threads keep evicting each other's icons
  // while they look them up.
  FileIconManager manager(3);
  const std::vector<std::string> ids{"org.example.Red", "org.example.Shadowed", "kde4-konsole", "org.example.Flat"};
  // Counted atomically, since several threads may add to it at once.
  std::atomic<int> missing{0};
  testing_support::onThreads([&](int t) {
    for (int i = 0; i < 12; ++i) {
      // Each thread starts at a different identifier and goes through the four of them three
      // times, so different icons are asked for at the same moment.
      if (!manager.iconNamed(ids[(t + i) % ids.size()])) ++missing;
    }
  });
  EXPECT_EQ(missing.load(), 0);
  EXPECT_LE(manager.cachedCount(), 3u);
}

TEST_F(FixtureTree, IconsForFilesAndTheFirstIconFile) {
  FileIconManager manager;
  EXPECT_TRUE(manager.iconForURL(system_ / "org.example.Red.desktop"));
  // A file deep inside a Flatpak's folder gets an icon even though no entry names that file.
  auto insideFlatpak = manager.iconForURL(xdg_.root() / "flatpak/app/org.example.Flat/current/active/files/bin/flat");
  EXPECT_TRUE(insideFlatpak);
  // An existing program that no entry of the fixture names gets no icon.
  EXPECT_FALSE(manager.iconForURL("/usr/bin/env"));

  // The files are empty, so the search goes by name and never needs a readable picture.
  write(xdg_.root() / "icons/b/z.png", "");
  write(xdg_.root() / "icons/a/readme.txt", "");
  write(xdg_.root() / "icons/.hidden/a.png", "");
  write(xdg_.root() / "icons/c.svg", "");
  // Folder a holds no icon file and .hidden is skipped, so b/z.png comes before c.svg in sorted
  // order, although it lies one level deeper.
  EXPECT_EQ(manager.firstIconFile(xdg_.root() / "icons"), xdg_.root() / "icons/b/z.png");
  EXPECT_EQ(manager.firstIconFile(xdg_.root() / "missing"), std::nullopt);
}

// Reads exactly the file it is given: the system copy comes back even though the scan would prefer
// the user's. Files that do not parse, are hidden or are no application give null.
TEST_F(FixtureTree, ApplicationOfOneEntryFile) {
  auto shadowedSystemCopy = Apps::application(system_ / "org.example.Shadowed.desktop");
  ASSERT_TRUE(shadowedSystemCopy);
  EXPECT_EQ(shadowedSystemCopy->name, "System copy");
  EXPECT_EQ(shadowedSystemCopy->baseUrl, system_ / "org.example.Shadowed.desktop");
  // The identifier comes from the path below the applications folder: kde4/konsole.desktop becomes
  // kde4-konsole.
  EXPECT_EQ(Apps::bundleIdentifier(system_ / "kde4/konsole.desktop"), "kde4-konsole");
  EXPECT_EQ(Apps::bundleIdentifier(system_ / "org.example.Link.desktop"), std::nullopt);
  EXPECT_EQ(Apps::application(system_ / "broken.desktop"), nullptr);
  EXPECT_EQ(Apps::application(user_ / "org.example.Hidden.desktop"), nullptr);
}

TEST(AppRecord, SizesOfLocations) {
  testing_support::ScopedXdgFolders xdg;
  testing_support::qtApplication();
  App app("Name", "org.example.None");
  // The entry's location is worked out from the identifier alone; no such file exists.
  EXPECT_EQ(app.baseUrl, xdg.applications() / "org.example.None.desktop");
  EXPECT_EQ(app.totalSize(), 0u);
  write(xdg.root() / "data.bin", std::string(100, 'a'));
  write(xdg.root() / "cache/one", std::string(10, 'b'));
  write(xdg.root() / "cache/sub/two", std::string(20, 'c'));
  // A location may be a single file as well as a folder.
  app.container = xdg.root() / "data.bin";
  // The missing folder adds 0, so the caches come to 10 + 20 = 30 and the total to 100 + 30 = 130.
  app.caches = {xdg.root() / "cache", xdg.root() / "missing"};
  EXPECT_EQ(app.containerSize(), 100u);
  EXPECT_EQ(app.cachesSize(), 30u);
  EXPECT_EQ(app.totalSize(), 130u);
}

namespace {

// Keeps the reports in the order they arrive, which lets the tests match them by position with the
// monitor's list of identifiers.
class RecordingDelegate : public Hostara::AppRunnerMonitorDelegate {
 public:
  void didCheck(const std::string& identifier, bool running) override { reports.emplace_back(identifier, running); }
  std::vector<std::pair<std::string, bool>> reports;
};

}  // namespace

TEST(AppRunnerMonitor, SeesATestProgramStartAndStop) {
  testing_support::ScopedXdgFolders xdg;
  fs::path program = xdg.root() / "bin" / "ostravo-monitored";
  fs::create_directories(program.parent_path());
  // A copy under its own name, so that another sleep running on the machine is not taken for the
  // monitored program.
  fs::copy_file("/bin/sleep", program);
  write(xdg.applications() / "org.example.Monitored.desktop",
        "[Desktop Entry]\nType=Application\nName=M\nExec=" + program.string() + " 60\n");

  // The second identifier differs only in letter case and the third repeats the first. The
  // interval plays no part here, as the test calls refresh itself.
  auto monitor = std::make_shared<Hostara::AppRunnerMonitor>(
      std::vector<std::string>{"org.example.Monitored", "org.example.monitored", "org.example.Monitored"}, 1.0);
  auto delegate = std::make_shared<RecordingDelegate>();
  monitor->delegate = delegate;

  monitor->refresh();
  EXPECT_EQ(delegate->reports,
            (std::vector<std::pair<std::string, bool>>{
                {"org.example.Monitored", false}, {"org.example.monitored", false}, {"org.example.Monitored", false}}));

  auto process = std::make_unique<testing_support::Subprocess>(program.string(), std::vector<std::string>{"60"});
  bool seen = false;
  // A started process takes a moment to become the copied program, so up to 300 checks are made,
  // 10 ms apart, or about 3 s.
  for (int i = 0; i < 300 && !seen; ++i) {
    // Emptied before each check, so position 0 belongs to the check just made.
    delegate->reports.clear();
    monitor->refresh();
    seen = delegate->reports.at(0).second;
    if (!seen) ::usleep(10000);
  }
  ASSERT_TRUE(seen);
  // Letter case counts; an identifier listed twice is reported twice.
  EXPECT_FALSE(delegate->reports.at(1).second);
  EXPECT_TRUE(delegate->reports.at(2).second);

  process.reset();  // killed and reaped
  delegate->reports.clear();
  monitor->refresh();
  EXPECT_FALSE(delegate->reports.at(0).second);

  // With the delegate gone, checks run and report nothing.
  delegate.reset();
  monitor->refresh();
}

// Time is virtual here: advance moves the clock and runs what falls due, so the test does not wait
// for real seconds.
TEST(AppRunnerMonitor, StartsOneTimerAndRefusesUnusableIntervals) {
  testing_support::VirtualTimeEnvironment time;
  testing_support::ScopedXdgFolders xdg;
  auto delegate = std::make_shared<RecordingDelegate>();
  std::weak_ptr<Hostara::AppRunnerMonitor> weak;
  {
    auto monitor = std::make_shared<Hostara::AppRunnerMonitor>(std::vector<std::string>{"org.example.X"}, 2.0);
    monitor->delegate = delegate;
    monitor->stop();  // without a start: nothing
    ASSERT_TRUE(monitor->start());
    auto timer = monitor->timer;
    // A second start succeeds but keeps the running timer; two timers would double the reports
    // counted below.
    ASSERT_TRUE(monitor->start());
    EXPECT_EQ(monitor->timer, timer);
    // When the block ends, the test holds no strong reference, so whatever keeps the monitor alive
    // after that is its timer.
    weak = monitor;
  }
  // The timer holds a started monitor; the first check comes one interval later.
  ASSERT_FALSE(weak.expired());
  // With an interval of 2 s, nothing has happened at 1.9; the first check falls before 2.1 and the
  // second before 4.1.
  time.advance(1.9);
  EXPECT_TRUE(delegate->reports.empty());
  time.advance(0.2);
  EXPECT_EQ(delegate->reports.size(), 1u);
  time.advance(2.0);
  EXPECT_EQ(delegate->reports.size(), 2u);
  // The locked pointer lives until the end of this statement, so the monitor outlasts its own stop
  // and goes right after it.
  weak.lock()->stop();
  EXPECT_TRUE(weak.expired());
  // Five more intervals would fit into this time; the count must stay at 2.
  time.advance(10);
  EXPECT_EQ(delegate->reports.size(), 2u);

  // The capture begins after the monitor that did start, so the message can come only from the
  // refused ones.
  testing_support::LogCapture log;
  // 0.01 is positive but still too short, so there is a lower limit above zero. NaN compares false
  // with every number, so a check such as interval < limit would let it through.
  for (double bad : {0.0, 0.01, -1.0, std::numeric_limits<double>::infinity(), std::nan("")}) {
    auto monitor = std::make_shared<Hostara::AppRunnerMonitor>(std::vector<std::string>{"x"}, bad);
    EXPECT_FALSE(monitor->start()) << bad;
    EXPECT_FALSE(monitor->timer);
  }
  EXPECT_TRUE(log.contains("not started"));
}
