// The sidebar model (identity, order, shared items) and the alerts answered
// through their real message boxes on the offscreen platform. A program of
// its own: the alerts run nested event loops, which must not meet call-backs
// other tests left queued.

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMessageBox>
#include <QPalette>
#include <QPushButton>
#include <QTimer>
#include <QWidget>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>

#include "Hostara/Alerts/Alert.h"
#include "Hostara/SideBar/SideBar.h"
#include "platform/ui/Appearance.h"
#include "tests/support/VirtualRunLoop.h"
#include "tests/support/ui/QtTestApp.h"

namespace {

using Hostara::Alert;
using Hostara::SideBarGroup;
using Hostara::SideBarItem;

TEST(SideBarTest, ItemsAreToldApartByIdentityAndKeepTheirOrder) {
  SideBarGroup group("Overview");
  group.addItem("Overview", nullptr);
  ASSERT_EQ(group.items.size(), 1u);
  EXPECT_FALSE(group.items[0]->representedObject.has_value());
  EXPECT_EQ(group.items[0]->icon, nullptr);

  auto twin = std::make_shared<SideBarItem>("Overview", nullptr);
  auto shared = std::make_shared<SideBarItem>("Connections", nullptr, std::string("page"));
  group.add(shared);
  group.add(twin);
  group.add(shared);  // twice: no duplicate check
  group.addItemWithObject("Traffic", nullptr, 7);
  ASSERT_EQ(group.items.size(), 5u);

  SideBarGroup other("Traffic");
  other.add(shared);
  group.remove(shared);  // every occurrence goes, the rest keeps its order
  ASSERT_EQ(group.items.size(), 3u);
  EXPECT_EQ(group.items[1], twin);
  EXPECT_EQ(std::any_cast<int>(group.items[2]->representedObject), 7);
  // The removed item is untouched and stays in the other group.
  EXPECT_EQ(shared->title, "Connections");
  EXPECT_EQ(std::any_cast<std::string>(shared->representedObject), "page");
  ASSERT_EQ(other.items.size(), 1u);

  group.remove(twin);  // an equal title is not the same item
  EXPECT_EQ(group.items.size(), 2u);
  EXPECT_EQ(group.items[0]->title, "Overview");
  group.remove(std::make_shared<SideBarItem>("Overview", nullptr));  // not in the group
  EXPECT_EQ(group.items.size(), 2u);
}

// What the next message box on screen is answered with: its n-th button
// (in the order added), after typing the text when there is one.
struct Answer {
  int button = 0;
  std::optional<QString> text;
};
Answer nextAnswer;

void answerNext() {
  QMessageBox* box = Alert::current();
  ASSERT_NE(box, nullptr);
  if (nextAnswer.text)
    qobject_cast<QLineEdit*>(box->property("alertTextField").value<QObject*>())->setText(*nextAnswer.text);
  auto* button = Alert::currentButton(nextAnswer.button);
  ASSERT_NE(button, nullptr);
  button->click();
}

void answerNextWith(int n, std::optional<QString> text = std::nullopt) {
  nextAnswer = {n, std::move(text)};
  QTimer::singleShot(0, &answerNext);
}

TEST(AlertTest, QuestionsAnswerTrueOnlyForTheSecondButton) {
  testing_support::qtApplication();
  struct Case {
    int button;
    bool expected;
  };
  for (Case c : {Case{0, false}, Case{1, true}}) {
    answerNextWith(c.button);
    EXPECT_EQ(Alert::confirm("Reset?", "All of it"), c.expected) << c.button;
  }
  // Escape answers with the first button, "NO".
  QTimer::singleShot(0, [] { Alert::current()->reject(); });
  EXPECT_FALSE(Alert::confirm("Reset?", ""));
  answerNextWith(0);
  Alert::showInformation("Layout", "Drag widgets");
}

TEST(AlertTest, TheQuestionsShowNoThenYesAndTheTextRequestAnswersBeforeReturning) {
  testing_support::qtApplication();
  QTimer::singleShot(0, [] {
    QMessageBox* box = Alert::current();
    EXPECT_EQ(Alert::currentButton(0)->text(), "No");
    EXPECT_EQ(Alert::currentButton(1)->text(), "Yes");
    EXPECT_EQ(static_cast<QAbstractButton*>(box->defaultButton()), Alert::currentButton(0));
    EXPECT_EQ(box->text(), "Reset?");
    EXPECT_EQ(box->informativeText(), "All of it");
    Alert::currentButton(0)->click();
  });
  Alert::confirm("Reset?", "All of it");

  struct Case {
    int button;
    std::optional<std::string> defaultText;
    std::optional<QString> typed;
    std::string text;
    bool ok;
  };
  for (const Case& c : {Case{0, std::nullopt, std::nullopt, "", true}, Case{0, "en0", std::nullopt, "en0", true},
                        Case{1, std::nullopt, QString("typed"), "typed", false}}) {
    std::optional<std::pair<std::string, bool>> answer;
    answerNextWith(c.button, c.typed);
    Alert::requestText("Name", "", c.defaultText, [&](const std::string& t, bool ok) { answer.emplace(t, ok); });
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->first, c.text);
    EXPECT_EQ(answer->second, c.ok);
  }
}

// The keys and the close button the way a person uses them: Escape and
// closing answer as the cancelling button, Return as the default one.
TEST(AlertTest, EscapeAndClosingCancelAndReturnTakesTheDefault) {
  testing_support::qtApplication();
  enum class Way { escape, close, enter };
  auto act = [](Way way) {
    QTimer::singleShot(0, [way] {
      QMessageBox* box = Alert::current();
      ASSERT_NE(box, nullptr);
      if (way == Way::close) {
        box->close();
        return;
      }
      QKeyEvent press(QEvent::KeyPress, way == Way::escape ? Qt::Key_Escape : Qt::Key_Return, Qt::NoModifier);
      QCoreApplication::sendEvent(box->focusWidget() ? box->focusWidget() : box, &press);
    });
  };
  struct Case {
    Way way;
    bool textOk;    // the text request: "OK" is its default, "CANCEL" its cancel
    bool question;  // the question: "NO" is its default and its cancel
  };
  for (const Case& c :
       {Case{Way::escape, false, false}, Case{Way::close, false, false}, Case{Way::enter, true, false}}) {
    SCOPED_TRACE(int(c.way));
    std::optional<std::pair<std::string, bool>> answer;
    act(c.way);
    Alert::requestText("Name", "", std::string("en0"), [&](const std::string& t, bool ok) { answer.emplace(t, ok); });
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->second, c.textOk);
    act(c.way);
    EXPECT_EQ(Alert::confirm("Reset?", ""), c.question);
  }
}

// Qt's palette here is light: in a dark appearance an alert is dark with
// light text, as the program's windows are, and light again in a light one.
TEST(AlertTest, AnAlertTakesTheApplicationsAppearance) {
  testing_support::qtApplication();
  for (const char* appearance : {platform::AppearanceName::dark, platform::AppearanceName::light}) {
    SCOPED_TRACE(appearance);
    platform::setApplicationAppearance(appearance);
    const bool dark = platform::isDarkAppearanceName(appearance);
    QTimer::singleShot(0, [dark] {
      QMessageBox* box = Alert::current();
      ASSERT_NE(box, nullptr);
      const QPalette palette = box->palette();
      EXPECT_EQ(palette.color(QPalette::Window).lightness() < 128, dark);
      EXPECT_GT(std::abs(palette.color(QPalette::WindowText).lightness() - palette.color(QPalette::Window).lightness()),
                100);
      EXPECT_GT(std::abs(palette.color(QPalette::ButtonText).lightness() - palette.color(QPalette::Button).lightness()),
                100);
      Alert::currentButton(0)->click();
    });
    Alert::confirm("Reset?", "");
  }
  platform::setApplicationAppearance("");
}

TEST(AlertTest, ASheetAnswersOnceAfterItEndsAndFalseWhenItsWindowGoes) {
  testing_support::qtApplication();
  testing_support::VirtualTimeEnvironment time;
  struct Case {
    const char* what;
    int button;  // -1: the window goes away unanswered
    bool expected;
  };
  for (Case c : {Case{"no", 0, false}, Case{"yes", 1, true}, Case{"window closed", -1, false}}) {
    auto window = std::make_unique<QWidget>();
    window->show();
    int calls = 0;
    bool answer = !c.expected;
    Alert::confirmSheet(window.get(), "Update available", "Version 2", [&](bool yes) {
      ++calls;
      answer = yes;
    });
    EXPECT_EQ(calls, 0) << c.what;  // never during the call
    QMessageBox* box = Alert::current();
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->windowModality(), Qt::WindowModal);
    if (c.button >= 0) {
      Alert::currentButton(c.button)->click();
      EXPECT_EQ(calls, 0) << c.what;  // delivered from the loop
    }
    window.reset();
    time.loop().runPending();
    EXPECT_EQ(calls, 1) << c.what;
    EXPECT_EQ(answer, c.expected) << c.what;
  }
  int calls = 0;
  Alert::confirmSheet(nullptr, "m", "i", [&](bool yes) { calls += yes ? 10 : 1; });
  time.loop().runPending();
  EXPECT_EQ(calls, 1);
}

}  // namespace
