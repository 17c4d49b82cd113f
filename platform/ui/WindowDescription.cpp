/*
 * Turns the visible windows of the application into indented text, one line for each described
 * element with its screen rectangle and name="value" facts. describeWindows starts describeWidget
 * on each visible top-level widget, and that calls itself for the visible child widgets, one level
 * deeper each time. What has no widget of its own (text layers, menu entries, header sections,
 * item rows) is handled by helpers that work out where the style or layer puts the text. The
 * helpers append to one shared string through line, so the order of calls is the order of the
 * output. Widgets and models are only read.
 */
#include "platform/ui/WindowDescription.h"

#include <cxxabi.h>
#include <QAbstractButton>
#include <QAbstractItemView>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyle>
#include <QStyleOption>
#include <QTableView>
#include <QToolButton>
#include <QTreeView>
#include <QWidget>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <typeinfo>

#include "platform/ui/Layer.h"
#include "platform/ui/QtConvert.h"
#include "platform/ui/SystemColors.h"
#include "platform/ui/View.h"

namespace platform {
namespace {

// The most rows described for one item view, all its branches together. Only rows that show in the
// viewport count, so a long list scrolled far down still gets its visible rows described.
constexpr int kMostRows = 200;

// Keeps a value on one line and inside its quotes: a tab becomes a backslash and t, the byte 1
// becomes \x01. The loop takes unsigned char because, where char is signed, the bytes of UTF-8
// sequences from 0x80 up would be negative, pass the test for c < 0x20 and be broken into hex.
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
      // Room for the backslash, the x, two hex digits and the terminating zero.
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

// Only the corner is mapped; the size is carried over as it is. The rectangle must be in the
// coordinates of the widget passed, which for rows and header sections is the viewport and not the
// view.
QRect screenRect(const QWidget* widget, const QRect& local) {
  return QRect(widget->mapToGlobal(local.topLeft()), local.size());
}

// Declared ahead because describeTextLayers writes lines and stands before the definition.
void line(std::string& out, int depth, const std::string& kind, const QRect& rect, const View::Facts& facts);

// The same four numbers as rectText without the brackets, for use as the value of a fact.
std::string pointsText(const QRect& r) {
  return std::to_string(r.x()) + "," + std::to_string(r.y()) + "," + std::to_string(r.width()) + "," +
         std::to_string(r.height());
}

// The colour group a widget paints in now.
QPalette::ColorGroup groupOf(const QWidget& widget) {
  // Tested first, since a disabled widget in the active window still paints in its disabled
  // colours.
  if (!widget.isEnabled()) return QPalette::Disabled;
  return widget.isActiveWindow() ? QPalette::Active : QPalette::Inactive;
}

}  // namespace

// Stands outside the unnamed namespaces, so it has external linkage and other source files can
// call it. The rectangle must already be in screen coordinates.
void addTextLook(View::Facts& facts, const QRect& screen, const QColor& color, const QFont& font) {
  facts.emplace_back("text-rect", pointsText(screen));
  facts.emplace_back("text-color", color.name(QColor::HexArgb).toStdString());
  // QFontInfo tells of the font that was really matched, and gives a pixel size even where the
  // font was set in points.
  const QFontInfo info(font);
  facts.emplace_back("text-px", std::to_string(info.pixelSize()));
  facts.emplace_back("text-weight", std::to_string(info.weight()));
}

namespace {

// Where a widget's one text lies inside the rectangle (widget coordinates),
// as the style places it.
QRect textIn(const QWidget& widget, const QRect& room, int alignment, const QString& text) {
  return widget.style()->itemTextRect(widget.fontMetrics(), room, alignment, widget.isEnabled(), text);
}

// The rectangle is in the widget's own coordinates. The enabled fact is added here, so a disabled
// widget gets it only when it has text that is described.
void describeTextOf(const QWidget& widget, const QRect& local, QPalette::ColorRole role, View::Facts& facts) {
  addTextLook(facts, screenRect(&widget, local), widget.palette().color(groupOf(widget), role), widget.font());
  if (!widget.isEnabled()) facts.emplace_back("enabled", "no");
}

// A label's, button's or combo box's text: where it lies and in what colour.
void describeWidgetText(const QWidget& widget, View::Facts& facts) {
  if (auto* label = qobject_cast<const QLabel*>(&widget)) {
    // Rich text is left out because the font metrics would measure its markup as if it were
    // characters to draw.
    if (label->text().isEmpty() || label->textFormat() == Qt::RichText) return;
    // The label's margin comes off all four sides: contents of 100 by 20 with a margin of 4 leave
    // 92 by 12 for the text.
    QRect room = label->contentsRect().adjusted(label->margin(), label->margin(), -label->margin(), -label->margin());
    int alignment = int(label->alignment()) | (label->wordWrap() ? int(Qt::TextWordWrap) : 0);
    describeTextOf(widget, textIn(widget, room, alignment, label->text()), label->foregroundRole(), facts);
    return;
  }
  if (auto* button = qobject_cast<const QAbstractButton*>(&widget)) {
    if (button->text().isEmpty()) return;
    QRect room = widget.rect();
    int alignment = Qt::AlignCenter;
    // These two draw an indicator beside the text, so the style is asked for the part that holds
    // the contents, and the text starts at its left instead of being centred.
    if (qobject_cast<const QCheckBox*>(&widget) || qobject_cast<const QRadioButton*>(&widget)) {
      QStyleOptionButton option;
      option.initFrom(&widget);
      room = widget.style()->subElementRect(
          qobject_cast<const QCheckBox*>(&widget) ? QStyle::SE_CheckBoxContents : QStyle::SE_RadioButtonContents,
          &option, &widget);
      alignment = Qt::AlignLeft | Qt::AlignVCenter;
    } else if (!button->icon().isNull() && !qobject_cast<const QToolButton*>(&widget)) {
      // The text is centred in what the icon leaves free: in a button 100 wide with a 16 wide
      // icon, the room runs from 16 and is 84 wide.
      room.setLeft(room.left() + button->iconSize().width());
    }
    // Comes after the choice above and replaces its room. A button 48 high with a 24 high icon
    // leaves a room that starts at 27 and is 20 high.
    if (auto* tool = qobject_cast<const QToolButton*>(&widget);
        tool && tool->toolButtonStyle() == Qt::ToolButtonTextUnderIcon && !tool->icon().isNull()) {
      // Below the icon, as the style lays it out.
      room = widget.rect().adjusted(0, tool->iconSize().height() + 3, 0, -1);
    }
    QString text = button->text();
    // Qt reads an ampersand in a button's text as the mark of a mnemonic and does not draw it, so
    // it must not add to the measured width. The text fact written by describeWidget keeps it.
    text.remove(QLatin1Char('&'));
    describeTextOf(widget, textIn(widget, room, alignment, text), button->foregroundRole(), facts);
    return;
  }
  if (auto* combo = qobject_cast<const QComboBox*>(&widget)) {
    // An editable combo box shows its text in a line edit, a child widget that describeWidget
    // reaches by itself.
    if (combo->currentText().isEmpty() || combo->isEditable()) return;
    QStyleOptionComboBox option;
    option.initFrom(&widget);
    option.editable = false;
    QRect room = widget.style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, &widget);
    // The current item's icon stands before the text, so the room starts after the icon's width
    // and a gap of 4.
    if (!combo->itemIcon(combo->currentIndex()).isNull()) room.setLeft(room.left() + combo->iconSize().width() + 4);
    describeTextOf(widget, textIn(widget, room, Qt::AlignLeft | Qt::AlignVCenter, combo->currentText()),
                   QPalette::ButtonText, facts);
  }
}

// Text layers below the view's layer: where each lies on screen, its colour
// resolved in the view's appearance.
void describeTextLayers(std::string& out, int depth, const View& view, const Layer& layer) {
  auto* text = dynamic_cast<const TextLayer*>(&layer);
  if (text && !text->string().empty() && !layer.hidden()) {
    const Layer* root = view.layer().get();
    const Rect b = layer.bounds();
    // Two opposite corners are converted rather than an origin and a size, since the way up to the
    // root may swap which one is the upper or the left one. The min, max and abs below put them in
    // order again.
    const Point a = layer.convertToAncestor(b.origin, root);
    const Point c = layer.convertToAncestor(Point{b.maxX(), b.maxY()}, root);
    // The root layer is drawn y-up over the view.
    const double h = view.bounds().height();
    // Turns y over: in a view 100 high, corners at y 70 and 90 give a top of 100 - 90 = 10 and a
    // height of 20.
    QRectF local(std::min(a.x, c.x), h - std::max(a.y, c.y), std::abs(c.x - a.x), std::abs(c.y - a.y));
    const QFont font = toQFont(text->effectiveFont(), view.logicalDpiY());
    const QFontMetrics metrics(font);
    int flags = Qt::AlignTop | (text->wrapped() ? int(Qt::TextWordWrap) : int(Qt::TextSingleLine));
    flags |= text->alignmentMode() == TextLayer::Alignment::Right    ? Qt::AlignRight
             : text->alignmentMode() == TextLayer::Alignment::Center ? Qt::AlignHCenter
                                                                     : Qt::AlignLeft;
    QRect room = local.toAlignedRect().translated(0, int(text->textOffset()));
    // The text is laid out in the room shifted by the text offset but cut to the unshifted layer,
    // so the rectangle never reaches outside the layer.
    QRect drawn =
        metrics.boundingRect(room, flags, QString::fromStdString(text->string())).intersected(local.toAlignedRect());
    View::Facts facts{{"text", text->string()}};
    // A layer with no colour set counts as fully transparent black, so its line still has a
    // text-color.
    const Color colour =
        resolveColor(text->foregroundColor().value_or(Color::rgba(0, 0, 0, 0)), view.effectiveAppearance());
    addTextLook(facts, screenRect(&view, drawn), toQColor(colour), font);
    line(out, depth, "text-layer", screenRect(&view, drawn), facts);
  }
  // Sublayers keep the same depth: the lines of all text layers of a view stand side by side,
  // however deeply the layers are nested.
  for (const auto& sublayer : layer.sublayers()) describeTextLayers(out, depth, view, *sublayer);
}

// At depth 1, an entry at 10,20 of size 80 by 24 with the text Open is written as two spaces and
// then entry [10,20,80,24] text="Open". Only values are escaped, so kinds and fact names must be
// single words without quotes.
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
  // typeid on the reference gives the class of the object itself. The meta object would name the
  // nearest base class that has Q_OBJECT, so it serves only when demangling fails.
  const char* mangled = typeid(widget).name();
  int status = 0;
  // The demangled name is allocated with malloc and belongs to the caller, hence the deleter that
  // calls free. On failure the pointer is null.
  std::unique_ptr<char, decltype(&std::free)> name(abi::__cxa_demangle(mangled, nullptr, nullptr, &status), std::free);
  std::string text = status == 0 && name ? std::string(name.get()) : std::string(widget.metaObject()->className());
  std::erase(text, ' ');  // one word: "(anonymousnamespace)::Row", "Box<int,2>"
  return text;
}

// Adds one layer-text fact for each text layer with a string, so the name may occur several times
// on the view's line. It does not look at hidden(), while describeTextLayers writes no line for a
// layer that is itself hidden.
void collectLayerTexts(const Layer& layer, View::Facts& facts) {
  if (auto* text = dynamic_cast<const TextLayer*>(&layer); text && !text->string().empty()) {
    facts.emplace_back("layer-text", text->string());
  }
  for (const auto& sublayer : layer.sublayers()) collectLayerTexts(*sublayer, facts);
}

// A row's text as the standard delegate draws it: after the row's icon, in
// the model's colour or the palette's (highlighted when selected).
void describeRowText(const QAbstractItemView& view, const QModelIndex& index, const QRect& rect, bool selected,
                     View::Facts& facts) {
  const QString text = index.data(Qt::DisplayRole).toString();
  // A delegate that can list its own texts is left out here; describeRows writes those as
  // drawn-text lines below the item.
  if (text.isEmpty() || dynamic_cast<const DescribesDrawnTexts*>(view.itemDelegateForIndex(index))) return;
  QStyleOptionViewItem option;
  option.initFrom(&view);
  option.rect = rect;
  option.text = text;
  // A model without a font for the row returns an invalid variant, which cannot be converted, so
  // the view's font is used.
  option.font = index.data(Qt::FontRole).canConvert<QFont>() ? index.data(Qt::FontRole).value<QFont>() : view.font();
  option.fontMetrics = QFontMetrics(option.font);
  option.features |= QStyleOptionViewItem::HasDisplay;
  if (!index.data(Qt::DecorationRole).isNull()) {
    // This flag and the size are what make the style keep room for the icon and move the text
    // along; the icon itself is not needed to measure.
    option.features |= QStyleOptionViewItem::HasDecoration;
    option.decorationSize = view.iconSize().isValid() ? view.iconSize() : QSize(16, 16);
  }
  const QVariant align = index.data(Qt::TextAlignmentRole);
  option.displayAlignment = align.isValid() ? Qt::Alignment(align.toInt()) : Qt::AlignLeft | Qt::AlignVCenter;
  QRect room = view.style()->subElementRect(QStyle::SE_ItemViewItemText, &option, &view);
  QRect drawn = view.style()->itemTextRect(option.fontMetrics, room, int(option.displayAlignment), true, text);
  const QPalette::ColorGroup group =
      !view.isEnabled() ? QPalette::Disabled : (view.isActiveWindow() ? QPalette::Active : QPalette::Inactive);
  QColor colour =
      selected ? view.palette().color(group, QPalette::HighlightedText) : view.palette().color(group, QPalette::Text);
  const QVariant foreground = index.data(Qt::ForegroundRole);
  // A selected row keeps the highlighted text colour even when the model gives a foreground of its
  // own.
  if (!selected && foreground.canConvert<QBrush>()) colour = foreground.value<QBrush>().color();
  // Text longer than the row is cut to the row's rectangle, which is in viewport coordinates.
  addTextLook(facts, screenRect(view.viewport(), drawn.intersected(rect)), colour, option.font);
}

// A header's visible sections: their titles, where they lie, their colour.
void describeHeader(std::string& out, int depth, const QHeaderView& header) {
  const QAbstractItemModel* model = header.model();
  if (!model) return;
  const int count = header.count();
  for (int visual = 0; visual < count; ++visual) {
    // The loop runs in the order shown on screen, which differs from the model's once sections
    // have been moved. The calls below take the logical index, so it has to be translated first.
    const int section = header.logicalIndex(visual);
    if (header.isSectionHidden(section)) continue;
    const QString text = model->headerData(section, header.orientation(), Qt::DisplayRole).toString();
    if (text.isEmpty()) continue;
    QRect rect = header.orientation() == Qt::Horizontal
                     ? QRect(header.sectionViewportPosition(section), 0, header.sectionSize(section), header.height())
                     : QRect(0, header.sectionViewportPosition(section), header.width(), header.sectionSize(section));
    // Leaves out sections that are scrolled out of sight.
    if (!header.viewport()->rect().intersects(rect)) continue;
    QStyleOptionHeader option;
    option.initFrom(&header);
    option.rect = rect;
    option.text = text;
    QRect room = header.style()->subElementRect(QStyle::SE_HeaderLabel, &option, &header);
    const QVariant align = model->headerData(section, header.orientation(), Qt::TextAlignmentRole);
    const int alignment = align.isValid() ? align.toInt() : int(header.defaultAlignment());
    QRect drawn = header.style()->itemTextRect(header.fontMetrics(), room, alignment, true, text).intersected(rect);
    View::Facts facts{{"text", text.toStdString()}};
    const QPalette::ColorGroup group =
        !header.isEnabled() ? QPalette::Disabled : (header.isActiveWindow() ? QPalette::Active : QPalette::Inactive);
    addTextLook(facts, screenRect(header.viewport(), drawn), header.palette().color(group, QPalette::ButtonText),
                header.font());
    // The line's own rectangle is the whole section, while its text-rect covers the title alone,
    // cut to the section.
    line(out, depth, "header", screenRect(header.viewport(), rect), facts);
  }
}

// The visible rows of an item view, depth first through expanded branches.
void describeRows(std::string& out, int depth, const QAbstractItemView& view, const QModelIndex& parent, int& rows) {
  const QAbstractItemModel* model = view.model();
  const auto* tree = qobject_cast<const QTreeView*>(&view);
  // The count is shared by reference through the whole recursion: if the first branch yields 150
  // rows, 50 are left for everything after it. Reaching the limit ends the loops at every level.
  for (int row = 0; model && row < model->rowCount(parent) && rows < kMostRows; ++row) {
    QModelIndex index = model->index(row, 0, parent);
    QRect rect = view.visualRect(index);
    // A row out of sight gets no line, but its branch is still followed at the end of the loop,
    // because the children of a row scrolled off the top may be in view.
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
          // Hidden columns leave no gap in the list: with columns 1 to 3 and column 2 hidden, the
          // fact holds the texts of 1 and 3 with one tab between them.
          if ((table && table->isColumnHidden(column)) || (tree && tree->isColumnHidden(column))) continue;
          // A flag is used rather than a test for an empty string, because an empty first cell
          // must still be followed by its tab to keep later cells in place. In the output the tab
          // shows as a backslash and t.
          if (!first) cells += '\t';
          first = false;
          cells += model->data(model->index(row, column, parent), Qt::DisplayRole).toString().toStdString();
        }
        facts.emplace_back("cells", cells);
      }
      // A view without a model has no selection model, and one may also be unset, so the pointer
      // is checked before use.
      const bool selected = view.selectionModel() && view.selectionModel()->isSelected(index);
      if (selected) facts.emplace_back("selected", "yes");
      describeRowText(view, index, rect, selected, facts);
      line(out, depth, "item", screenRect(view.viewport(), rect), facts);
      // The delegate gets an option filled much as for painting. initFrom knows only the state of
      // the view, so the row's selection has to be added before the delegate chooses its colours.
      if (auto* drawing = dynamic_cast<const DescribesDrawnTexts*>(view.itemDelegateForIndex(index))) {
        QStyleOptionViewItem option;
        option.initFrom(&view);
        option.rect = rect;
        option.font = view.font();
        option.fontMetrics = QFontMetrics(option.font);
        if (selected) option.state |= QStyle::State_Selected;
        for (const auto& drawn : drawing->drawnTexts(option, index)) {
          View::Facts texts{{"text", drawn.text.toStdString()}};
          const QRect onScreen = screenRect(view.viewport(), drawn.rect);
          addTextLook(texts, onScreen, drawn.color, drawn.font);
          line(out, depth + 1, "drawn-text", onScreen, texts);
        }
      }
    }
    // Only tree views have branches to follow, and the rows of a collapsed one are not visited.
    if (tree && tree->isExpanded(index)) describeRows(out, depth + 1, view, index, rows);
  }
}

// A one-line label's or button's text-span: the whole widget, or the width
// its text needs where the widget is narrower (the text is cut there).
void addTextSpan(const QWidget& widget, View::Facts& facts) {
  // With a size hint of 120, a widget 80 wide gives 0,120 and one 200 wide gives 0,200. An end
  // beyond the widget's width means the text is cut.
  const int needed = widget.sizeHint().width();
  facts.emplace_back("text-span", "0," + std::to_string(std::max(needed, widget.width())));
}

// First gathers the facts for the widget's own line, then writes it, then describes what lies
// inside. Facts added after the call to line would be lost, and content written before it would
// stand above its owner.
void describeWidget(std::string& out, int depth, const QWidget& widget) {
  View::Facts facts;
  // Gives each window at least one fact, even with an empty title, so a window always has a line.
  if (widget.isWindow()) facts.emplace_back("title", widget.windowTitle().toStdString());
  if (auto* label = qobject_cast<const QLabel*>(&widget)) {
    facts.emplace_back("text", label->text().toStdString());
    // A wrapped label may break its text over several lines, so one width would not tell whether
    // it is cut.
    if (!label->wordWrap() && !label->text().isEmpty()) addTextSpan(widget, facts);
  }
  if (auto* button = qobject_cast<const QAbstractButton*>(&widget)) {
    facts.emplace_back("text", button->text().toStdString());
    if (button->isCheckable()) facts.emplace_back("checked", button->isChecked() ? "yes" : "no");
    if (!button->text().isEmpty()) addTextSpan(widget, facts);
  }
  if (auto* field = qobject_cast<const QLineEdit*>(&widget)) facts.emplace_back("text", field->text().toStdString());
  if (auto* combo = qobject_cast<const QComboBox*>(&widget)) {
    facts.emplace_back("text", combo->currentText().toStdString());
  }
  if (auto* view = dynamic_cast<const View*>(&widget)) {
    view->describe(facts);
    if (view->layer()) collectLayerTexts(*view->layer(), facts);
  }
  describeWidgetText(widget, facts);
  bool listsContent = qobject_cast<const QMenu*>(&widget) || qobject_cast<const QAbstractItemView*>(&widget);
  // Plain containers without facts are left out, but their children are still indented one step
  // further, so the indentation may jump by more than one level. Menus and item views get a line
  // in any case, to stand above their entries and rows.
  if (!facts.empty() || listsContent) {
    line(out, depth, className(widget), screenRect(&widget, widget.rect()), facts);
  }
  if (auto* view = dynamic_cast<const View*>(&widget); view && view->layer()) {
    describeTextLayers(out, depth + 1, *view, *view->layer());
  }
  // A header is an item view too, so its own line has been written above and its sections go below
  // it.
  if (auto* header = qobject_cast<const QHeaderView*>(&widget); header && header->isVisible()) {
    describeHeader(out, depth + 1, *header);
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
  // A scroll area's viewport, with how far it is scrolled and can be.
  if (auto* area = qobject_cast<const QScrollArea*>(&widget)) {
    // A scrolled value of 0,120 with a scroll-range of 0,400 means the content is moved 120 down
    // out of 400 and cannot move sideways.
    const QScrollBar* across = area->horizontalScrollBar();
    const QScrollBar* down = area->verticalScrollBar();
    line(out, depth + 1, "viewport", screenRect(area->viewport(), area->viewport()->rect()),
         {{"scrolled", std::to_string(across->value()) + "," + std::to_string(down->value())},
          {"scroll-range", std::to_string(across->maximum()) + "," + std::to_string(down->maximum())}});
  }
  if (auto* items = qobject_cast<const QAbstractItemView*>(&widget)) {
    // Starts at zero for each view, so the limit on rows applies to every item view by itself. The
    // root index matters where a view shows only a part of its model.
    int rows = 0;
    describeRows(out, depth + 1, *items, items->rootIndex(), rows);
  }
  for (QObject* child : widget.children()) {
    auto* sub = qobject_cast<QWidget*>(child);
    // Child objects that are not widgets, such as layouts, give null here. Dialogs and menus with
    // a parent are windows of their own and come up in describeWindows; following them here too
    // would describe them twice.
    if (sub && !sub->isWindow() && sub->isVisible()) describeWidget(out, depth + 1, *sub);
  }
}

}  // namespace

// Must run on the GUI thread, as it reads widgets. The order of the windows is the one Qt lists
// them in, not their stacking order; with no visible window the result is empty.
std::string describeWindows() {
  std::string out;
  for (QWidget* window : QApplication::topLevelWidgets()) {
    if (window->isVisible()) describeWidget(out, 0, *window);
  }
  return out;
}

}  // namespace platform
