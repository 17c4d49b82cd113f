// The other-applications catalogue fetched and shown offscreen against a
// loopback HTTP server; answers arrive on the web worker and are handed to
// the main loop, so these run under ThreadSanitizer too. The fetch takes a
// 2xx answer only and gives the empty list otherwise; the window shows three
// tiles in order, hands a clicked entry's page to the opener, shows the
// information view for a failed catalogue, never lets an older slow answer
// replace a newer one, drops an icon meant for a reused tile's earlier
// entry, and does nothing with answers that arrive after it is gone.

#include <chrono>
#include <future>
#include <map>
#include <mutex>
#include <thread>

#include "Vistel/Marketing/OtherApps.h"
#include "Vistel/Marketing/OtherAppsWindow.h"
#include "platform/core/Locale.h"
#include "platform/qt/Workspace.h"
#include "platform/ui/ImageRendering.h"
#include "tests/Vistel/ControlTestSupport.h"
#include "tests/Vistel/SolidPng.h"
#include "tests/support/Eventually.h"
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
    return testing_support::eventually(
        [&] {
          time_.loop().runPending();
          return condition();
        },
        std::chrono::seconds(20));
  }
  // Runs the main loop's posted work until the answers to as many requests
  // as the test made since it began have come to the main loop.
  bool pumpUntilAnswered(std::size_t requests) {
    return pumpUntil([&] { return time_.loop().postedFromOtherThreads() >= requests; });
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
  // Three catalogues and three icons: the slow red one is the last answer.
  ASSERT_TRUE(server_.raw().waitForRequests(6));
  ASSERT_TRUE(pumpUntilAnswered(6));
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
  bool calledBack = false;
  {
    auto controller = Marketing::makeOtherAppsViewController();
    controller->view();
    controller->refresh([&] { calledBack = true; });
    ASSERT_TRUE(server_.raw().waitForRequests(1));
  }
  {
    server_.catalogue({app("a", "A", server_.url("/slow.png"))});
    auto controller = Marketing::makeOtherAppsViewController();
    controller->view();
    refreshAndWait(*controller);
    ASSERT_TRUE(server_.raw().waitForRequests(3));
  }
  // Both late answers (the first catalogue and the icon) land on the main
  // loop after their window went, and are dropped there: the refresh of the
  // gone window does not call back, and nothing touches its freed tile (the
  // address sanitizer build would stop here).
  ASSERT_TRUE(pumpUntilAnswered(3));
  time_.loop().runPending();
  EXPECT_FALSE(calledBack);
}

}  // namespace
