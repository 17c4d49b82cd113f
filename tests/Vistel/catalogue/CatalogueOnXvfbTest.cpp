// The other-applications window, the tour, the tile and hover views and a
// scroll view that ignores the wheel, with a real pointer: the fixture on a
// virtual X server (Xvfb, no window manager), its catalogue served by a
// loopback server, driven with xdotool and checked by screenshots and by
// what the fixture reports. Three entries give three tiles in order with
// their solid-colour icons; a click hands the entry's page to the opener; a
// 404 shows the information view; German locale texts; tour paging by
// button and dot; tile and hover highlights; wheel turns move nothing. The
// pictures stay in the build folder (catalogue-*.png).

#include <gmock/gmock.h>
#include <signal.h>

#include <QBuffer>
#include <QColor>
#include <QImage>
#include <chrono>
#include <functional>
#include <map>
#include <sstream>
#include <thread>

#include "tests/Vistel/FixtureLines.h"
#include "tests/Vistel/SolidPng.h"
#include "tests/support/LoopbackHttpServer.h"
#include "tests/support/Subprocess.h"
#include "tests/support/TempFolder.h"
#include "tests/support/VirtualDisplay.h"

namespace {

using testing_support::HttpReply;
using testing_support::LoopbackHttpServer;
using testing_support::RecordedRequest;
using testing_support::Subprocess;

using control_testing::describe;
using control_testing::Rgb;
// The default of 8 suits the icons and tour pages. The tile's two greys lie only 16 apart (231 and
// 247), so those checks pass 3.
bool near(QColor c, Rgb e, int tolerance = 8) { return control_testing::colourNear(c, e, tolerance); }

// Builds one JSON object of the catalogue by joining strings. Name and icon go in unescaped, so
// neither may hold a quote or a backslash; the name also ends the store address, which the click
// test expects back.
std::string entry(const std::string& name, const std::string& icon) {
  return R"({"bundleIdentifier":"com.example.)" + name + R"(","name":")" + name + R"(","german":")" + name +
         R"( auf Deutsch","english":")" + name + R"( in English","iconUrl":")" + icon +
         R"(","storeUrl":"https://ostravo.example/apps/)" + name + R"("})";
}

// SetUp() prepares only the display and the server. Each test calls start() itself, so that it can
// first set catalogueStatus_ and choose the program's arguments.
class CatalogueOnXvfb : public testing::Test {
 protected:
  void SetUp() override {
    ::signal(SIGPIPE, SIG_IGN);
    // GTEST_SKIP returns from SetUp() and the test's body is not run, so nothing below may be
    // relied on after a skip.
    if (!testing_support::onPath("xdotool")) GTEST_SKIP() << "xdotool is not installed (package xdotool)";
    display_ = std::make_unique<testing_support::VirtualDisplay>("1280x800");
    if (display_->display().empty()) GTEST_SKIP() << display_->whyNot() << "; the windows cannot be shown";
    // The handler looks at server_ and catalogueStatus_ when a request arrives, not when it is
    // created. server_ is assigned by then, because the program that sends the requests is
    // launched later, in start().
    server_ = std::make_unique<LoopbackHttpServer>([this](const RecordedRequest& r) {
      if (r.target == "/files/apps.json" && catalogueStatus_ == 200) {
        return HttpReply{200,
                         {{"Content-Type", "application/json"}},
                         R"({"apps":[)" + entry("Alpha", server_->url("/red.png")) + "," +
                             entry("Beta", server_->url("/green.png")) + "," +
                             entry("Gamma", server_->url("/blue.png")) + "]}"};
      }
      // These three colours must stay equal to the icons array in the first test, in the same
      // order.
      if (r.target == "/red.png") return HttpReply{200, {}, control_testing::solidPng(QColor(220, 0, 0), 64)};
      if (r.target == "/green.png") return HttpReply{200, {}, control_testing::solidPng(QColor(0, 180, 0), 64)};
      if (r.target == "/blue.png") return HttpReply{200, {}, control_testing::solidPng(QColor(0, 0, 220), 64)};
      // The catalogue ends here too when catalogueStatus_ is not 200. The number itself is not
      // sent: 500 would also give a 404.
      return HttpReply{404, {{"Content-Type", "text/html"}}, "<html><body>Not Found</body></html>"};
    });
  }

  void start(const std::vector<std::string>& extra = {}) {
    std::vector<std::string> args = {"http://127.0.0.1:" + std::to_string(server_->port())};
    args.insert(args.end(), extra.begin(), extra.end());
    fs_ = std::make_unique<testing_support::TempFolder>();
    // The configuration folder lies in a new temporary folder, so settings of the user or of an
    // earlier test do not reach the program.
    std::vector<std::string> env = {
        "DISPLAY=" + display_->display(), "QT_QPA_PLATFORM=xcb",
        "DBUS_SESSION_BUS_ADDRESS=disabled:", "XDG_CONFIG_HOME=" + (fs_->path() / "config").string()};
    fixture_ = std::make_unique<Subprocess>(CATALOGUE_GALLERY, args, env);
    ASSERT_GT(fixture_->pid(), 0);
    // Tests use places such as at_["tile"] straight after start(), so these must have been read by
    // the time "ready" comes.
    ASSERT_TRUE(readUntil([](const std::string& line) { return line == "ready"; }, std::chrono::seconds(30)))
        << "the fixture did not come up";
  }

  // Runs after a skip as well; fixture_ is then still null, and quitFixture() gets a null pointer.
  void TearDown() override { control_testing::quitFixture(fixture_.get()); }

  // Each line can be read only once, so all reading goes through here: an event that arrives while
  // a test waits for something else is kept in events_ for saw() to find.
  bool readUntil(const std::function<bool(const std::string&)>& test,
                 std::chrono::milliseconds limit = std::chrono::seconds(10)) {
    return control_testing::readFixtureUntil(
        *fixture_, at_,
        [this](const std::string& line) {
          if (line.rfind("open ", 0) == 0 || line.rfind("tile ", 0) == 0) events_.push_back(line);
        },
        test, limit);
  }

  // Whether the fixture reported the line (already, or within 10 s).
  bool saw(const std::string& line) {
    // The list comes first, because a line that an earlier wait has read will not come again.
    // Nothing is removed from it, so asking twice for the same line succeeds at once the second
    // time.
    if (std::count(events_.begin(), events_.end(), line)) return true;
    return readUntil([&](const std::string& l) { return l == line; });
  }

  // The fixture's state lines, without the "state " prefix.
  std::vector<std::string> state() {
    fixture_->writeLine("state");
    std::vector<std::string> lines;
    // Other lines may come between the answers and are passed over. The end mark is tested before
    // the line is stored, so it does not get into the list; "state tour page 0 dot 0" is stored as
    // "tour page 0 dot 0".
    readUntil([&](const std::string& line) {
      if (line.rfind("state ", 0) != 0) return false;
      if (line == "state end") return true;
      lines.push_back(line.substr(6));
      return false;
    });
    return lines;
  }
  // The state line that starts with the prefix (its rest), or "".
  std::string stateOf(const std::string& prefix) {
    // Asks the program afresh on each call. The prefix should end with its space: "tour " leaves
    // "page 0 dot 0".
    for (const std::string& line : state()) {
      if (line.rfind(prefix, 0) == 0) return line.substr(prefix.size());
    }
    return "";
  }
  // Asks until the state line is the expected one (at most 10 s); the last answer.
  std::string waitForState(const std::string& prefix, const std::string& expected) {
    std::string answer;
    // 50 rounds with a pause of 200 ms make the 10 s. The last answer is returned even when it is
    // wrong, so that the caller's comparison prints it.
    for (int i = 0; i < 50; ++i) {
      answer = stateOf(prefix);
      if (answer == expected) break;
      std::this_thread::sleep_for(std::chrono::milliseconds(200));
    }
    return answer;
  }

  // Waits for the tool to end, which keeps pointer steps in order. The DISPLAY entry directs them
  // to the virtual screen.
  void xdotool(std::vector<std::string> args) {
    Subprocess tool("xdotool", args, {"DISPLAY=" + display_->display()});
    tool.wait();
  }
  // A move with --sync waits for the pointer to move, so a move to where it
  // already is would wait in vain.
  void moveTo(QPoint p) {
    if (p == pointer_) return;
    xdotool({"mousemove", "--sync", std::to_string(p.x()), std::to_string(p.y())});
    // Moves must go through moveTo(), or this remembered place goes stale and a needed move is
    // left out.
    pointer_ = p;
  }
  void clickAt(QPoint p) {
    moveTo(p);
    xdotool({"click", "1"});
  }

  // The program answers with the same path once the picture is saved; loading the file before that
  // could find it absent or half written.
  QImage shot(const std::string& name) {
    std::string file = std::string(ARTIFACT_DIR) + "/catalogue-" + name + ".png";
    fixture_->writeLine("shot " + file);
    readUntil([&](const std::string& line) { return line == "shot " + file; });
    return QImage(QString::fromStdString(file));
  }
  // Each try writes to the same file name, so the folder keeps only the last picture.
  QImage waitForPicture(const std::string& name, const std::function<bool(const QImage&)>& check) {
    return control_testing::waitForPicture([&] { return shot(name); }, check);
  }
  // Fills at_ with the places of the cells, their icons and the information view. Call it once
  // waitForState() has seen the wanted view, since the places are those of that moment.
  void placeCells() {
    fixture_->writeLine("cells");
    readUntil([](const std::string& line) { return line == "cells end"; });
  }

  int catalogueStatus_ = 200;
  // Members are destroyed from the last to the first, so the program goes before its folder, the
  // server and the display it uses.
  std::unique_ptr<testing_support::VirtualDisplay> display_;
  std::unique_ptr<LoopbackHttpServer> server_;
  std::unique_ptr<testing_support::TempFolder> fs_;
  std::unique_ptr<Subprocess> fixture_;
  std::map<std::string, QRect> at_;
  std::vector<std::string> events_;
  // No point on the screen, so the first moveTo() is carried out wherever it leads.
  QPoint pointer_{-1, -1};
};

TEST_F(CatalogueOnXvfb, ThreeEntriesShowAsTilesWithTheirIconsAndAClickOpensTheEntrysPage) {
  start();
  // Icons are fetched by requests of their own after the catalogue, so the wait is for the whole
  // line, not just for three entries.
  ASSERT_EQ(waitForState("apps ", "3 icons 3 info 0 grid 1"), "3 icons 3 info 0 grid 1");
  const auto lines = state();
  EXPECT_THAT(lines, testing::IsSupersetOf({"cell 0 Alpha | Alpha in English", "cell 1 Beta | Beta in English",
                                            "cell 2 Gamma | Gamma in English", "window More Applications"}));
  placeCells();
  const Rgb icons[] = {{220, 0, 0}, {0, 180, 0}, {0, 0, 220}};
  QImage picture =
      waitForPicture("tiles", [&](const QImage& p) { return near(p.pixelColor(at_["icon-2"].center()), icons[2]); });
  for (int i = 0; i < 3; ++i) {
    const QRect icon = at_["icon-" + std::to_string(i)];
    EXPECT_TRUE(near(picture.pixelColor(icon.center()), icons[i]))
        << "icon " << i << ": " << describe(picture.pixelColor(icon.center()));
  }
  // Tiles in order: left to right, then the next row.
  EXPECT_LT(at_["cell-0"].left(), at_["cell-1"].left());
  // Two tiles fit in a row, so the third begins the next one.
  EXPECT_GT(at_["cell-2"].top(), at_["cell-0"].top());

  clickAt(at_["cell-1"].center() + QPoint(0, 60));
  EXPECT_TRUE(saw("open https://ostravo.example/apps/Beta"));
  // saw() shows that the line came; the count shows that the click had opened no other page by
  // then.
  EXPECT_EQ(std::count_if(events_.begin(), events_.end(), [](const auto& e) { return e.rfind("open ", 0) == 0; }), 1);
}

TEST_F(CatalogueOnXvfb, AMissingCatalogueShowsTheInformationViewInTheUsersLanguage) {
  // Must come before start(), as the program asks for the catalogue on its own.
  catalogueStatus_ = 404;
  start({"de_DE"});
  ASSERT_EQ(waitForState("apps ", "0 icons 0 info 1 grid 0"), "0 icons 0 info 1 grid 0");
  EXPECT_EQ(stateOf("info-text "),
            "Die Liste weiterer Programme kann gerade nicht angezeigt werden. Bitte versuchen Sie es später noch "
            "einmal.");
  placeCells();
  // Indexing the map with an unknown name would quietly add an empty rectangle, hence the check
  // first.
  ASSERT_TRUE(at_.count("info"));
  QImage picture = shot("information");
  // The message is dark text in the middle of the window.
  int dark = 0;
  const QRect middle = at_["info"].adjusted(100, 200, -100, -200);
  for (int y = middle.top(); y <= middle.bottom(); ++y) {
    // Each comparison adds 0 or 1. The bounds are inclusive because QRect's right() and bottom()
    // are the last pixels inside.
    for (int x = middle.left(); x <= middle.right(); ++x) dark += picture.pixelColor(x, y).lightness() < 160;
  }
  EXPECT_GT(dark, 50) << "no message drawn";
}

TEST_F(CatalogueOnXvfb, InAGermanLocaleTheTextsAreGerman) {
  start({"de_DE"});
  ASSERT_EQ(waitForState("apps ", "3 icons 3 info 0 grid 1"), "3 icons 3 info 0 grid 1");
  EXPECT_THAT(state(), testing::IsSupersetOf({"cell 0 Alpha | Alpha auf Deutsch", "cell 2 Gamma | Gamma auf Deutsch",
                                              "window Weitere Programme"}));
  shot("german");
}

TEST_F(CatalogueOnXvfb, TheTourPagesByButtonAndDotAndWrapsAround) {
  start();
  const QRect host = at_["tour-host"];
  // Returns the colour from the last picture taken, so if the page never appears the caller's
  // check fails and does not hang.
  auto pageColour = [&](const std::string& name, Rgb expected) {
    QImage p = waitForPicture(name, [&](const QImage& img) { return near(img.pixelColor(host.center()), expected); });
    return p.pixelColor(host.center());
  };
  const Rgb red{220, 0, 0}, green{0, 180, 0}, blue{0, 0, 220};
  EXPECT_EQ(stateOf("tour "), "page 0 dot 0");
  EXPECT_TRUE(near(pageColour("tour-first", red), red));
  clickAt(at_["tour-next"].center());
  EXPECT_EQ(waitForState("tour ", "page 1 dot 1"), "page 1 dot 1");
  EXPECT_TRUE(near(pageColour("tour-second", green), green));
  clickAt(at_["tour-previous"].center());
  // The first click goes from page 1 to 0, the second from 0 round to 2.
  clickAt(at_["tour-previous"].center());
  EXPECT_EQ(waitForState("tour ", "page 2 dot 2"), "page 2 dot 2") << "back from the first page wraps to the last";
  EXPECT_TRUE(near(pageColour("tour-third", blue), blue));
  // The dots: three of 10 points, 12 apart, centred in the dots view.
  const QRect dots = at_["tour-dots"];
  const int d = dots.height() - 2;
  // With a view 12 high and, say, 100 wide, d is 10 and the row is 3 * 10 + 2 * 12 = 54 wide, so
  // x0 = 50 - 27 - 1 = 22. The dots' centres then lie at 27, 49 and 71.
  const int x0 = dots.width() / 2 - (3 * d + 2 * 12) / 2 - 1;
  QImage lit = shot("tour-dots");
  const QPoint third(dots.left() + x0 + 2 * (d + 12) + d / 2, dots.top() + dots.height() / 2);
  EXPECT_TRUE(near(lit.pixelColor(third), {0, 122, 255}, 30)) << describe(lit.pixelColor(third));
  clickAt(QPoint(dots.left() + x0 + d / 2, dots.center().y()));
  EXPECT_EQ(waitForState("tour ", "page 0 dot 0"), "page 0 dot 0");
  clickAt(at_["tour-next"].center());
  clickAt(at_["tour-next"].center());
  clickAt(at_["tour-next"].center());
  EXPECT_EQ(waitForState("tour ", "page 0 dot 0"), "page 0 dot 0") << "next from the last page wraps to the first";
}

TEST_F(CatalogueOnXvfb, TileAndHoverViewsLightUpUnderThePointerAndTheWheelMovesNothing) {
  start();
  const QRect tile = at_["tile"];
  moveTo(tile.center());
  EXPECT_TRUE(saw("tile enter"));
  QImage over = waitForPicture("tile-hover", [&](const QImage& p) {
    return near(p.pixelColor(tile.center()), {231, 231, 232}, 3);
  });
  EXPECT_TRUE(near(over.pixelColor(tile.center()), {231, 231, 232}, 3)) << describe(over.pixelColor(tile.center()));
  // No move is needed: the pointer still rests on the tile.
  xdotool({"click", "1"});
  EXPECT_TRUE(saw("tile click"));
  const QRect hover = at_["hover"];
  moveTo(hover.center());
  EXPECT_TRUE(saw("tile exit"));
  QImage highlighted = waitForPicture("hover-view", [&](const QImage& p) {
    return near(p.pixelColor(hover.center()), {250, 200, 0});
  });
  EXPECT_TRUE(near(highlighted.pixelColor(hover.center()), {250, 200, 0}))
      << describe(highlighted.pixelColor(hover.center()));
  // Checked in the same picture as the highlight, so both views are seen at one moment.
  EXPECT_TRUE(near(highlighted.pixelColor(tile.center()), {247, 247, 248}, 3)) << "the tile is at rest again";
  EXPECT_EQ(waitForState("tile ", "hover 0 hoverview 1"), "hover 0 hoverview 1");

  const QRect scroll = at_["disabled-scroll"];
  moveTo(scroll.center());
  // Button 5 is a wheel turn downwards under X11.
  for (int i = 0; i < 5; ++i) xdotool({"click", "5"});
  const std::string after = stateOf("scroll ");
  // The line reads "offset of range". Comparing the space as well tells 0 from a longer number,
  // and an empty answer fails too.
  EXPECT_EQ(after.substr(0, 2), "0 ") << after;
  EXPECT_NE(after, "0 of 0") << "the content is taller than the view, so a wheel could scroll it";
}

}  // namespace
