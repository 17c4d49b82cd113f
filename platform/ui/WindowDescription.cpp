#include "platform/ui/WindowDescription.h"

#include <cxxabi.h>
#include <QAbstractButton>
#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QTableView>
#include <QTreeView>
#include <QWidget>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <typeinfo>

#include "platform/ui/View.h"

namespace platform {
namespace {

constexpr int kMostRows = 200;

std::string escaped(const std::string& text) {
  std::string out;
  out.reserve(text.size());
  for (unsigned char c : text) {
    if (c == '\\' || c == '"') {
      out += '\\';
      out += static_cast<char>(c);
    } else if (c == '\n') {
      out += "\\n";
    } else if (c == '\t') {
      out += "\\t";
    } else if (c < 0x20 || c == 0x7f) {
      char hex[5];
      std::snprintf(hex, sizeof hex, "\\x%02x", c);
      out += hex;
    } else {
      out += static_cast<char>(c);
    }
  }
  return out;
}

std::string rectText(const QRect& r) {
  return "[" + std::to_string(r.x()) + "," + std::to_string(r.y()) + "," + std::to_string(r.width()) + "," +
         std::to_string(r.height()) + "]";
}

QRect screenRect(const QWidget* widget, const QRect& local) {
  return QRect(widget->mapToGlobal(local.topLeft()), local.size());
}

void line(std::string& out, int depth, const std::string& kind, const QRect& rect, const View::Facts& facts) {
  out.append(static_cast<std::size_t>(depth) * 2, ' ');
  out += kind;
  out += ' ';
  out += rectText(rect);
  for (const auto& [name, value] : facts) {
    out += ' ';
    out += name;
    out += "=\"";
    out += escaped(value);
    out += '"';
  }
  out += '\n';
}

// The widget's own class ("Vistel::DoubleBarGraph", "QTreeWidget").
std::string className(const QWidget& widget) {
  const char* mangled = typeid(widget).name();
  int status = 0;
  std::unique_ptr<char, decltype(&std::free)> name(abi::__cxa_demangle(mangled, nullptr, nullptr, &status), std::free);
  std::string text = status == 0 && name ? std::string(name.get()) : std::string(widget.metaObject()->className());
  std::erase(text, ' ');  // one word: "(anonymousnamespace)::Row", "Box<int,2>"
  return text;
}

void collectLayerTexts(const Layer& layer, View::Facts& facts) {
  if (auto* text = dynamic_cast<const TextLayer*>(&layer); text && !text->string().empty()) {
    facts.emplace_back("layer-text", text->string());
  }
  for (const auto& sublayer : layer.sublayers()) collectLayerTexts(*sublayer, facts);
}

// The visible rows of an item view, depth first through expanded branches.
void describeRows(std::string& out, int depth, const QAbstractItemView& view, const QModelIndex& parent, int& rows) {
  const QAbstractItemModel* model = view.model();
  const auto* tree = qobject_cast<const QTreeView*>(&view);
  for (int row = 0; model && row < model->rowCount(parent) && rows < kMostRows; ++row) {
    QModelIndex index = model->index(row, 0, parent);
    QRect rect = view.visualRect(index);
    if (rect.isValid() && view.viewport()->rect().intersects(rect)) {
      ++rows;
      View::Facts facts{{"text", model->data(index, Qt::DisplayRole).toString().toStdString()}};
      // A row of several columns: the texts of the shown columns after the
      // first, tab-separated.
      const int columns = model->columnCount(parent);
      if (columns > 1) {
        const auto* table = qobject_cast<const QTableView*>(&view);
        std::string cells;
        bool first = true;
        for (int column = 1; column < columns; ++column) {
          if ((table && table->isColumnHidden(column)) || (tree && tree->isColumnHidden(column))) continue;
          if (!first) cells += '\t';
          first = false;
          cells += model->data(model->index(row, column, parent), Qt::DisplayRole).toString().toStdString();
        }
        facts.emplace_back("cells", cells);
      }
      if (view.selectionModel() && view.selectionModel()->isSelected(index)) facts.emplace_back("selected", "yes");
      line(out, depth, "item", screenRect(view.viewport(), rect), facts);
    }
    if (tree && tree->isExpanded(index)) describeRows(out, depth + 1, view, index, rows);
  }
}

void describeWidget(std::string& out, int depth, const QWidget& widget) {
  View::Facts facts;
  if (widget.isWindow()) facts.emplace_back("title", widget.windowTitle().toStdString());
  if (auto* label = qobject_cast<const QLabel*>(&widget)) facts.emplace_back("text", label->text().toStdString());
  if (auto* button = qobject_cast<const QAbstractButton*>(&widget)) {
    facts.emplace_back("text", button->text().toStdString());
    if (button->isCheckable()) facts.emplace_back("checked", button->isChecked() ? "yes" : "no");
  }
  if (auto* field = qobject_cast<const QLineEdit*>(&widget)) facts.emplace_back("text", field->text().toStdString());
  if (auto* combo = qobject_cast<const QComboBox*>(&widget)) {
    facts.emplace_back("text", combo->currentText().toStdString());
  }
  if (auto* view = dynamic_cast<const View*>(&widget)) {
    view->describe(facts);
    if (view->layer()) collectLayerTexts(*view->layer(), facts);
  }
  bool listsContent = qobject_cast<const QMenu*>(&widget) || qobject_cast<const QAbstractItemView*>(&widget);
  if (!facts.empty() || listsContent) {
    line(out, depth, className(widget), screenRect(&widget, widget.rect()), facts);
  }
  if (auto* menu = qobject_cast<const QMenu*>(&widget)) {
    for (QAction* action : menu->actions()) {
      if (action->isSeparator() || !action->isVisible()) continue;
      View::Facts entry{{"text", action->text().toStdString()}};
      if (!action->isEnabled()) entry.emplace_back("enabled", "no");
      if (action->isCheckable()) entry.emplace_back("checked", action->isChecked() ? "yes" : "no");
      line(out, depth + 1, "entry", screenRect(&widget, menu->actionGeometry(action)), entry);
    }
  }
  if (auto* items = qobject_cast<const QAbstractItemView*>(&widget)) {
    int rows = 0;
    describeRows(out, depth + 1, *items, items->rootIndex(), rows);
  }
  for (QObject* child : widget.children()) {
    auto* sub = qobject_cast<QWidget*>(child);
    if (sub && !sub->isWindow() && sub->isVisible()) describeWidget(out, depth + 1, *sub);
  }
}

}  // namespace

std::string describeWindows() {
  std::string out;
  for (QWidget* window : QApplication::topLevelWidgets()) {
    if (window->isVisible()) describeWidget(out, 0, *window);
  }
  return out;
}

}  // namespace platform
