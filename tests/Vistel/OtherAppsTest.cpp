// The other-applications catalogue and its window, offscreen, against a
// loopback HTTP server: strict decoding with caps, the 2xx rule, leaving an
// entry out, German texts only for the language "de", icons with size and
// pixel limits, and the window's answers: three tiles in order, a click
// hands the page to the opener, a failed catalogue shows the information
// view, an older slow answer never replaces a newer one, a reused tile drops
// an icon meant for its earlier entry, and answers after the window is gone
// do nothing.

#include <QBuffer>
#include <QImage>
#include <QImageReader>
#include <atomic>
#include <chrono>
#include <future>
#include <mutex>
#include <thread>

#include "Vistel/Marketing/OtherApps.h"
#include "Vistel/Marketing/OtherAppsWindow.h"
#include "platform/core/Locale.h"
#include "platform/qt/Workspace.h"
#include "platform/ui/ImageRendering.h"
#include "tests/Vistel/ControlTestSupport.h"
#include "tests/Vistel/SolidPng.h"
#include "tests/support/LoopbackHttpServer.h"

namespace {

using namespace Vistel;
using namespace control_testing;
using testing_support::HttpReply;
using testing_support::LoopbackHttpServer;
using testing_support::RecordedRequest;

OtherApp app(const std::string& id, const std::string& name, const std::string& icon = "") {
  return {id, name, name + " auf Deutsch", name + " in English", icon, "https://ostravo.example/apps/" + name};
}

TEST(OtherAppsCatalogue, DecodingIsStrictAndCapped) {
  const std::string entry =
      R"({"bundleIdentifier":"a","name":"A","german":"g","english":"e","iconUrl":"https://x/i.png","storeUrl":"https://x/a"})";
  struct Case {
    const char* name;
    std::string json;
    std::optional<std::size_t> entries;
  };
  std::string many = R"({"apps":[)";
  for (std::size_t i = 0; i <= OtherApps::kMaximumEntries; ++i) many += (i ? "," : "") + entry;
  many += "]}";
  const std::string longName(OtherApps::kMaximumTextBytes + 1, 'n');
  const Case cases[] = {
      {"one entry", R"({"apps":[)" + entry + "]}", 1},
      {"empty list", R"({"apps":[]})", 0},
      {"extra keys", R"({"x":1,"apps":[{"more":true,)" + entry.substr(1) + "]}", 1},
      {"missing storeUrl",
       R"({"apps":[)" + entry + R"(,{"bundleIdentifier":"b","name":"B","german":"g","english":"e","iconUrl":""}]})",
       std::nullopt},
      {"number instead of text",
       R"({"apps":[{"bundleIdentifier":1,"name":"A","german":"g","english":"e","iconUrl":"","storeUrl":""}]})",
       std::nullopt},
      {"key case differs", R"({"Apps":[]})", std::nullopt},
      {"apps not an array", R"({"apps":{}})", std::nullopt},
      {"top level array", "[]", std::nullopt},
      {"HTML page", "<html><body>Not Found</body></html>", std::nullopt},
      {"truncated", R"({"apps":[)" + entry, std::nullopt},
      {"too many entries", many, std::nullopt},
      {"text too long",
       R"({"apps":[{"bundleIdentifier":"a","name":")" + longName +
           R"(","german":"g","english":"e","iconUrl":"","storeUrl":""}]})",
       std::nullopt},
      {"document too large", R"({"apps":[],"pad":")" + std::string(OtherApps::kMaximumDocumentBytes, ' ') + "\"}",
       std::nullopt},
  };
  for (const Case& c : cases) {
    auto decoded = OtherApps::decode(c.json);
    EXPECT_EQ(decoded.has_value(), c.entries.has_value()) << c.name;
    if (decoded && c.entries) {
      EXPECT_EQ(decoded->apps.size(), *c.entries) << c.name;
    }
  }
  OtherApps round{{app("x", "X"), app("", "Y\"quoted\"")}};
  const std::string text = round.encoded();
  EXPECT_EQ(text.find("\"bundleIdentifier\""), 10u) << "members in field order: " << text;
  EXPECT_LT(text.find("\"name\""), text.find("\"german\""));
  EXPECT_LT(text.find("\"iconUrl\""), text.find("\"storeUrl\""));
  EXPECT_EQ(OtherApps::decode(text), round);
}

TEST(OtherAppsCatalogue, LeavingOutKeepsOrderAndGermanIsChosenOnlyForDe) {
  const std::vector<OtherApp> list = {app("X", "A1"), app("b", "B"), app("X", "A2"), app("c", "C"), app("", "E")};
  auto names = [](const std::vector<OtherApp>& apps) {
    std::vector<std::string> out;
    for (const auto& a : apps) out.push_back(a.name);
    return out;
  };
  EXPECT_EQ(names(leavingOut(list, "X")), (std::vector<std::string>{"B", "C", "E"}));
  EXPECT_EQ(names(leavingOut(list, std::nullopt)), (std::vector<std::string>{"A1", "B", "A2", "C", "E"}));
  EXPECT_EQ(names(leavingOut(list, "x")).size(), 5u) << "exact comparison";
  const OtherApp a = app("a", "A");
  for (const char* code : {"de", "DE", "De"}) EXPECT_EQ(a.description(code), a.german) << code;
  for (const char* code : {"en", "fr", "", "dee", "ade", "nds", "d"}) EXPECT_EQ(a.description(code), a.english) << code;
}

TEST(OtherAppsCatalogue, OnlyHttpsOrALoopbackHostIsFetched) {
  EXPECT_TRUE(Marketing::isFetchableUrl("https://ostravo.example/files/apps.json"));
  EXPECT_TRUE(Marketing::isFetchableUrl("http://127.0.0.1:8080/files/apps.json"));
  EXPECT_FALSE(Marketing::isFetchableUrl("http://ostravo.example/files/apps.json"));
  EXPECT_FALSE(Marketing::isFetchableUrl("file:///etc/passwd"));
  EXPECT_FALSE(Marketing::setCatalogueHost("http://example.com"));
  EXPECT_EQ(Marketing::catalogueUrl(), "https://ostravo.example/files/apps.json");
  EXPECT_TRUE(Marketing::setCatalogueHost("http://127.0.0.1:9"));
  EXPECT_EQ(Marketing::catalogueUrl(), "http://127.0.0.1:9/files/apps.json");
  EXPECT_TRUE(Marketing::setCatalogueHost(""));
  EXPECT_EQ(Marketing::catalogueHost(), Marketing::defaultCatalogueHost);
}

TEST(OtherAppsCatalogue, IconsAreDecodedWithinTheirLimits) {
  QApplication& qt = testing_support::qtApplication();
  (void)qt;
  auto icon = decodeIcon(solidPng(Qt::red));
  ASSERT_TRUE(icon);
  EXPECT_EQ(icon->width(), 16);
  auto large = decodeIcon(solidPng(Qt::blue, 600));
  ASSERT_TRUE(large);
  EXPECT_EQ(large->width(), kMaximumIconSide);
  EXPECT_FALSE(decodeIcon("not an image"));
  EXPECT_FALSE(decodeIcon(""));
  // A PNG header that claims 30000 x 30000 pixels is refused before decoding.
  std::string bomb = solidPng(Qt::red, 1);
  const unsigned char side[4] = {0x00, 0x00, 0x75, 0x30};
  bomb.replace(16, 4, reinterpret_cast<const char*>(side), 4);
  bomb.replace(20, 4, reinterpret_cast<const char*>(side), 4);
  // The header chunk's checksum (type and data) made right again, so only the size is wrong.
  std::uint32_t crc = 0xffffffffu;
  for (std::size_t i = 12; i < 29; ++i) {
    crc ^= static_cast<unsigned char>(bomb[i]);
    for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xedb88320u & (0u - (crc & 1u)));
  }
  crc ^= 0xffffffffu;
  for (int k = 0; k < 4; ++k) bomb[std::size_t(29 + k)] = char((crc >> (24 - 8 * k)) & 0xff);
  QBuffer buffer;
  buffer.setData(QByteArray::fromStdString(bomb));
  QImageReader reader(&buffer);
  EXPECT_EQ(reader.size(), QSize(30000, 30000)) << "the header reads as a sound one";
  EXPECT_FALSE(decodeIcon(bomb));
}

// The catalogue server: answers per path from a table the test changes.
class CatalogueServer {
 public:
  CatalogueServer()
      : server_([this](const RecordedRequest& r) {
          std::lock_guard lock(mutex_);
          auto found = replies_.find(r.target);
          if (found == replies_.end()) return HttpReply{404, {}, "<html>Not Found</html>"};
          HttpReply reply = found->second;
          if (r.target == Marketing::cataloguePath && !queued_.empty()) {
            reply = queued_.front();
            queued_.erase(queued_.begin());
          }
          return reply;
        }) {
    Marketing::setCatalogueHost("http://127.0.0.1:" + std::to_string(server_.port()));
  }
  ~CatalogueServer() { Marketing::setCatalogueHost(""); }
  std::string url(const std::string& path) const { return server_.url(path); }
  void set(const std::string& path, HttpReply reply) {
    std::lock_guard lock(mutex_);
    replies_[path] = std::move(reply);
  }
  void catalogue(const std::vector<OtherApp>& apps, int status = 200, double delay = 0) {
    set(Marketing::cataloguePath, {status, {{"Content-Type", "application/json"}}, OtherApps{apps}.encoded(), delay});
  }
  // Answers for the next catalogue requests, in order, before the table's.
  void queue(HttpReply reply) {
    std::lock_guard lock(mutex_);
    queued_.push_back(std::move(reply));
  }
  LoopbackHttpServer& raw() { return server_; }

 private:
  std::mutex mutex_;
  std::map<std::string, HttpReply> replies_;
  std::vector<HttpReply> queued_;
  LoopbackHttpServer server_;
};

std::vector<OtherApp> fetch(const std::optional<std::string>& leaveOut = std::nullopt) {
  auto done = std::make_shared<std::promise<std::vector<OtherApp>>>();
  auto result = done->get_future();
  Marketing::fetchOtherApps(leaveOut, [done](std::vector<OtherApp> apps) { done->set_value(std::move(apps)); });
  EXPECT_EQ(result.wait_for(std::chrono::seconds(20)), std::future_status::ready);
  return result.get();
}

TEST(OtherAppsCatalogue, TheFetchTakesOnlyA2xxAnswerAndGivesTheEmptyListOtherwise) {
  CatalogueServer server;
  const std::vector<OtherApp> three = {app("a", "A"), app("b", "B"), app("c", "C")};
  server.catalogue(three);
  EXPECT_EQ(fetch(), three);
  EXPECT_EQ(fetch("b").size(), 2u);
  ASSERT_FALSE(server.raw().requests().empty());
  EXPECT_EQ(server.raw().requests().back().target, "/files/apps.json");
  server.catalogue(three, 500);
  EXPECT_TRUE(fetch().empty()) << "a valid catalogue with status 500 is not taken";
  server.set(Marketing::cataloguePath, {404, {}, "<html>Not Found</html>"});
  EXPECT_TRUE(fetch().empty());
  HttpReply huge{200, {}, std::string(1024, ' ')};
  huge.repeatBody = OtherApps::kMaximumDocumentBytes / 1024 + 2;
  server.set(Marketing::cataloguePath, huge);
  EXPECT_TRUE(fetch().empty());
  // The settable fallback is what every failure gives.
  OtherApps::emptyList() = {app("f", "Fallback")};
  EXPECT_EQ(fetch().size(), 1u);
  OtherApps::emptyList().clear();
}

class OtherAppsWindowTest : public testing::Test {
 protected:
  void SetUp() override {
    platform::Storyboard::clear();
    platform::Workspace::setLauncher([this](const std::string& program, const std::vector<std::string>& args) {
      opened_.push_back(program + " " + (args.empty() ? "" : args.back()));
      return true;
    });
  }
  void TearDown() override {
    platform::Workspace::setLauncher({});
    platform::Storyboard::clear();
  }
  // Runs the main loop's posted work until the condition holds (at most 20 s).
  bool pumpUntil(const std::function<bool()>& condition) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (std::chrono::steady_clock::now() < deadline) {
      time_.loop().runPending();
      if (condition()) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return false;
  }
  void refreshAndWait(OtherAppsViewController& controller) {
    bool done = false;
    controller.refresh([&] { done = true; });
    ASSERT_TRUE(pumpUntil([&] { return done; }));
  }
  std::vector<std::string> titles(OtherAppsViewController& controller) {
    std::vector<std::string> out;
    for (auto* cell : controller.visibleCells()) out.push_back(cell->appTitle()->stringValue());
    return out;
  }
  // The icon's colour in the middle, or none.
  std::optional<QColor> iconColour(OtherAppCell* cell) {
    const auto& image = cell->iconView()->image();
    if (!image) return std::nullopt;
    QImage picture = platform::renderImage(*image);
    return picture.pixelColor(picture.width() / 2, picture.height() / 2);
  }

  QApplication& app_ = testing_support::qtApplication();
  testing_support::ScopedAppearance appearance_{platform::AppearanceName::light};
  testing_support::VirtualTimeEnvironment time_;
  CatalogueServer server_;
  std::vector<std::string> opened_;
};

TEST_F(OtherAppsWindowTest, ThreeEntriesGiveThreeTilesAndAClickHandsThePageToTheOpener) {
  server_.set("/red.png", {200, {}, solidPng(Qt::red)});
  server_.set("/green.png", {200, {}, solidPng(Qt::green)});
  server_.catalogue(
      {app("a", "A", server_.url("/red.png")), app("b", "B", server_.url("/green.png")), app("c", "C", "")});
  auto controller = Marketing::makeOtherAppsViewController();
  ASSERT_TRUE(controller);
  controller->view();
  controller->viewWillAppear();
  refreshAndWait(*controller);
  EXPECT_EQ(titles(*controller), (std::vector<std::string>{"A", "B", "C"}));
  EXPECT_FALSE(controller->scrollView()->isHiddenView());
  EXPECT_TRUE(controller->infoView()->isHiddenView());
  auto cells = controller->visibleCells();
  ASSERT_EQ(cells.size(), 3u);
  EXPECT_EQ(cells[1]->appSubtitle()->stringValue(), "B in English");
  ASSERT_TRUE(pumpUntil([&] { return iconColour(cells[0]) && iconColour(cells[1]); }));
  EXPECT_EQ(iconColour(cells[0])->red(), 255);
  EXPECT_EQ(iconColour(cells[1])->green(), 255);
  EXPECT_FALSE(iconColour(cells[2])) << "an empty icon address shows no icon";
  EXPECT_EQ(server_.raw().requests().size(), 3u) << "no download for the empty icon address";
  // Frames follow the grid: two items side by side in a 600-point window.
  EXPECT_EQ(cells[0]->frame(), platform::Rect::make(24, 24, 256, 232));
  EXPECT_EQ(cells[1]->frame(), platform::Rect::make(288, 24, 256, 232));
  EXPECT_EQ(cells[2]->frame(), platform::Rect::make(24, 272, 256, 232));

  cells[1]->setSelected(true);
  platform::MouseEvent click;
  cells[1]->mouseDown(click);
  EXPECT_EQ(opened_, (std::vector<std::string>{"xdg-open https://ostravo.example/apps/B"}));
  for (auto* cell : cells) EXPECT_FALSE(cell->isSelected());
  // Indexes outside the list do nothing but deselect.
  controller->didSelectItem(3);
  controller->didSelectItem(-1);
  EXPECT_EQ(opened_.size(), 1u);
  // The maker's page of all its applications opens the same way.
  Marketing::openDeveloperPage();
  EXPECT_EQ(opened_.back(), "xdg-open https://ostravo.example/apps/");
}

TEST_F(OtherAppsWindowTest, AFailedCatalogueShowsTheInformationViewAndALaterOneTheGridAgain) {
  server_.set(Marketing::cataloguePath, {404, {}, "<html>Not Found</html>"});
  auto controller = Marketing::makeOtherAppsViewController();
  controller->view();
  refreshAndWait(*controller);
  EXPECT_TRUE(controller->scrollView()->isHiddenView());
  EXPECT_FALSE(controller->infoView()->isHiddenView());
  server_.catalogue({app("a", "A")});
  refreshAndWait(*controller);
  EXPECT_FALSE(controller->scrollView()->isHiddenView());
  EXPECT_TRUE(controller->infoView()->isHiddenView());
  server_.catalogue({});
  refreshAndWait(*controller);
  EXPECT_TRUE(controller->visibleCells().empty());
  EXPECT_FALSE(controller->infoView()->isHiddenView());
}

TEST_F(OtherAppsWindowTest, GermanTextsForTheLanguageDeOnly) {
  server_.catalogue({app("a", "A")});
  for (const char* locale : {"de_DE", "de_AT", "en_US", "fr_FR", "nds_DE"}) {
    SCOPED_TRACE(locale);
    platform::ScopedLocale scoped(locale);
    const bool german = std::string(locale).rfind("de_", 0) == 0;
    auto controller = Marketing::makeOtherAppsViewController();
    controller->view();
    refreshAndWait(*controller);
    ASSERT_EQ(controller->visibleCells().size(), 1u);
    EXPECT_EQ(controller->visibleCells()[0]->appSubtitle()->stringValue(), german ? "A auf Deutsch" : "A in English");
  }
}

TEST_F(OtherAppsWindowTest, AnOlderSlowAnswerNeverReplacesANewerOne) {
  server_.queue({200, {}, OtherApps{{app("o", "Old")}}.encoded(), 1.0});
  server_.catalogue({app("n", "New")});
  auto controller = Marketing::makeOtherAppsViewController();
  controller->view();
  int done = 0;
  controller->refresh([&] { ++done; });
  ASSERT_TRUE(server_.raw().waitForRequests(1));
  controller->refresh([&] { ++done; });
  ASSERT_TRUE(pumpUntil([&] { return done == 2; }));
  EXPECT_EQ(titles(*controller), (std::vector<std::string>{"New"}));
}

TEST_F(OtherAppsWindowTest, AReusedTileClearsItsIconAndDropsTheIconOfItsEarlierEntry) {
  HttpReply slowRed{200, {}, solidPng(Qt::red)};
  slowRed.delaySeconds = 1.0;
  server_.set("/slow-red.png", slowRed);
  server_.set("/blue.png", {200, {}, solidPng(Qt::blue)});
  server_.set("/green.png", {200, {}, solidPng(Qt::green)});
  server_.catalogue({app("a", "A", server_.url("/green.png"))});
  auto controller = Marketing::makeOtherAppsViewController();
  controller->view();
  refreshAndWait(*controller);
  OtherAppCell* cell = controller->visibleCells().at(0);
  ASSERT_TRUE(pumpUntil([&] { return iconColour(cell).has_value(); }));
  // The tile is reused for an entry whose icon is slow: the old icon goes at once.
  server_.catalogue({app("r", "R", server_.url("/slow-red.png"))});
  refreshAndWait(*controller);
  ASSERT_EQ(controller->visibleCells().at(0), cell) << "the tile is reused";
  EXPECT_FALSE(iconColour(cell)) << "the earlier icon is cleared";
  // And once more, before the slow icon came: only the newest entry's icon may show.
  server_.catalogue({app("b", "B", server_.url("/blue.png"))});
  refreshAndWait(*controller);
  ASSERT_TRUE(pumpUntil([&] { return iconColour(cell).has_value(); }));
  ASSERT_TRUE(server_.raw().waitForRequests(6));
  std::this_thread::sleep_for(std::chrono::milliseconds(1300));
  time_.loop().runPending();
  EXPECT_EQ(iconColour(cell)->blue(), 255) << "the slow red icon was meant for the earlier entry";
  EXPECT_EQ(iconColour(cell)->red(), 0);
}

TEST_F(OtherAppsWindowTest, AnswersAfterTheWindowIsGoneDoNothing) {
  HttpReply slow{200, {}, OtherApps{{app("a", "A", server_.url("/slow.png"))}}.encoded()};
  slow.delaySeconds = 0.5;
  server_.set(Marketing::cataloguePath, slow);
  HttpReply slowIcon{200, {}, solidPng(Qt::red)};
  slowIcon.delaySeconds = 0.5;
  server_.set("/slow.png", slowIcon);
  {
    auto controller = Marketing::makeOtherAppsViewController();
    controller->view();
    controller->refresh();
    ASSERT_TRUE(server_.raw().waitForRequests(1));
  }
  {
    server_.catalogue({app("a", "A", server_.url("/slow.png"))});
    auto controller = Marketing::makeOtherAppsViewController();
    controller->view();
    refreshAndWait(*controller);
    ASSERT_TRUE(server_.raw().waitForRequests(3));
  }
  // Both late answers land on the main loop after their window went.
  std::this_thread::sleep_for(std::chrono::milliseconds(800));
  time_.loop().runPending();
  SUCCEED();
}

}  // namespace
