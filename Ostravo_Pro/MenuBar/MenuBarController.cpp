/*
 * Turns a layout string into an owned row of widgets, applies the edits made to it and keeps the
 * sampling requests in step with the keys on show. owned_ holds the widgets, while widgets_ and
 * views_ are raw-pointer copies in the same order, so a change to owned_ is followed by
 * refreshLists() and then by saveLayout(), which reads the copies. saveLayout() is also what a
 * widget of the row reaches through its delegate, so a changed identifier takes the same path to
 * the setting and to followShownKeys(). New widgets get this controller as their delegate only
 * once they are complete.
 */
#include "Ostravo_Pro/MenuBar/MenuBarController.h"

#include <fmt/format.h>

#include <algorithm>
#include <optional>
#include <string_view>

#include "Ostravo_Pro/Core/Settings.h"
#include "Ostravo_Pro/MenuBar/GraphWidgets.h"
#include "Ostravo_Pro/MenuBar/PlainWidgets.h"
#include "Ostravo_Pro/MenuBar/TextWidgets.h"
#include "Ostravo_Pro/MenuBar/ViewIdentifier.h"
#include "Ostravo_Pro/MenuBar/WidgetLook.h"
#include "platform/core/Log.h"

namespace Ostravo {
namespace {

constexpr const char* kCategory = "Ostravo/menubar";
constexpr const char* kUpload = "N_S_UL";
constexpr const char* kDownload = "N_S_DL";
constexpr const char* kConnections = "CONNECTIONS";

// Every piece between separators, empty ones included.
std::vector<std::string> split(std::string_view text, std::string_view separator) {
  // The result has at least one piece, since an empty text gives one empty string; callers rely on
  // that when they take fields.front(). "4;" split at ";" gives "4" and "". The separator must not
  // be empty, or start would never advance.
  std::vector<std::string> pieces;
  std::size_t start = 0;
  while (true) {
    std::size_t end = text.find(separator, start);
    pieces.emplace_back(text.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start));
    if (end == std::string_view::npos) break;
    start = end + separator.size();
  }
  return pieces;
}

// An entry as it may stand in a log line: escaped, and shortened.
std::string quoted(std::string_view entry) { return platform::loggable(entry, 60); }

// How many keys the written form of each kind has.
std::size_t keysOf(std::string_view kind) {
  // The count only decides whether parse() logs a mismatch; makeWidget() looks at the number of
  // keys itself and also accepts others.
  if (kind == ViewIdentifier::doubleLine) return 2;
  if (kind == ViewIdentifier::singleLine || kind == ViewIdentifier::history || kind == ViewIdentifier::vertical) {
    return 1;
  }
  return 0;
}

platform::Rect widgetFrame(double width) { return platform::Rect::make(0, 0, width, WidgetLook::thickness()); }

// The frame is chosen from the identifier once, here. A later setId() rebuilds the layers but
// leaves the frame alone, so a new width takes effect when the saved layout is parsed again.
std::unique_ptr<IMenuBarWidget> makeSingleLine(const std::string& identifier) {
  double width = identifier == kConnections ? 50 : SingleLineView::defaultWidth();
  auto view = std::make_unique<SingleLineView>(widgetFrame(width));
  view->setId(identifier);
  return view;
}

// The narrow frame needs the connection count on both lines; with a different key on either line
// the full default width is kept for it. DoubleLineView::setUpLine() tests the same pair for its
// text width, so the two conditions must stay alike.
std::unique_ptr<IMenuBarWidget> makeDoubleLine(const std::string& upper, const std::string& lower) {
  double width = upper == kConnections && lower == kConnections ? 50 : DoubleLineView::defaultWidth();
  auto view = std::make_unique<DoubleLineView>(widgetFrame(width));
  view->setUpperIdentifier(upper);
  view->setLowerIdentifier(lower);
  return view;
}

// Without an identifier setId() is not called, and the view keeps the one it was constructed with.
std::unique_ptr<IMenuBarWidget> makeHistory(const std::optional<std::string>& identifier) {
  auto view = std::make_unique<HistoryView>(widgetFrame(64));
  if (identifier) view->setId(*identifier);
  return view;
}

std::unique_ptr<IMenuBarWidget> makeVertical(const std::optional<std::string>& identifier) {
  auto view = std::make_unique<VerticalView>(widgetFrame(32));
  if (identifier) view->setId(*identifier);
  return view;
}

}  // namespace

MenuBarController::MenuBarController() : MenuBarController(Settings::menuBarString()) {}

MenuBarController::MenuBarController(const std::string& layout) {
  owned_ = parse(layout);
  // Identifier setters save through the delegate, so linking the widgets during the parse would
  // write the setting from an unfinished row. No request is taken yet either: that starts with
  // setProcessor() and setConnectionCounter().
  for (auto& widget : owned_) widget->setDelegate(this);
  refreshLists();
}

// The delegates are cut before the widgets are deleted, so a widget cannot reach saveLayout()
// while it goes and have the layout written from widgets_, whose pointers are dying.
MenuBarController::~MenuBarController() {
  // Deleting a view takes it out of the host it is lent to.
  for (auto& widget : owned_) widget->setDelegate(nullptr);
  owned_.clear();
}

// Has to run after each insertion, removal or swap and before width(), serialize() or shows(),
// which read the copies and not owned_. The vectors are refilled in place: a reference from
// widgets() sees the new row, but iterators into it are invalid.
void MenuBarController::refreshLists() {
  widgets_.clear();
  views_.clear();
  for (auto& widget : owned_) {
    widgets_.push_back(widget.get());
    views_.push_back(widget.get());
  }
}

double MenuBarController::width() const {
  double total = 0;
  for (const platform::View* view : views_) total += view->frame().width();
  return total;
}

// Separators stand only between entries, so parsing the result meets no empty entry. A download
// line, a separator and a double line give "0,N_S_DL;4;1,N_S_UL,N_S_DL".
std::string MenuBarController::serialize() const {
  std::string layout;
  for (std::size_t i = 0; i < widgets_.size(); ++i) {
    if (i > 0) layout += MenuBarUtils::separator;
    layout += widgets_[i]->serialize();
  }
  return layout;
}

void MenuBarController::saveLayout() {
  Settings::menuBarString.set(serialize());
  followShownKeys();
}

void MenuBarController::setProcessor(std::weak_ptr<Sondex::IProcessorController> processor) {
  processor_ = std::move(processor);
  // The request of the earlier processor has to go first: followShownKeys() asks for one only when
  // none is held, so the old one would otherwise stay in place.
  tasks_.reset();
  followShownKeys();
}

void MenuBarController::setConnectionCounter(std::function<Sondex::SamplingRequest()> request) {
  connectionCounter_ = std::move(request);
  connections_.reset();
  followShownKeys();
}

// Compares whole keys as the widgets report them, not the serialized entries; an empty row shows
// nothing.
bool MenuBarController::shows(const std::string& key) const {
  return std::any_of(widgets_.begin(), widgets_.end(), [&](const IMenuBarWidget* widget) {
    std::vector<std::string> keys = widget->shownKeys();
    return std::find(keys.begin(), keys.end(), key) != keys.end();
  });
}

// Can be called again at will: a request already held is kept, not taken twice. If the processor
// is gone or the counter hands out an empty request, nothing is held and the next call tries
// again. Removing the last widget that shows "CONNECTIONS" makes shows() false, which releases
// that request.
void MenuBarController::followShownKeys() {
  if (!shows(Sondex::Processor::tasks)) {
    tasks_.reset();
  } else if (!tasks_) {
    if (auto processor = processor_.lock()) tasks_ = processor->requestTasks();
  }
  if (!shows(kConnections)) {
    connections_.reset();
  } else if (!connections_ && connectionCounter_) {
    connections_ = connectionCounter_();
  }
}

void MenuBarController::removeWidget(std::size_t index) {
  if (index >= owned_.size()) return;
  // The erase deletes the widget, so widgets_ and views_ hold a dangling pointer until
  // refreshLists() has run; saving before it would serialize a deleted object.
  owned_.erase(owned_.begin() + static_cast<std::ptrdiff_t>(index));
  refreshLists();
  saveLayout();
}

void MenuBarController::insertWidget(const std::string& kind, std::size_t index) {
  // An index equal to the size is valid and appends: a row of 3 widgets takes 0 to 3.
  if (index > owned_.size()) {
    platform::logWarning(kCategory, "No widget inserted at {}: the row has {} widgets", index, owned_.size());
    return;
  }
  auto widget = makeDefaultWidget(kind);
  if (!widget) return;
  // Set after makeDefaultWidget() has given the widget its identifiers, so those setters do not
  // save through this controller and the insertion is saved once, below.
  widget->setDelegate(this);
  owned_.insert(owned_.begin() + static_cast<std::ptrdiff_t>(index), std::move(widget));
  refreshLists();
  saveLayout();
}

// Both indices must name existing widgets, so unlike in insertWidget() the row's size itself is
// refused. Only the owning pointers change places; the widgets keep their addresses and delegates.
void MenuBarController::swapWidgets(std::size_t from, std::size_t to) {
  if (from >= owned_.size() || to >= owned_.size()) {
    platform::logWarning(kCategory, "Widgets {} and {} not swapped: the row has {} widgets", from, to, owned_.size());
    return;
  }
  std::swap(owned_[from], owned_[to]);
  refreshLists();
  saveLayout();
}

// Goes through the entries from left to right and keeps what it can build: "9;4;0,N_S_UL" logs and
// skips "9", then yields a separator and a single line. An empty layout is split into one empty
// entry, which is skipped as unknown, and so ends in the default row.
std::vector<std::unique_ptr<IMenuBarWidget>> MenuBarController::parse(const std::string& layout) {
  std::vector<std::unique_ptr<IMenuBarWidget>> row;
  std::vector<std::string> entries = split(layout, MenuBarUtils::separator);
  // A stored string may hold a million entries: a bounded number of lines.
  platform::LogLimit unknownKinds(loggedMistakes), wrongKeys(loggedMistakes);
  for (std::size_t i = 0; i < entries.size(); ++i) {
    const std::string& entry = entries[i];
    std::vector<std::string> fields = split(entry, MenuBarUtils::fieldSeparator);
    std::string kind = fields.front();
    std::vector<std::string> parameters(fields.begin() + 1, fields.end());
    if (!ViewIdentifier::isKnown(kind)) {
      if (unknownKinds.admit()) {
        platform::logWarning(kCategory, "Layout entry {} {} is no widget kind (\"0\" to \"6\"); it is left out", i + 1,
                             quoted(entry));
      }
      continue;
    }
    // Checked after the kind, so skipped entries do not count towards the limit. Exactly 64 known
    // entries pass without a warning; the 65th known one ends the loop.
    if (row.size() == maxWidgets) {
      platform::logWarning(kCategory, "The layout has more than {} widgets; the rest are left out", maxWidgets);
      break;
    }
    // admit() is asked only on a mismatch, so the limit counts mistakes and not entries.
    if (parameters.size() != keysOf(kind) && wrongKeys.admit()) {
      platform::logWarning(kCategory, "Layout entry {} {} has {} keys where its kind takes {}; using what fits", i + 1,
                           quoted(entry), parameters.size(), keysOf(kind));
    }
    // isKnown() and makeWidget() must agree on the kinds: one that passes the check above but is
    // not built would put a null pointer in the row, which the constructor dereferences.
    row.push_back(makeWidget(kind, parameters));
  }
  if (unknownKinds.unlogged() > 0) {
    platform::logWarning(kCategory, "{} more layout entries are no widget kind; they are left out",
                         unknownKinds.unlogged());
  }
  if (wrongKeys.unlogged() > 0) {
    platform::logWarning(kCategory, "{} more layout entries have more or fewer keys than their kind takes",
                         wrongKeys.unlogged());
  }
  if (row.empty()) {
    platform::logWarning(kCategory, "The layout {} has no widget; showing the default row {}", quoted(layout),
                         Settings::menuBarString.fallback);
    // The fallback layout must itself yield a widget, or this recursion would not end.
    return parse(Settings::menuBarString.fallback);
  }
  return row;
}

// With one key too many the first is dropped: "1,x,N_S_UL,N_S_DL" arrives as three keys and uses
// the last two. Other wrong counts use none of the keys, so "1,N_S_UL" becomes the default upload
// and download pair. The kinds without an identifier ignore their parameters.
std::unique_ptr<IMenuBarWidget> MenuBarController::makeWidget(const std::string& kind,
                                                              const std::vector<std::string>& parameters) {
  const auto& p = parameters;
  if (kind == ViewIdentifier::singleLine) {
    if (p.size() == 1) return makeSingleLine(p[0]);
    if (p.size() == 2) return makeSingleLine(p[1]);
    return makeSingleLine(kDownload);
  }
  if (kind == ViewIdentifier::doubleLine) {
    if (p.size() == 2) return makeDoubleLine(p[0], p[1]);
    if (p.size() == 3) return makeDoubleLine(p[1], p[2]);
    return makeDoubleLine(kUpload, kDownload);
  }
  if (kind == ViewIdentifier::history || kind == ViewIdentifier::vertical) {
    std::optional<std::string> identifier;
    if (p.size() == 1) identifier = p[0];
    if (p.size() == 2) identifier = p[1];
    return kind == ViewIdentifier::history ? makeHistory(identifier) : makeVertical(identifier);
  }
  if (kind == ViewIdentifier::separator) return std::make_unique<SeparatorView>(widgetFrame(16));
  if (kind == ViewIdentifier::margin) return std::make_unique<MarginView>(widgetFrame(8));
  if (kind == ViewIdentifier::flag) return std::make_unique<FlagView>(widgetFrame(20));
  return nullptr;
}

std::unique_ptr<IMenuBarWidget> MenuBarController::makeEntryWidget(const std::string& entry) {
  std::vector<std::string> fields = split(entry, MenuBarUtils::fieldSeparator);
  // Copied out before the erase, which moves the keys down into the first place.
  const std::string kind = fields.front();
  fields.erase(fields.begin());
  return makeWidget(kind, fields);
}

std::unique_ptr<IMenuBarWidget> MenuBarController::makeDefaultWidget(const std::string& kind) {
  if (kind == ViewIdentifier::singleLine) {
    // No setId() here: the new line keeps the identifier SingleLineView starts with, while the
    // other kinds that show data are given theirs explicitly.
    return std::make_unique<SingleLineView>(widgetFrame(SingleLineView::defaultWidth()));
  }
  if (kind == ViewIdentifier::doubleLine) return makeDoubleLine(kUpload, kDownload);
  if (kind == ViewIdentifier::separator) return std::make_unique<SeparatorView>(widgetFrame(16));
  if (kind == ViewIdentifier::margin) return std::make_unique<MarginView>(widgetFrame(8));
  if (kind == ViewIdentifier::flag) return std::make_unique<FlagView>(widgetFrame(20));
  if (kind == ViewIdentifier::history) return makeHistory(kDownload);
  if (kind == ViewIdentifier::vertical) return makeVertical(kDownload);
  return nullptr;
}

}  // namespace Ostravo
