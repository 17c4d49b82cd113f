/*
 * Builds the lists the layout editor offers, the palette of widget kinds and the identifier
 * choices, with titles looked up in the main bundle at each call. Both identifier menus start from
 * speeds(), so the blank choice and the two rates have the same positions in each. startWidth()
 * goes through the layout string instead, so it agrees with the width the row's parser gives.
 */
#include "Ostravo_Pro/MenuBar/WidgetPalette.h"

#include "Baselith/DataProvider/Identifier.h"
#include "Baselith/Foundation/Images.h"
#include "Ostravo_Pro/MenuBar/MenuBarController.h"
#include "Ostravo_Pro/MenuBar/ViewIdentifier.h"
#include "platform/core/Resources.h"

namespace Ostravo {
namespace {

std::string localized(const char* key) { return platform::mainBundle().localizedString(key); }

// A key the store lacks, or a null store, still gives a choice with title and key; only the icon
// stays empty.
IdentifierChoice choice(const Baselith::IDataStore* store, const char* titleKey, const char* key) {
  platform::ImageRef icon;
  if (store) {
    if (auto identifier = store->identifier(key)) icon = identifier->icon();
  }
  return {localized(titleKey), key, icon};
}

}  // namespace

std::vector<Widget> WidgetPalette::entries() {
  struct Row {
    const char* name;
    const char* description;
    std::string_view kind;
    const char* symbol;
  };
  static constexpr Row rows[] = {
      {"SINGLE_TEXT_LINE", "SINGLE_TEXT_LINE_DESC", ViewIdentifier::singleLine, "textformat.123"},
      {"TWO_TEXT_LINES", "TWO_TEXT_LINES_DESC", ViewIdentifier::doubleLine, "textformat.123"},
      {"IP_COUNTRY_FLAG", "IP_COUNTRY_FLAG_DESC", ViewIdentifier::flag, "flag"},
      {"HISTORY_GRAPH", "HISTORY_GRAPH_DESC", ViewIdentifier::history, "chart.bar.xaxis"},
      {"VERTICAL_VALUE_BAR", "VERTICAL_VALUE_BAR_DESC", ViewIdentifier::vertical, "chart.bar.xaxis"},
      {"SEPARATOR", "SEPARATOR_DESC", ViewIdentifier::separator, "square.fill.and.line.vertical.square.fill"},
      {"MARGIN_VIEW", "MARGIN_VIEW_DESC", ViewIdentifier::margin,
       "arrowtriangle.left.and.line.vertical.and.arrowtriangle.right"},
  };
  std::vector<Widget> entries;
  for (const Row& row : rows) {
    entries.emplace_back(localized(row.name), localized(row.description), std::string(row.kind),
                         Baselith::Images::symbol(row.symbol));
  }
  return entries;
}

std::vector<IdentifierChoice> IdentifierMenu::identifiers(const Baselith::IDataStore* store, bool includeGraphs) {
  std::vector<IdentifierChoice> menu = speeds(store);
  // The graphs push the later choices down by two: N_TD_UL is at index 3 without them and at 5
  // with them, so an index holds only for the menu it was found in.
  if (includeGraphs) {
    menu.push_back(choice(store, "UPLOAD_GRAPH", "N_G_UL"));
    menu.push_back(choice(store, "DOWNLOAD_GRAPH", "N_G_DL"));
  }
  menu.push_back(choice(store, "UPLOAD_TRAFFIC", "N_TD_UL"));
  menu.push_back(choice(store, "DOWNLOAD_TRAFFIC", "N_TD_DL"));
  menu.push_back(choice(store, "MONTHLY_UPLOAD_TRAFFIC", "N_TM_UL"));
  menu.push_back(choice(store, "MONTHLY_DOWNLOAD_TRAFFIC", "N_TM_DL"));
  menu.push_back(choice(store, "TOTAL_UPLOAD_TRAFFIC", "N_TT_UL"));
  menu.push_back(choice(store, "TOTAL_DOWNLOAD_TRAFFIC", "N_TT_DL"));
  menu.push_back(choice(store, "CONNECTIONS", "CONNECTIONS"));
  return menu;
}

std::vector<IdentifierChoice> IdentifierMenu::speeds(const Baselith::IDataStore* store) {
  return {IdentifierChoice{}, choice(store, "UPLOAD_SPEED", "N_S_UL"), choice(store, "DOWNLOAD_SPEED", "N_S_DL")};
}

std::optional<std::size_t> IdentifierMenu::findItem(const std::vector<IdentifierChoice>& menu, const std::string& key) {
  // The blank choice has an empty key too; without this test an empty key would match it at index
  // 0.
  if (key.empty()) return std::nullopt;
  for (std::size_t i = 0; i < menu.size(); ++i) {
    if (menu[i].key == key) return i;
  }
  return std::nullopt;
}

double startWidth(const IMenuBarWidget& widget) {
  // Parses the widget's own entry into a temporary widget and takes its width; when none is made,
  // the current width stands.
  auto copy = MenuBarController::makeEntryWidget(widget.serialize());
  return copy ? copy->frame().width() : widget.frame().width();
}

}  // namespace Ostravo
