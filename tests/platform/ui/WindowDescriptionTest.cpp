#include <gtest/gtest.h>

#include <QListView>
#include <QStandardItemModel>
#include <QStringListModel>
#include <QTableView>
#include <QVBoxLayout>
#include <QWidget>

#include "platform/ui/WindowDescription.h"
#include "tests/support/DescribedWindows.h"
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
