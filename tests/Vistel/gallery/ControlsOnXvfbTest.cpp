// The layer-drawn controls with a real pointer: the gallery fixture on a
// virtual X server (Xvfb, no window manager), driven with xdotool and
// checked by screenshots and by what the gallery reports. Hover colours
// appear and go, a press shrinks the colour button until the release, the
// pointer turns into a hand over the link button and the check box, and a
// click on the About page's link reaches the URL opener (a fake xdg-open
// on the PATH). The hover colours are checked in the dark appearance too. The pictures stay in the build folder
// (gallery-*.png).

#include <gmock/gmock.h>
#include <signal.h>
#include <sys/stat.h>

#include <QColor>
#include <QImage>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <thread>

#include "tests/Vistel/FixtureLines.h"
#include "tests/support/Eventually.h"
#include "tests/support/Subprocess.h"
#include "tests/support/TempFolder.h"
#include "tests/support/VirtualDisplay.h"

namespace {

namespace fs = std::filesystem;
using testing_support::Subprocess;

using control_testing::describe;
using control_testing::Rgb;
bool near(QColor c, Rgb e, int tolerance = 6) { return control_testing::colourNear(c, e, tolerance); }

const Rgb kWindow{236, 236, 236};
const Rgb kHoverGrey{242, 242, 242};
const Rgb kAccent{0, 122, 255};
const Rgb kSelection{210, 231, 255};
const Rgb kAccentOverWindow{184, 211, 240};  // accent at 22 % over the window's grey
// Dark appearance: the window, the hover button's grey, and white at 40 %
// over the window (the toggle's and hover label's hover colour, the
// quaternary label colour with its alpha replaced by 0.4).
const Rgb kDarkWindow{50, 50, 50};
const Rgb kDarkHoverGrey{41, 41, 41};
const Rgb kDarkToggleHover{132, 132, 132};

class ControlsOnXvfb : public testing::Test {
 protected:
  // The gallery's arguments.
  virtual std::vector<std::string> galleryArguments() const { return {}; }

  void SetUp() override {
    ::signal(SIGPIPE, SIG_IGN);
    if (!testing_support::onPath("xdotool")) GTEST_SKIP() << "xdotool is not installed (package xdotool)";
    server_ = std::make_unique<testing_support::VirtualDisplay>("1024x768");
    if (server_->display().empty()) GTEST_SKIP() << server_->whyNot() << "; the gallery cannot be shown";
    // A fake URL opener that writes down what it was asked to open.
    fs::create_directories(folder_.path() / "bin");
    opened_ = folder_.path() / "opened.txt";
    fs::path opener = folder_.path() / "bin" / "xdg-open";
    std::ofstream(opener) << "#!/bin/sh\nprintf '%s\\n' \"$1\" >> '" << opened_.string() << "'\n";
    fs::permissions(opener, fs::perms::owner_all);
    fs::create_directories(folder_.path() / "runtime");
    fs::permissions(folder_.path() / "runtime", fs::perms::owner_all, fs::perm_options::replace);
    const char* path = std::getenv("PATH");
    std::vector<std::string> env = {
        "DISPLAY=" + server_->display(),
        "QT_QPA_PLATFORM=xcb",
        "DBUS_SESSION_BUS_ADDRESS=disabled:",
        "XDG_CONFIG_HOME=" + (folder_.path() / "config").string(),
        "XDG_RUNTIME_DIR=" + (folder_.path() / "runtime").string(),
        "PATH=" + (folder_.path() / "bin").string() + ":" + (path ? path : "/usr/bin:/bin")};
    gallery_ = std::make_unique<Subprocess>(CONTROLS_GALLERY, galleryArguments(), env);
    ASSERT_GT(gallery_->pid(), 0);
    ASSERT_TRUE(readUntil([&](const std::string& line) { return line == "ready"; }, std::chrono::seconds(30)))
        << "the gallery did not come up";
    for (const char* name : {"colour", "hover", "toggle", "toolbar", "link", "checkbox", "hover-label"}) {
      ASSERT_TRUE(at_.count(name)) << "no place for " << name;
    }
  }

  void TearDown() override { control_testing::quitFixture(gallery_.get()); }

  // Reads the gallery's lines until one satisfies the test; notes places and clicks on the way.
  bool readUntil(const std::function<bool(const std::string&)>& test,
                 std::chrono::milliseconds limit = std::chrono::seconds(10)) {
    return control_testing::readFixtureUntil(
        *gallery_, at_,
        [this](const std::string& line) {
          if (line.rfind("click ", 0) == 0) clicks_.push_back(line.substr(6));
        },
        test, limit);
  }

  // Whether the gallery reported the click (already, or within 10 s).
  bool sawClick(const std::string& what) {
    if (std::count(clicks_.begin(), clicks_.end(), what)) return true;
    return readUntil([&](const std::string& line) { return line == "click " + what; });
  }

  // The gallery's answer to a command: the first line that starts with the prefix.
  std::string ask(const std::string& command, const std::string& prefix) {
    gallery_->writeLine(command);
    std::string answer;
    readUntil([&](const std::string& line) {
      if (line.rfind(prefix, 0) != 0) return false;
      answer = line.substr(prefix.size());
      return true;
    });
    return answer;
  }

  void xdotool(std::vector<std::string> args) {
    Subprocess tool("xdotool", args, {"DISPLAY=" + server_->display()});
    tool.wait();
  }
  void moveTo(QPoint p) { xdotool({"mousemove", "--sync", std::to_string(p.x()), std::to_string(p.y())}); }
  void moveAway() { moveTo(QPoint(900, 700)); }

  QImage shot(const std::string& name) {
    std::string file = std::string(ARTIFACT_DIR) + "/gallery-" + name + ".png";
    ask("shot " + file, "shot ");
    return QImage(QString::fromStdString(file));
  }
  // Takes pictures until the check holds (at most 20 s); the last one.
  QImage waitForPicture(const std::string& name, const std::function<bool(const QImage&)>& check) {
    return control_testing::waitForPicture([&] { return shot(name); }, check);
  }
  // Asks until the answer is the expected one (at most 10 s); the last answer.
  std::string waitForAnswer(const std::string& command, const std::string& prefix, const std::string& expected) {
    std::string answer;
    testing_support::eventually([&] { return (answer = ask(command, prefix)) == expected; }, std::chrono::seconds(10),
                                [] { std::this_thread::sleep_for(std::chrono::milliseconds(200)); });
    return answer;
  }
  struct HoverCase {
    const char* control;
    Rgb hovered;
  };
  // Each control shows its hover colour while the pointer is over it and the
  // window's colour again once it has left (pictures named prefix + hover- / left-).
  void checkHoverColours(const std::vector<HoverCase>& cases, Rgb window, const std::string& prefix) {
    for (const HoverCase& c : cases) {
      const QRect r = at_[c.control];
      const QPoint probe = c.control == std::string("toolbar") ? QPoint(r.left() + 2, r.center().y()) : insideLeft(r);
      moveTo(r.center());
      QImage over = waitForPicture(prefix + "hover-" + c.control,
                                   [&](const QImage& p) { return near(p.pixelColor(probe), c.hovered); });
      EXPECT_TRUE(near(over.pixelColor(probe), c.hovered))
          << c.control << " while hovered: " << describe(over.pixelColor(probe));
      moveAway();
      QImage left = waitForPicture(prefix + "left-" + c.control,
                                   [&](const QImage& p) { return near(p.pixelColor(probe), window); });
      EXPECT_TRUE(near(left.pixelColor(probe), window))
          << c.control << " after the pointer left: " << describe(left.pixelColor(probe));
    }
  }
  // A pixel 4 points inside a control's left edge, half way down.
  static QPoint insideLeft(const QRect& r) { return QPoint(r.left() + 4, r.center().y()); }

  testing_support::TempFolder folder_;
  std::unique_ptr<testing_support::VirtualDisplay> server_;
  std::unique_ptr<Subprocess> gallery_;
  std::map<std::string, QRect> at_;
  std::vector<std::string> clicks_;
  fs::path opened_;
};

TEST_F(ControlsOnXvfb, HoverColoursAppearWhileThePointerIsOverAControlAndGoWhenItLeaves) {
  checkHoverColours(
      {{"hover", kHoverGrey}, {"toggle", kHoverGrey}, {"hover-label", kHoverGrey}, {"toolbar", kAccentOverWindow}},
      kWindow, "");
}

class ControlsOnXvfbDark : public ControlsOnXvfb {
 protected:
  std::vector<std::string> galleryArguments() const override { return {"dark"}; }
};

TEST_F(ControlsOnXvfbDark, HoverColoursShowOnTheDarkWindow) {
  checkHoverColours({{"hover", kDarkHoverGrey}, {"toggle", kDarkToggleHover}, {"hover-label", kDarkToggleHover}},
                    kDarkWindow, "dark-");
}

TEST_F(ControlsOnXvfb, APressShrinksTheColourButtonUntilTheReleaseWhichClicksIt) {
  const QRect r = at_["colour"];
  const QPoint edge(r.left() + 1, r.center().y());  // on the 2-point outline
  moveTo(r.center());
  QImage resting = shot("colour-resting");
  EXPECT_TRUE(near(resting.pixelColor(edge), kAccent)) << describe(resting.pixelColor(edge));
  xdotool({"mousedown", "1"});
  // 95 % about the centre: the outline now runs 3 points further in (the
  // shrink is animated, so the picture is awaited at its end).
  QImage pressed = waitForPicture("colour-pressed", [&](const QImage& p) {
    return near(p.pixelColor(edge), kWindow) && near(p.pixelColor(edge + QPoint(3, 0)), kAccent, 30);
  });
  EXPECT_TRUE(near(pressed.pixelColor(edge), kWindow))
      << "the outline moved inwards: " << describe(pressed.pixelColor(edge));
  EXPECT_TRUE(near(pressed.pixelColor(edge + QPoint(3, 0)), kAccent, 30))
      << describe(pressed.pixelColor(edge + QPoint(3, 0)));
  EXPECT_EQ(waitForAnswer("state", "state colour-scale ", "0.950000"), "0.950000");
  EXPECT_TRUE(clicks_.empty()) << "no click before the release";
  xdotool({"mouseup", "1"});
  QImage released =
      waitForPicture("colour-released", [&](const QImage& p) { return near(p.pixelColor(edge), kAccent); });
  EXPECT_TRUE(near(released.pixelColor(edge), kAccent)) << describe(released.pixelColor(edge));
  EXPECT_TRUE(sawClick("colour"));

  // Pressed inside and released outside: it grows back without a click.
  clicks_.clear();
  xdotool({"mousedown", "1"});
  waitForPicture("colour-pressed-again", [&](const QImage& p) { return near(p.pixelColor(edge), kWindow); });
  moveAway();
  xdotool({"mouseup", "1"});
  QImage back =
      waitForPicture("colour-released-outside", [&](const QImage& p) { return near(p.pixelColor(edge), kAccent); });
  EXPECT_TRUE(near(back.pixelColor(edge), kAccent)) << describe(back.pixelColor(edge));
  EXPECT_EQ(waitForAnswer("state", "state colour-scale ", "1.000000"), "1.000000");
  EXPECT_THAT(clicks_, testing::Not(testing::Contains("colour")));
}

TEST_F(ControlsOnXvfb, ThePointerIsAHandOverTheLinkButtonAndTheCheckBox) {
  moveTo(at_["link"].center());
  EXPECT_EQ(waitForAnswer("cursor", "cursor ", "pointing-hand"), "pointing-hand");
  moveTo(QPoint(at_["link"].right() + 10, at_["link"].center().y()));  // between link and check box
  EXPECT_EQ(waitForAnswer("cursor", "cursor ", "arrow"), "arrow");
  moveTo(at_["checkbox"].center());
  EXPECT_EQ(waitForAnswer("cursor", "cursor ", "pointing-hand"), "pointing-hand");
  moveTo(at_["colour"].center());
  EXPECT_EQ(waitForAnswer("cursor", "cursor ", "arrow"), "arrow");
}

TEST_F(ControlsOnXvfb, ClicksCycleTheCheckBoxAndReachTheToggleButtonsDelegate) {
  moveTo(at_["checkbox"].center());
  xdotool({"click", "1"});
  EXPECT_TRUE(sawClick("checkbox 0")) << "mixed -> off";
  xdotool({"click", "1"});
  EXPECT_TRUE(sawClick("checkbox 1")) << "off -> on";

  const QRect toggle = at_["toggle"];
  moveTo(toggle.center());
  xdotool({"click", "1"});
  EXPECT_TRUE(sawClick("toggle-delegate"));
  EXPECT_THAT(clicks_, testing::Contains("toggle"));  // the action ran first
  QImage on =
      waitForPicture("toggle-on", [&](const QImage& p) { return near(p.pixelColor(insideLeft(toggle)), kSelection); });
  EXPECT_TRUE(near(on.pixelColor(insideLeft(toggle)), kSelection)) << describe(on.pixelColor(insideLeft(toggle)));
}

TEST_F(ControlsOnXvfb, AClickOnTheAboutPagesLinkReachesTheUrlOpener) {
  at_.erase("about-link");
  gallery_->writeLine("about");
  ASSERT_TRUE(readUntil([](const std::string& line) { return line.rfind("at about-link", 0) == 0; }))
      << "the About page did not show its link";
  const QRect link = at_["about-link"];
  moveTo(link.center());
  EXPECT_EQ(waitForAnswer("cursor", "cursor ", "pointing-hand"), "pointing-hand");
  shot("about");
  xdotool({"click", "1"});
  std::string opened;
  testing_support::eventually([&] {
    std::ifstream file(opened_);
    return std::getline(file, opened) && !opened.empty();
  });
  EXPECT_EQ(opened, "https://ostravo.example/");
}

}  // namespace

namespace {

// The pixels of an area that differ between two pictures.
int differing(const QImage& a, const QImage& b, const QRect& area) {
  int n = 0;
  for (int y = area.top(); y <= area.bottom(); ++y)
    for (int x = area.left(); x <= area.right(); ++x)
      if (a.pixel(x, y) != b.pixel(x, y)) ++n;
  return n;
}

TEST_F(ControlsOnXvfb, TheSpinnerAndStripesMoveOnScreenAndTheSpinnerStandsStillOnceStopped) {
  ASSERT_TRUE(at_.count("spinner") && at_.count("gauge-view") && at_.count("progress") && at_.count("stripes"));
  const QRect spinner = at_["spinner"], stripes = at_["stripes"];
  QImage first = shot("spinner-a");
  QImage second = waitForPicture("spinner-b", [&](const QImage& p) {
    return differing(first, p, spinner) > 20 && differing(first, p, stripes) > 20;
  });
  EXPECT_GT(differing(first, second, spinner), 20) << "the arc did not move";
  EXPECT_GT(differing(first, second, stripes), 20) << "the stripes did not move";
  int lit = 0;
  for (int y = spinner.top(); y <= spinner.bottom(); ++y)
    for (int x = spinner.left(); x <= spinner.right(); ++x) lit += near(first.pixelColor(x, y), kAccent, 30);
  EXPECT_GT(lit, 20) << "no accent arc in the spinner's place";
  // The value views beside it hold still.
  EXPECT_EQ(differing(first, second, at_["gauge-view"]), 0);
  EXPECT_TRUE(near(first.pixelColor(at_["progress"].left() + 20, at_["progress"].center().y()), kAccent, 8))
      << describe(first.pixelColor(at_["progress"].left() + 20, at_["progress"].center().y()));

  ask("stop-spinner", "state spinner-active");
  auto hidden = [&](const QImage& p) {
    for (int y = spinner.top(); y <= spinner.bottom(); ++y)
      for (int x = spinner.left(); x <= spinner.right(); ++x)
        if (!near(p.pixelColor(x, y), kWindow)) return false;
    return true;
  };
  QImage stopped = waitForPicture("spinner-stopped", hidden);
  QImage still = shot("spinner-still");
  EXPECT_EQ(differing(stopped, still, spinner), 0);
  for (int y = spinner.top(); y <= spinner.bottom(); ++y)
    for (int x = spinner.left(); x <= spinner.right(); ++x)
      ASSERT_TRUE(near(still.pixelColor(x, y), kWindow)) << "hidden once stopped, at " << x << ", " << y;
}

}  // namespace

namespace {

// The six colours of the confetti.
const Rgb kConfetti[] = {{0, 198, 218}, {253, 237, 0}, {187, 0, 92}, {223, 162, 0}, {192, 204, 41}, {152, 82, 148}};

// How many of the six colours show in the area on at least a few pixels, and on how many pixels in all.
std::pair<int, int> confettiIn(const QImage& picture, const QRect& area) {
  int colours = 0, pixels = 0;
  for (const Rgb& c : kConfetti) {
    int n = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
      for (int x = area.left(); x <= area.right(); ++x) n += near(picture.pixelColor(x, y), c, 4);
    colours += n >= 4;
    pixels += n;
  }
  return {colours, pixels};
}

TEST_F(ControlsOnXvfb, ConfettiRainsInItsColoursOverAButtonThatStillTakesClicks) {
  ASSERT_TRUE(at_.count("confetti") && at_.count("beneath"));
  const QRect area = at_["confetti"];
  QImage rain = waitForPicture("confetti", [&](const QImage& p) {
    const auto [colours, pixels] = confettiIn(p, area);
    return colours >= 4 && pixels > 100;
  });
  const auto [colours, pixels] = confettiIn(rain, area);
  EXPECT_GE(colours, 4) << "confetti colours on screen";
  EXPECT_GT(pixels, 100);
  // Nothing outside the overlay: the pieces are clipped to it.
  EXPECT_EQ(confettiIn(rain, QRect(area.left(), area.top() - 40, area.width(), 38)).second, 0);

  moveTo(at_["beneath"].center());
  xdotool({"click", "1"});
  EXPECT_TRUE(sawClick("beneath")) << "the click went through the confetti";

  // Stopped: no new pieces; those in flight fall out of the view.
  ask("stop-confetti", "state confetti-active");
  QImage after = waitForPicture("confetti-stopped", [&](const QImage& p) { return confettiIn(p, area).second == 0; });
  EXPECT_EQ(confettiIn(after, area).second, 0) << "pieces still on screen after the stop";
}

TEST_F(ControlsOnXvfb, TheGradientTextRunsFromVioletOnTheLeftToPinkOnTheRight) {
  ASSERT_TRUE(at_.count("gradient-text"));
  const QRect r = at_["gradient-text"];
  QImage text = shot("gradient-text");
  // Coloured ink (not the window's grey) that is bluer than red on the left
  // and redder than blue on the right.
  auto count = [&](int from, int to, bool blueSide) {
    int n = 0;
    for (int y = r.top(); y <= r.bottom(); ++y)
      for (int x = from; x <= to; ++x) {
        const QColor c = text.pixelColor(x, y);
        n += blueSide ? c.blue() - c.red() > 60 : c.red() - c.blue() > 40;
      }
    return n;
  };
  const int third = r.width() / 3;
  EXPECT_GT(count(r.left(), r.left() + third, true), 20);
  EXPECT_EQ(count(r.left(), r.left() + third, false), 0);
  EXPECT_GT(count(r.right() - third, r.right(), false), 20);
  EXPECT_EQ(count(r.right() - third, r.right(), true), 0);
}

}  // namespace
