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
// after the first, tab-separated, as cells="..."); menus their entries; a platform::View what its describe() adds.
// Values escape backslash, quote and control characters (\n, \t, \xHH).
// Main thread only.

#include <string>

namespace platform {

std::string describeWindows();

}  // namespace platform
