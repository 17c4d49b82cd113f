// The layout string of the widget row: what each entry makes, how it is
// written back, what the row does with the user's mistakes, the edits of the
// layout editor, and the task count the row asks for.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>

#include "Ostravo_Pro/MenuBar/GraphWidgets.h"
#include "Ostravo_Pro/MenuBar/MenuBarController.h"
#include "Ostravo_Pro/MenuBar/TextWidgets.h"
#include "tests/Ostravo_Pro/AppFixture.h"
#include "tests/support/LogCapture.h"

using namespace Ostravo;

namespace {

// Reaches the saved layout past the Settings cache, so the tests see what was really written and
// can put in any text.
class MenuBarLayout : public testing_support::AppFixture {
 protected:
  static std::optional<std::string> stored() {
    return platform::UserDefaults::standard()->stringValue(Settings::menuBarString.key);
  }
  // The text is written behind the back of Settings. Without the cache reset, a row made next
  // could still read the layout cached earlier.
  static void store(const std::string& layout) {
    platform::UserDefaults::standard()->set(Settings::menuBarString.key, layout);
    Settings::resetCache();
  }
};

// Entries are separated by ";" and start with their kind, followed by its keys. Kinds 0, 2 and 3
// take one key, kind 1 takes two, and 4, 5 and 6 take none. Keys are not checked against published
// identifiers. "0," has one key, which is empty, and so stands as written, unlike "0", which has
// none.
TEST_F(MenuBarLayout, WrittenLayoutsReadBackAsTheyStandAndLogNothing) {
  for (const char* layout :
       {"1,N_S_UL,N_S_DL", "6;5;1,N_S_UL,N_S_DL;4;2,N_S_DL", "0,N_TD_UL", "0,CONNECTIONS", "1,N_G_UL,N_G_DL;3,N_S_UL",
        "2,N_S_UL;2,N_S_UL", "1,CONNECTIONS,CONNECTIONS", "0,a key nobody publishes", "0,", "3,N_S_DL;4;5;6",
        // The README's example.
        "1,N_S_UL,N_S_DL;4;1,N_TD_UL,N_TD_DL;2,N_S_DL;6"}) {
    SCOPED_TRACE(layout);
    testing_support::LogCapture log;
    MenuBarController row(layout);
    EXPECT_EQ(row.serialize(), layout);
    EXPECT_THAT(log.lines(), testing::Not(testing::Contains(testing::StartsWith("MenuBar:"))));
  }
}

TEST_F(MenuBarLayout, MistakesFallBackToDefaultsOrAreLeftOutWithALogLine) {
  struct Case {
    std::string layout;
    std::string row;
    const char* logged;
  };
  // Unknown kinds are left out, and a row with nothing left becomes the default "1,N_S_UL,N_S_DL".
  // The kind must match exactly, so "00" and " 0" are unknown. Where a kind takes keys, one key
  // too many drops the first: "1,A,B,C" gives "1,B,C". Any other wrong count gives the kind's
  // default keys, as "0,A,B,C" gives "0,N_S_DL". Kinds without keys just lose the extra ones.
  const Case cases[] = {
      {"", "1,N_S_UL,N_S_DL", "has no widget"},
      {"garbage", "1,N_S_UL,N_S_DL", "is no widget kind"},
      {";;;", "1,N_S_UL,N_S_DL", "has no widget"},
      {"\n0,N_S_UL", "1,N_S_UL,N_S_DL", "is no widget kind"},
      {"00,N_S_UL", "1,N_S_UL,N_S_DL", "is no widget kind"},
      {" 0,N_S_UL;5", "5", "is no widget kind"},
      {"7;4;;x,1", "4", "is no widget kind"},
      {"\xff\xfe;6", "6", "is no widget kind"},
      {"0,N_S_UL;", "0,N_S_UL", "is no widget kind"},
      {"0", "0,N_S_DL", "has 0 keys where its kind takes 1"},
      {"0,A,B", "0,B", "has 2 keys"},
      {"0,A,B,C", "0,N_S_DL", "has 3 keys"},
      {"1", "1,N_S_UL,N_S_DL", "has 0 keys where its kind takes 2"},
      {"1,X", "1,N_S_UL,N_S_DL", "has 1 keys"},
      {"1,A,B,C", "1,B,C", "has 3 keys"},
      {"1,A,B,C,D", "1,N_S_UL,N_S_DL", "has 4 keys"},
      {"2", "2,N_S_DL", "has 0 keys"},
      {"3,A,B", "3,B", "has 2 keys"},
      {"2,A,B,C", "2,N_S_DL", "has 3 keys"},
      {"4,extra", "4", "has 1 keys where its kind takes 0"},
      {"6,DE,x", "6", "has 2 keys"},
  };
  for (const auto& c : cases) {
    // PrintToString escapes the line break and the bytes that are not valid text, so a failure
    // stays readable.
    SCOPED_TRACE(testing::PrintToString(c.layout));
    testing_support::LogCapture log;
    MenuBarController row(c.layout);
    EXPECT_EQ(row.serialize(), c.row);
    EXPECT_TRUE(log.contains(c.logged)) << testing::PrintToString(log.lines());
  }
}

TEST_F(MenuBarLayout, ParsingNeverRewritesTheStoredLayout) {
  for (const char* layout : {"7;4;;x,1", "garbage", "0,A,B,C"}) {
    store(layout);
    // Made without an argument, the row reads the stored layout. "garbage" falls back to the
    // default row, so front() below has a widget in each case.
    MenuBarController row;
    row.widgets().front()->update();
    EXPECT_EQ(stored(), layout);
  }
}

TEST_F(MenuBarLayout, EntriesMakeTheirKindWithTheChosenKeys) {
  MenuBarController row("0,N_TD_UL;1,A,B;2,N_G_DL;3,N_S_UL;4;5;6");
  // ASSERT guards the fixed indexes 0 to 6 used below.
  ASSERT_EQ(row.widgets().size(), 7u);
  std::vector<std::string> kinds;
  for (auto* widget : row.widgets()) kinds.push_back(widget->viewIdentifier());
  EXPECT_THAT(kinds, testing::ElementsAre("0", "1", "2", "3", "4", "5", "6"));
  // A cast to a reference throws std::bad_cast when the entry made another class, so the class is
  // checked along with the key.
  EXPECT_EQ(dynamic_cast<SingleLineView&>(*row.widgets()[0]).id(), "N_TD_UL");
  EXPECT_EQ(dynamic_cast<DoubleLineView&>(*row.widgets()[1]).upperIdentifier(), "A");
  EXPECT_EQ(dynamic_cast<DoubleLineView&>(*row.widgets()[1]).lowerIdentifier(), "B");
  EXPECT_EQ(dynamic_cast<HistoryView&>(*row.widgets()[2]).id(), "N_G_DL");
  EXPECT_EQ(dynamic_cast<VerticalView&>(*row.widgets()[3]).id(), "N_S_UL");
  // Both lists hold the same objects, in the same order.
  for (std::size_t i = 0; i < row.widgets().size(); ++i) {
    // The cast to the base class comes first, since the widget's address need not equal that of
    // its View part.
    EXPECT_EQ(static_cast<platform::View*>(row.widgets()[i]), row.views()[i]);
    EXPECT_EQ(row.widgets()[i]->delegate(), &row);
    EXPECT_EQ(row.views()[i]->frame().height(), 22);
  }
}

TEST_F(MenuBarLayout, WidthsFollowTheKindTheConnectionsKeyAndTheBoldSettingAtFirstUse) {
  struct Case {
    const char* layout;
    double width;
  };
  // A row is as wide as its widgets together: "6;5;4" gives 20 + 8 + 16 = 44. Kind 1 narrows to 50
  // only when both of its keys are CONNECTIONS; with one other key it stays at 74.
  for (auto [layout, width] :
       {Case{"1,N_S_UL,N_S_DL", 74}, Case{"6;5;4", 44}, Case{"0,CONNECTIONS", 50}, Case{"1,CONNECTIONS,N_S_UL", 74},
        Case{"1,CONNECTIONS,CONNECTIONS", 50}, Case{"2,N_S_DL;3,N_S_DL", 96}, Case{"0,N_S_UL", 74}}) {
    SCOPED_TRACE(layout);
    EXPECT_EQ(MenuBarController(layout).width(), width);
  }
  // The bold setting counts the first time a width is asked, and then no more.
  Settings::boldFont.set(true);
  EXPECT_EQ(MenuBarController("0,N_S_UL").width(), 74);
  // The measured width is shared by all rows, so new rows still get 74 after bold is switched on.
  // Only this reset makes the next row measure again: 76 for each text widget, so 76 + 76 = 152.
  // Switching bold off without a reset then leaves 76.
  resetDefaultTextWidgetWidth();
  EXPECT_EQ(MenuBarController("0,N_S_UL;1,CONNECTIONS,N_S_UL").width(), 152);
  Settings::boldFont.set(false);
  EXPECT_EQ(MenuBarController("0,N_S_UL").width(), 76);
}

TEST_F(MenuBarLayout, RowsLongerThanAnyBarAreCut) {
  std::string layout = "5";
  // One entry before the loop and 99 from it make 100, well over the limit of 64.
  for (int i = 1; i < 100; ++i) layout += ";5";
  testing_support::LogCapture log;
  MenuBarController row(layout);
  EXPECT_EQ(row.widgets().size(), MenuBarController::maxWidgets);
  EXPECT_TRUE(log.contains("more than 64 widgets"));
}

TEST_F(MenuBarLayout, AFloodOfMistakesGivesABoundedNumberOfLogLines) {
  struct Case {
    const char* label;
    std::string layout;
    std::string row;
    const char* summary;
  };
  std::string wrongKeys;
  // Kind 5 takes no key, so each of the 40 entries is one mistake. With the final "4" the layout
  // has 41 entries, which stays below the widget limit.
  for (int i = 0; i < 40; ++i) wrongKeys += "5,x;";
  // The first 10 mistakes get a line each and the rest are summed up. A million separators make
  // 1,000,000 empty entries before the "6", so 999,990 are left for the summary; of the 40 wrong
  // key counts, 30 are.
  const Case cases[] = {
      {"a million separators", std::string(1'000'000, ';') + "6", "6", "999990 more layout entries are no widget kind"},
      {"entries with keys their kind does not take", wrongKeys + "4", std::string(), "30 more layout entries have"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    testing_support::LogCapture log;
    MenuBarController row(c.layout);
    // An empty expected row means that the case checks the log only.
    if (!c.row.empty()) {
      EXPECT_EQ(row.serialize(), c.row);
    }
    const auto lines = log.lines();
    // Only lines with the row's own prefix count: 10 single mistakes and one summary make 11.
    EXPECT_EQ(
        std::count_if(lines.begin(), lines.end(), [](const auto& l) { return l.starts_with("Ostravo/menubar:"); }),
        MenuBarController::loggedMistakes + 1)
        << testing::PrintToString(lines);
    EXPECT_TRUE(log.contains(c.summary)) << testing::PrintToString(log.lines());
  }
}

TEST_F(MenuBarLayout, EditsRewriteTheLayoutAtOnce) {
  MenuBarController row("1,N_S_UL,N_S_DL");
  row.insertWidget("6", 0);
  EXPECT_EQ(stored(), "6;1,N_S_UL,N_S_DL");
  // The new widget needs the row as its delegate, or later changes of its key would not be saved.
  EXPECT_EQ(row.widgets().front()->delegate(), &row);

  // Both rows write to the same setting, and each edit stores the whole layout of the row it was
  // made on. From here on the stored text is that of pair.
  MenuBarController pair("4;5");
  pair.swapWidgets(0, 1);
  EXPECT_EQ(stored(), "5;4");
  store("something else");
  // Swapping a widget with itself changes nothing in the row but still saves, so the marker text
  // is overwritten.
  pair.swapWidgets(1, 1);
  EXPECT_EQ(stored(), "5;4");

  store("untouched");
  // The row holds two widgets, at 0 and 1, and an insertion may go up to index 2, the end. These
  // four calls use an index past that range or an unknown kind. Each must leave both the row and
  // the stored text alone.
  pair.removeWidget(2);
  pair.insertWidget("9", 0);
  pair.insertWidget("4", 3);
  pair.swapWidgets(0, 2);
  EXPECT_EQ(stored(), "untouched");
  EXPECT_EQ(pair.serialize(), "5;4");

  pair.removeWidget(0);
  EXPECT_EQ(stored(), "4");
  // Removing the last widget stores the default layout; the row stays empty.
  pair.removeWidget(0);
  EXPECT_EQ(stored(), "1,N_S_UL,N_S_DL");
  EXPECT_EQ(pair.serialize(), "");
  EXPECT_EQ(pair.width(), 0);
}

TEST_F(MenuBarLayout, PaletteDropsMakeEachKindsDefaultWidget) {
  MenuBarController row("5");
  // An index equal to the size appends, so the row keeps the order of this list behind the first
  // "5".
  for (const char* kind : {"0", "1", "2", "3", "4", "6"}) row.insertWidget(kind, row.widgets().size());
  // A dropped kind 0 starts with N_S_UL, while a bare "0" in a layout text falls back to N_S_DL.
  // The two defaults differ, so one cannot stand in for the other.
  EXPECT_EQ(row.serialize(), "5;0,N_S_UL;1,N_S_UL,N_S_DL;2,N_S_DL;3,N_S_DL;4;6");
  // One width for each widget in row order, 288 in all.
  EXPECT_EQ(row.width(), 8 + 74 + 74 + 64 + 32 + 16 + 20);
  // An unknown or empty kind gives null instead of a default widget, so callers have to check the
  // result.
  EXPECT_EQ(MenuBarController::makeDefaultWidget("7"), nullptr);
  EXPECT_EQ(MenuBarController::makeWidget("", {}), nullptr);
}

TEST_F(MenuBarLayout, TheRowAsksForTheTaskCountWhileAWidgetShowsIt) {
  auto processor = std::make_shared<testing_support::FakeProcessorController>();
  struct Case {
    const char* layout;
    bool asks;
  } cases[] = {
      {"1,N_S_UL,N_S_DL", false}, {"0,TASKS", true}, {"5;1,N_S_UL,TASKS", true},
      {"2,TASKS;4", true},        {"3,TASKS", true}, {"0,THREADS;1,CPU_T,N_G_DL;6", false},
  };
  // The row is made anew in each round and releases its request when the round ends. The count
  // therefore starts at 0 for the next layout, and only the key TASKS raises it.
  for (const Case& c : cases) {
    MenuBarController row(c.layout);
    EXPECT_FALSE(row.holdsTaskRequest()) << c.layout;  // nothing to ask before a processor is given
    row.setProcessor(processor);
    EXPECT_EQ(row.holdsTaskRequest(), c.asks) << c.layout;
    EXPECT_EQ(processor->taskRequests.held(), c.asks ? 1u : 0u) << c.layout;
  }
  EXPECT_EQ(processor->taskRequests.held(), 0u);  // each row released its request with itself

  // Every change of the row is followed, one request for the whole row.
  MenuBarController row("1,N_S_UL,N_S_DL;0,N_S_DL");
  row.setProcessor(processor);
  // The reference stays good while the widget is in the row. Removing the widget before it moves
  // it to index 0 but does not destroy it.
  auto& single = dynamic_cast<SingleLineView&>(*row.widgets()[1]);
  single.setId("TASKS");
  EXPECT_EQ(processor->taskRequests.held(), 1u);
  // Now two widgets show TASKS. When the single line gives it up next, the double line still needs
  // the count, so the one request must stay.
  dynamic_cast<DoubleLineView&>(*row.widgets()[0]).setLowerIdentifier("TASKS");
  single.setId("N_S_UL");
  EXPECT_EQ(processor->taskRequests.held(), 1u);
  // This removes the double line, the last widget showing TASKS, and the request goes with it.
  row.removeWidget(0);
  EXPECT_EQ(processor->taskRequests.held(), 0u);
  // The new widget starts with its default key N_S_DL and asks for nothing until its key is set to
  // TASKS.
  row.insertWidget("2", 0);
  dynamic_cast<HistoryView&>(*row.widgets()[0]).setId("TASKS");
  EXPECT_EQ(processor->taskRequests.held(), 1u);

  // A preview copy shows a widget of the row: it asks for nothing itself.
  auto copy = MenuBarController::makeEntryWidget("0,TASKS");
  EXPECT_EQ(processor->taskRequests.held(), 1u);

  // Without the processor (gone, or taken back) the row holds nothing.
  row.setProcessor({});
  EXPECT_FALSE(row.holdsTaskRequest());
  EXPECT_EQ(processor->taskRequests.held(), 0u);
  row.setProcessor(processor);
  // The test gives up its pointer without telling the row. The row must not keep the processor
  // alive, and has to notice by itself that its request no longer counts.
  processor.reset();
  EXPECT_FALSE(row.holdsTaskRequest());
}

TEST_F(MenuBarLayout, TheRowAsksForTheConnectionCountWhileAWidgetShowsIt) {
  Sondex::SamplingRequests requests{{}, {}};
  // The row gets a function that hands out a request, not the source itself. It captures requests
  // by reference, so requests is declared before the rows and outlives them.
  auto counter = [&] { return requests.make(); };
  struct Case {
    const char* layout;
    bool asks;
  } cases[] = {
      {"1,N_S_UL,N_S_DL", false},       {"0,CONNECTIONS", true}, {"1,CONNECTIONS,CONNECTIONS", true},
      {"5;1,N_S_UL,CONNECTIONS", true}, {"0,TASKS;6", false},
  };
  for (const Case& c : cases) {
    MenuBarController row(c.layout);
    EXPECT_FALSE(row.holdsConnectionRequest()) << c.layout;
    row.setConnectionCounter(counter);
    EXPECT_EQ(row.holdsConnectionRequest(), c.asks) << c.layout;
    EXPECT_EQ(requests.held(), c.asks ? 1u : 0u) << c.layout;
  }
  EXPECT_EQ(requests.held(), 0u);
  // Changes of the row are followed; one request for the whole row.
  MenuBarController row("0,N_S_UL;0,N_S_DL");
  row.setConnectionCounter(counter);
  // Two widgets come to show CONNECTIONS, yet one request is held. Removing the first leaves it in
  // place, and only removing the second releases it.
  dynamic_cast<SingleLineView&>(*row.widgets()[0]).setId("CONNECTIONS");
  dynamic_cast<SingleLineView&>(*row.widgets()[1]).setId("CONNECTIONS");
  EXPECT_EQ(requests.held(), 1u);
  row.removeWidget(0);
  EXPECT_EQ(requests.held(), 1u);
  row.removeWidget(0);
  EXPECT_EQ(requests.held(), 0u);
  // A counter whose source is gone hands out an empty request: nothing held.
  MenuBarController orphan("0,CONNECTIONS");
  orphan.setConnectionCounter([] { return Sondex::SamplingRequest{}; });
  EXPECT_FALSE(orphan.holdsConnectionRequest());
}

TEST_F(MenuBarLayout, ChangingAKeySavesThroughTheDelegateOnly) {
  MenuBarController row("0,N_S_UL;1,N_S_UL,N_S_DL;2,N_S_DL;3,N_S_DL");
  // The widget tells its delegate, the row, which then stores the layout of all its widgets and
  // not just the changed entry.
  dynamic_cast<SingleLineView&>(*row.widgets()[0]).setId("N_TD_DL");
  EXPECT_EQ(stored(), "0,N_TD_DL;1,N_S_UL,N_S_DL;2,N_S_DL;3,N_S_DL");
  dynamic_cast<DoubleLineView&>(*row.widgets()[1]).setLowerIdentifier("N_G_DL");
  dynamic_cast<HistoryView&>(*row.widgets()[2]).setId("N_S_UL");
  dynamic_cast<VerticalView&>(*row.widgets()[3]).setId("N_S_UL");
  EXPECT_EQ(stored(), "0,N_TD_DL;1,N_S_UL,N_G_DL;2,N_S_UL;3,N_S_UL");

  // A preview copy has no delegate: it changes, the setting does not.
  auto copy = MenuBarController::makeWidget("0", {"N_S_UL"});
  dynamic_cast<SingleLineView&>(*copy).setId("N_TT_DL");
  EXPECT_EQ(copy->serialize(), "0,N_TT_DL");
  EXPECT_EQ(stored(), "0,N_TD_DL;1,N_S_UL,N_G_DL;2,N_S_UL;3,N_S_UL");
}

}  // namespace
