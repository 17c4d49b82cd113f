#pragma once
// A plain-text description of what the program's windows show, for tools
// and end-to-end tests that drive the program from outside (the pictures say
// how it looks, the description what it says and where).
//
// One line per visible widget that has something to say, indented two
// blanks per level below its window:
//   <Class> [x,y,w,h] name="value" name="value" ...
// (the C++ class of the widget, with its namespace)
// with the widget's rectangle in screen pixels. A window's line carries its
// title; labels, buttons and text fields their texts; check boxes their
// state; item views their visible rows (text and screen rectangle, at most
// 200 rows; a row of several columns also the texts of its shown columns
// after the first, tab-separated, as cells="..."); menus their entries; a
// scroll area a "viewport" line (its visible part, scrolled="x,y",
// scroll-range="x,y" in pixels); a text field text-span="offset,width", where
// its one line lies across the field (a one-line label or button: its whole
// width, or what its text needs where it is narrower); a platform::View what
// its describe() adds.
// Every text also tells how it is drawn: text-rect="x,y,w,h" (where its
// glyphs lie, in screen pixels), text-color="#aarrggbb" (the colour it is
// painted in, before blending), text-px and text-weight (its font's pixel
// size and weight, 400 regular, 700 bold). Text layers of a view follow it
// as "text-layer" lines, the section titles of a header as "header" lines,
// and the texts an item delegate draws itself (DescribesDrawnTexts) as
// "drawn-text" lines after their row.
// Values escape backslash, quote and control characters (\n, \t, \xHH).
// Main thread only.

#include <QColor>
#include <QFont>
#include <QModelIndex>
#include <QRect>
#include <QStyleOptionViewItem>
#include <string>
#include <vector>

#include "platform/ui/View.h"

namespace platform {

std::string describeWindows();

// Adds text-rect, text-color, text-px and text-weight for a text drawn at
// the screen rectangle.
void addTextLook(View::Facts& facts, const QRect& screen, const QColor& color, const QFont& font);

// An item delegate that paints texts of its own tells them: each text, its
// rectangle in the view's viewport, its colour and font, for the option and
// index it paints with.
class DescribesDrawnTexts {
 public:
  struct Text {
    QString text;
    QRect rect;
    QColor color;
    QFont font;
  };
  virtual ~DescribesDrawnTexts() = default;
  virtual std::vector<Text> drawnTexts(const QStyleOptionViewItem& option, const QModelIndex& index) const = 0;
};

}  // namespace platform
