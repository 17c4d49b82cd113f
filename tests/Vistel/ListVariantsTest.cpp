// The list and field variants offscreen: lists without background show what
// lies behind them (pixels over a red backdrop), also after they are placed
// into a scroll area later; wheel events leave a disabled scroll view and
// the scroll area around it where they were; the underline, password and
// search fields draw only what they should; a press on the non-interactive
// table drags a window that is movable by its background.

#include <QHeaderView>
#include <QMouseEvent>
#include <QScrollBar>
#include <QStandardItemModel>
#include <QVBoxLayout>
#include <QWheelEvent>

#include "Vistel/Lists/ListVariants.h"
#include "platform/ui/HostingView.h"
#include "platform/ui/Window.h"
#include "tests/Vistel/ControlTestSupport.h"

namespace {

using namespace Vistel;
using namespace control_testing;

constexpr Px kRed{220, 0, 0};

class ListVariantsTest : public testing::Test {
 protected:
  // A red backdrop holding the widget, 200 x 120.
  QWidget* backdrop(QWidget* child) {
    auto* back = new QWidget;
    back->setAutoFillBackground(true);
    QPalette palette = back->palette();
    palette.setColor(QPalette::Window, QColor(kRed.r, kRed.g, kRed.b));
    back->setPalette(palette);
    auto* layout = new QVBoxLayout(back);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(child);
    back->resize(200, 120);
    held_.emplace_back(back);
    return back;
  }
  Px middle(QWidget* w) {
    QImage image = w->grab().toImage();
    return px(image.pixelColor(image.width() / 3, image.height() / 2));
  }

  QApplication& app_ = testing_support::qtApplication();
  testing_support::ScopedAppearance appearance_{platform::AppearanceName::light};
  testing_support::VirtualTimeEnvironment time_;
  std::vector<std::unique_ptr<QWidget>> held_;
};

TEST_F(ListVariantsTest, ListsWithoutBackgroundShowWhatLiesBehindThem) {
  struct Case {
    const char* name;
    QAbstractItemView* view;
    bool clear;
  };
  const Case cases[] = {
      {"collection", new NoBackgroundCollectionView, true},
      {"outline", new NoBackgroundOutlineView, true},
      {"table", new NoBackgroundTableView, true},
      {"plain table", new QTableView, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    QWidget* back = backdrop(c.view);
    EXPECT_EQ(near(middle(back), kRed, 3), c.clear) << middle(back);
    EXPECT_EQ(drawsBackground(*c.view), !c.clear);
  }
  NoBackgroundCollectionView grid;
  QWidget decoration;
  grid.setBackgroundView(&decoration);
  EXPECT_EQ(grid.backgroundView(), nullptr);
}

TEST_F(ListVariantsTest, AListPlacedIntoAScrollAreaAfterItWasMadeClearsThatAreaToo) {
  auto check = [&](QWidget* list, bool clearedAfter) {
    auto* area = new QScrollArea;
    EXPECT_TRUE(drawsBackground(*area));
    area->setWidget(list);
    area->setWidgetResizable(true);
    EXPECT_EQ(!drawsBackground(*area), clearedAfter);
    QWidget* back = backdrop(area);
    EXPECT_EQ(near(middle(back), kRed, 3), clearedAfter) << middle(back);
  };
  check(new NoBackgroundTableView, true);
  check(new NoBackgroundOutlineView, true);
  check(new NoBackgroundCollectionView, true);
  check(new QTableView, false);
}

TEST_F(ListVariantsTest, ABackgroundlessScrollAreaKeepsItsContentClear) {
  auto* area = new NoBackgroundScrollView;
  auto* content = new QWidget;
  content->resize(200, 400);
  area->setDocumentView(content);
  EXPECT_FALSE(drawsBackground(*area));
  EXPECT_FALSE(content->autoFillBackground());
  EXPECT_TRUE(near(middle(backdrop(area)), kRed, 3));
}

// Sends a wheel turn downwards over the widget's middle; whether it was accepted.
bool wheel(QWidget* target) {
  const QPointF at(target->width() / 2.0, target->height() / 2.0);
  QWheelEvent event(at, target->mapToGlobal(at), QPoint(0, -120), QPoint(0, -120), Qt::NoButton, Qt::NoModifier,
                    Qt::NoScrollPhase, false);
  QApplication::sendEvent(target, &event);
  return event.isAccepted();
}

TEST_F(ListVariantsTest, WheelEventsLeaveADisabledScrollViewAndTheAreaAroundItWhereTheyWere) {
  // outer (a plain scroll area) > column > inner (disabled) > tall content.
  auto* outer = new QScrollArea;
  auto* column = new QWidget;
  column->setFixedSize(180, 600);
  auto* inner = new DisabledScrollView(column);
  inner->setGeometry(0, 0, 180, 100);
  auto* tall = new QWidget;
  tall->resize(160, 1000);
  inner->setWidget(tall);
  outer->setWidget(column);
  outer->resize(200, 120);
  outer->show();
  QApplication::processEvents();
  ASSERT_GT(inner->verticalScrollBar()->maximum(), 0);
  ASSERT_GT(outer->verticalScrollBar()->maximum(), 0);
  EXPECT_TRUE(wheel(inner->viewport()));
  EXPECT_EQ(inner->verticalScrollBar()->value(), 0);
  EXPECT_EQ(outer->verticalScrollBar()->value(), 0);
  // Scrolling by code and by the scroll bar still works.
  inner->verticalScrollBar()->setValue(50);
  EXPECT_EQ(inner->verticalScrollBar()->value(), 50);
  // A plain area in the same place does scroll: the test would see a change.
  auto* plain = new QScrollArea(column);
  plain->setGeometry(0, 100, 180, 100);
  auto* tall2 = new QWidget;
  tall2->resize(160, 1000);
  plain->setWidget(tall2);
  plain->show();
  QApplication::processEvents();
  wheel(plain->viewport());
  EXPECT_GT(plain->verticalScrollBar()->value(), 0);
  delete outer;
}

TEST_F(ListVariantsTest, UnderlineFieldsDrawOneLineAtTheBottomAndKeepTheirTextAboveIt) {
  const UnderlineGeometry g = underlineGeometry({200, 24});
  EXPECT_EQ(g.lineY, 23.5);
  EXPECT_EQ(g.textRect, platform::Rect::make(0, 0, 200, 23));
  QLineEdit plain;
  plain.setFrame(false);
  SingleLineTextFieldCell field;
  EXPECT_EQ(field.borderThickness(), 1);
  EXPECT_EQ(field.sizeHint().height(), plain.sizeHint().height() + 1);
  EXPECT_EQ(field.sizeHint().width(), plain.sizeHint().width());
  SingleLineSecureTextFieldCell password;
  EXPECT_EQ(password.echoMode(), QLineEdit::Password);
  EXPECT_EQ(password.sizeHint(), field.sizeHint());
  password.setText("secret");
  EXPECT_EQ(password.displayText().toStdString().find("secret"), std::string::npos);
  for (SingleLineTextFieldCell* f : {&field, static_cast<SingleLineTextFieldCell*>(&password)}) {
    f->resize(200, 24);
    QImage image = f->grab().toImage();
    // The tertiary label colour (black at 26 %) on the bottom row only, across the width.
    for (int x : {0, 100, 199}) EXPECT_THAT(px(image.pixelColor(x, 23)), IsPixel(Px(0, 0, 0, 66), 4)) << x;
    EXPECT_EQ(px(image.pixelColor(100, 22)).a, 0);
    EXPECT_EQ(px(image.pixelColor(199, 0)).a, 0) << "no bezel or background";
  }
}

TEST_F(ListVariantsTest, TheSearchFieldDrawsNoBezelOrBackground) {
  SearchTextFieldCell search;
  EXPECT_FALSE(search.hasFrame());
  EXPECT_TRUE(search.isClearButtonEnabled());
  search.resize(200, 24);
  QImage image = search.grab().toImage();
  for (int x : {0, 199}) {
    for (int y : {0, 23}) EXPECT_EQ(px(image.pixelColor(x, y)).a, 0) << x << "," << y;
  }
}

TEST_F(ListVariantsTest, APressOnTheNonInteractiveTableDragsAWindowMovableByItsBackground) {
  for (bool movable : {true, false}) {
    platform::Window window(platform::Rect::make(0, 0, 300, 200));
    window.setMovableByWindowBackground(movable);
    auto* table = new NonInteractiveTableView;
    auto* host = new platform::HostingView(table, platform::Rect::make(0, 0, 300, 200));
    window.contentView()->addSubview(host);
    QPointF at(50, 50);
    QMouseEvent press(QEvent::MouseButtonPress, at, table->viewport()->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    QApplication::sendEvent(table->viewport(), &press);
    EXPECT_EQ(window.isDragging(), movable);
    QMouseEvent release(QEvent::MouseButtonRelease, at, table->viewport()->mapToGlobal(at), Qt::LeftButton,
                        Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(table->viewport(), &release);
    EXPECT_FALSE(window.isDragging());
  }
}

}  // namespace
