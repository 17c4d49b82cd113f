#pragma once
// The small models of the layout editor:
// - Widget: one entry of the palette the user drags widgets from (its
//   localized title and explanation, the widget kind it adds, its icon);
//   WidgetPalette::entries() lists the seven kinds in palette order.
// - IdentifierMenu: the choices of the widget editor sheets' pop-up
//   buttons, each with its title, its data-store key and the icon of that
//   key's identifier in the store. The first choice is always blank (no
//   key): choosing it changes no widget.
// - startWidth(): the width a widget gets when the layout string is parsed
//   at the next start, so an edited widget is given that width back.
//
// Main thread only.

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "Baselith/DataProvider/DataStore.h"
#include "platform/core/Image.h"

namespace Ostravo {

class IMenuBarWidget;

class Widget {
 public:
  Widget(std::string name, std::string description, std::string id, platform::ImageRef icon)
      : name(std::move(name)), description(std::move(description)), id(std::move(id)), icon(std::move(icon)) {}

  std::string name;
  std::string description;
  // The widget kind ("0" to "6") a drop of this entry inserts.
  std::string id;
  platform::ImageRef icon;
};

struct WidgetPalette {
  // Single line, two lines, flag, history, vertical bar, separator, margin:
  // always these seven, in this order, whatever the current layout.
  static std::vector<Widget> entries();
};

struct IdentifierChoice {
  std::string title;
  // The data-store key; empty for the blank first choice.
  std::string key;
  // The identifier's icon in the store; none for keys the store lacks.
  platform::ImageRef icon;
};

struct IdentifierMenu {
  // Blank, upload and download rate, (upload and download graph when asked
  // for), today's, this month's and all-time upload and download, connections.
  static std::vector<IdentifierChoice> identifiers(const Baselith::IDataStore* store, bool includeGraphs);
  // Blank, upload and download rate.
  static std::vector<IdentifierChoice> speeds(const Baselith::IDataStore* store);
  // The index of the first choice with that key; none for an empty key or no match.
  static std::optional<std::size_t> findItem(const std::vector<IdentifierChoice>& menu, const std::string& key);
};

// The width the widget's layout entry gives a widget when the row is parsed
// at start (a connection count's single line is narrower than other texts).
double startWidth(const IMenuBarWidget& widget);

}  // namespace Ostravo
