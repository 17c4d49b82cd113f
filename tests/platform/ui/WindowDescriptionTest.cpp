#include <gtest/gtest.h>

#include <QFontMetricsF>
#include <QImage>
#include <QLabel>
#include <QListView>
#include <QStandardItemModel>
#include <QStringListModel>
#include <QTableView>
#include <QVBoxLayout>
#include <QWidget>

#include "platform/ui/Controls.h"
#include "platform/ui/QtConvert.h"
#include "platform/ui/WindowDescription.h"
#include "tests/support/DescribedWindows.h"
#include "tests/support/TextContrast.h"
#include "tests/support/ui/QtTestApp.h"

namespace {

using testing_support::Described;
using testing_support::findLine;

// The rows of a table carry the texts of its shown columns after the first,
// read back as they were (a tab or quote inside a text survives); a list of
// one column has none.
TEST(WindowDescription, TableRowsCarryTheirOtherColumns) {
  testing_support::qtApplication();
  QWidget window;
  window.setWindowTitle(QStringLiteral("Described"));
  auto* layout = new QVBoxLayout(&window);
  QStandardItemModel model(2, 4);
  const char* texts[2][4] = {{"mover", "12 KB/s", "3 B/s", "488.28 KB"}, {"peer", "say \"hi\"\tthere", "", "x"}};
  for (int row = 0; row < 2; ++row)
    for (int column = 0; column < 4; ++column)
      model.setItem(row, column, new QStandardItem(QString::fromUtf8(texts[row][column])));
  auto* table = new QTableView;
  table->setModel(&model);
  table->setColumnHidden(2, true);
  layout->addWidget(table);
  QStringListModel names({QStringLiteral("only")});
  auto* list = new QListView;
  list->setModel(&names);
  layout->addWidget(list);
  window.resize(500, 400);
  window.show();
  QCoreApplication::processEvents();

  const auto lines = testing_support::parseDescription(platform::describeWindows());
  auto row = [&](const std::string& text) {
    return findLine(lines, [&](const Described& d) { return d.kind == "item" && d.fact("text") == text; });
  };
  ASSERT_TRUE(row("mover"));
  EXPECT_EQ(row("mover")->fact("cells"), "12 KB/s\t488.28 KB");
  ASSERT_TRUE(row("peer"));
  EXPECT_EQ(row("peer")->fact("cells"), "say \"hi\"\tthere\tx");
  ASSERT_TRUE(row("only"));
  EXPECT_EQ(row("only")->facts.count("cells"), 0u);
}

}  // namespace

namespace {

// The box of the pixels of the picture that differ from its first pixel.
QRect inkOf(const QImage& picture) {
  QRect box;
  const QRgb background = picture.pixel(0, 0);
  for (int y = 0; y < picture.height(); ++y)
    for (int x = 0; x < picture.width(); ++x)
      if (picture.pixel(x, y) != background) box |= QRect(x, y, 1, 1);
  return box;
}

// A widget's text as described, in its own coordinates.
QRect describedTextRect(const QWidget& widget, const std::string& text) {
  auto lines = testing_support::parseDescription(platform::describeWindows());
  const Described* line = findLine(lines, [&](const Described& d) { return d.fact("text") == text; });
  if (!line) return {};
  auto rect = testing_support::rectFact(line->fact("text-rect"));
  return rect ? rect->translated(-widget.mapToGlobal(QPoint(0, 0))) : QRect();
}

}  // namespace

// A label's and a text field's texts are described in the colour they are
// painted in, and every painted pixel of them lies in the described rectangle.
TEST(WindowDescription, TextsCarryTheColourAndPlaceTheyAreDrawnIn) {
  testing_support::qtApplication();
  QLabel label(QStringLiteral("Traffic This Month"));
  QPalette palette = label.palette();
  palette.setColor(QPalette::WindowText, QColor(20, 90, 160));
  palette.setColor(QPalette::Window, Qt::white);
  label.setPalette(palette);
  label.setAutoFillBackground(true);
  label.setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  label.resize(240, 40);
  label.show();
  auto lines = testing_support::parseDescription(platform::describeWindows());
  const Described* line = findLine(lines, [](const Described& d) { return d.fact("text") == "Traffic This Month"; });
  ASSERT_TRUE(line);
  EXPECT_EQ(QColor(QString::fromStdString(line->fact("text-color"))), QColor(20, 90, 160));
  const QRect ink = inkOf(label.grab().toImage());
  ASSERT_FALSE(ink.isEmpty());
  EXPECT_TRUE(describedTextRect(label, "Traffic This Month").adjusted(-1, -1, 1, 1).contains(ink))
      << "ink at " << ink.x() << "," << ink.y() << " " << ink.width() << "x" << ink.height();

  platform::TextField field(platform::Rect::make(0, 0, 200, 20), "Virtual Ethernet");
  field.setTextColor(platform::Color::rgb255(200, 30, 30));
  field.show();
  lines = testing_support::parseDescription(platform::describeWindows());
  line = findLine(lines, [](const Described& d) { return d.fact("text") == "Virtual Ethernet"; });
  ASSERT_TRUE(line);
  EXPECT_EQ(QColor(QString::fromStdString(line->fact("text-color"))), QColor(200, 30, 30));
  const QRect fieldInk = inkOf(field.renderToImage(1).convertToFormat(QImage::Format_ARGB32));
  EXPECT_TRUE(describedTextRect(field, "Virtual Ethernet").adjusted(-1, -1, 1, 1).contains(fieldInk));
}

// A one-line text field narrower than its text draws it cut with an
// ellipsis at the end (as the shortened text itself is drawn), not cut
// mid-letter at its edge, and says so.
TEST(WindowDescription, ATextFieldTooNarrowForItsTextEndsItInAnEllipsis) {
  testing_support::qtApplication();
  const std::string text = "Wired connection of the docking station";
  platform::TextField narrow(platform::Rect::make(0, 0, 90, 18), text);
  narrow.setFont(platform::Font::system(12, platform::Font::Weight::Semibold));
  narrow.show();
  auto lines = testing_support::parseDescription(platform::describeWindows());
  const Described* line = findLine(lines, [&](const Described& d) { return d.fact("text") == text; });
  ASSERT_TRUE(line);
  EXPECT_EQ(line->fact("truncated"), "yes");
  EXPECT_EQ(line->fact("text-span"), "0,90");

  const QFont font = platform::toQFont(narrow.font(), narrow.logicalDpiY());
  const QString shortened = QFontMetricsF(font).elidedText(QString::fromStdString(text), Qt::ElideRight, 90);
  ASSERT_TRUE(shortened.endsWith(QChar(0x2026)));
  platform::TextField whole(platform::Rect::make(0, 0, 90, 18), shortened.toStdString());
  whole.setFont(narrow.font());
  EXPECT_EQ(narrow.renderToImage(1), whole.renderToImage(1));
}
