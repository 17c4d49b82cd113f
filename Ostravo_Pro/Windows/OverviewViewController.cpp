/*
 * Builds the overview page in code and keeps its texts, tiles and graph in step with the
 * controller. The views are made once in loadView; setupGraph then adds two curves, upload before
 * download, and updateGraph relies on that order. Appearing starts the notifications, the helper
 * request and the controller's ticks, and disappearing ends them. A tick runs fullUpdate, which
 * passes the work to one update method per part of the page. Without an adapter the rates become
 * placeholders and the graph keeps its last curves. The public address takes its own path, posted
 * to the main run loop.
 */
#include "Ostravo_Pro/Windows/OverviewViewController.h"

#include <algorithm>
#include <climits>
#include <utility>
#include <vector>

#include "Baselith/Foundation/DiskUtilities.h"
#include "Baselith/Foundation/Images.h"
#include "Baselith/Foundation/String.h"
#include "Hostara/Applications/FileIconManager.h"
#include "Hostara/Apps/Apps.h"
#include "Hostara/Text/TextUtilities.h"
#include "Ostravo_Pro/Core/Controller.h"
#include "Ostravo_Pro/Core/DisplayText.h"
#include "Ostravo_Pro/Core/Identifiers.h"
#include "Ostravo_Pro/Core/Settings.h"
#include "Sondex/Network/NetworkController.h"
#include "Vistel/Graphs/CurvedLinePlotter.h"
#include "Vistel/Look/Constants.h"
#include "platform/core/Resources.h"
#include "platform/core/RunLoop.h"
#include "platform/core/Saturating.h"

namespace Ostravo {
namespace {

using platform::Rect;

std::string localized(const char* key) { return platform::mainBundle().localizedString(key); }

// The frame is provisional, since the column layout or the constraints place the field later. The
// placeholder stands until the first update writes a value.
platform::TextField* field(double size, platform::Font::Weight weight, const char* color = "labelColor") {
  auto* f = new platform::TextField(Rect::make(0, 0, 100, 18));
  f->setFont(platform::Font::system(size, weight));
  f->setTextColor(platform::Color::system(color));
  f->setStringValue(Baselith::String::placeholder());
  return f;
}

// The page's root: its texts in three columns and its two tiles side by
// side, all as wide as the page allows, so that the page fits a narrow
// pane without scrolling sideways (a text too long for its column ends in
// an ellipsis).
class ColumnsView final : public platform::FlippedView {
 public:
  using FlippedView::FlippedView;
  static constexpr double margin = 20, gap = 20;

  // Where a view stands: at `top`, over `span` of the three columns from
  // `column` (or, with `halves`, over one of two halves), `inset` in from
  // the column's left; `width` fixes its width (0: as wide as the columns).
  struct Place {
    // The columns count from 0, and a span takes in the gaps between its columns as well as the
    // columns themselves.
    int column = 0, span = 1;
    double top = 0, height = 0, inset = 0, width = 0;
    // With halves set, `column` is 0 for the left half or 1 for the right, and `span` stays 1.
    bool halves = false;
  };
  // Adds the view and remembers its place; layout() works out the frame from that place again
  // whenever the page changes size.
  void place(platform::View* view, const Place& where) {
    addSubview(view);
    places_.push_back({view, where});
  }

  void layout() override {
    FlippedView::layout();
    // At a width of 690 the room is 650. A third is then (650 - 40) / 3 = 203.3 wide and the
    // second one starts at x = 243.3; a half is (650 - 20) / 2 = 315 and the right one starts at x
    // = 355.
    const double room = std::max(0.0, bounds().width() - 2 * margin);
    for (const auto& [view, p] : places_) {
      // The QPointer turns null when its view is destroyed, so a view that has gone is passed
      // over.
      if (!view) continue;
      const int across = p.halves ? 2 : 3;
      const double column = (room - (across - 1) * gap) / across;
      const double x = margin + p.column * (column + gap) + p.inset;
      // The inset is taken off the width too, so an indented text still ends at its column's right
      // edge. A fixed width ignores both span and inset.
      const double width = p.width > 0 ? p.width : p.span * column + (p.span - 1) * gap - p.inset;
      view->setFrame(Rect::make(x, p.top, std::max(0.0, width), p.height));
    }
  }

 private:
  std::vector<std::pair<QPointer<platform::View>, Place>> places_;
};

// A caption over a value, in a column of the page.
platform::TextField* captioned(ColumnsView& root, const char* key, int column, int span, double y, double inset = 0) {
  // The caption keeps its text for good, so the caller gets only the value field back, to be
  // filled by the update methods.
  auto* caption = field(11, platform::Font::Weight::Regular, "secondaryLabelColor");
  caption->setStringValue(localized(key));
  root.place(caption, {.column = column, .span = span, .top = y, .height = 16, .inset = inset});
  auto* value = field(16, platform::Font::Weight::Semibold);
  // The value starts one point below the 16-point caption: for y = 120 the caption covers 120 to
  // 136 and the value 137 to 159.
  root.place(value, {.column = column, .span = span, .top = y + 17, .height = 22, .inset = inset});
  return value;
}

// The icon of the application the process runs (its executable against the
// programs of the desktop entries), else a question mark.
platform::ImageRef applicationIcon(std::uint64_t pid) {
  // The pid is clamped before the cast, because a value above LONG_MAX would not fit a long and
  // could come out negative.
  if (auto identifier = Hostara::Apps::applicationOfProcess(static_cast<long>(std::min<std::uint64_t>(pid, LONG_MAX))))
    return Hostara::FileIconManager::shared().iconNamed(*identifier);
  return Baselith::Images::symbol("questionmark.app.fill");
}

}  // namespace

// A page destroyed while still shown is taken off the controller's observers by the base class's
// destructor.
OverviewViewController::~OverviewViewController() = default;

void OverviewViewController::loadView() {
  auto* root = new ColumnsView(Rect::make(0, 0, 690, 600));
  // Lower than this the pane scrolls down: the graph needs some height.
  // Across, the columns narrow with the pane down to the window's minimum.
  root->setMinimumSize(380, 470);
  setView(root);
  connectionType = new platform::ImageView(Rect::make(0, 0, 22, 22));
  // The symbol and the name are pinned to the page's edges instead of standing in columns, so a
  // long name can use the full width. Negative trailing and bottom values count inwards from the
  // far edge.
  platform::addConstrainedSubview(*root, connectionType, {.top = 20, .leading = 20, .width = 22, .height = 22});
  adapterName = field(20, platform::Font::Weight::Bold);
  adapterName->setStringValue(localized("UNKNOWN_IDENTIFIER"));
  platform::addConstrainedSubview(*root, adapterName, {.top = 18, .leading = 50, .trailing = -20, .height = 26});
  localIp = captioned(*root, "LOCAL_ADDRESS", 0, 1, 60);
  externalIp = captioned(*root, "PUBLIC_ADDRESS", 1, 2, 60);
  upload = captioned(*root, "UPLOAD", 0, 1, 120, 24);
  download = captioned(*root, "DOWNLOAD", 1, 1, 120, 24);
  // The icon fills the 24-point inset left free by the two rate texts. At top 139 and 18 high its
  // middle is at 148, the same as that of the 22-point value starting at 137.
  uploadIcon = new platform::ImageView(Rect::make(0, 0, 18, 18), Baselith::Images::symbol("arrow.up.circle.fill"));
  root->place(uploadIcon, {.column = 0, .top = 139, .height = 18, .width = 18});
  downloadIcon = new platform::ImageView(Rect::make(0, 0, 18, 18), Baselith::Images::symbol("arrow.down.circle.fill"));
  root->place(downloadIcon, {.column = 1, .top = 139, .height = 18, .width = 18});
  trafficToday = captioned(*root, "TRAFFIC_TODAY", 0, 1, 180);
  trafficMonth = captioned(*root, "TRAFFIC_MONTH", 1, 1, 180);
  tcp = captioned(*root, "TCP_CONNECTIONS", 2, 1, 120);
  udp = captioned(*root, "UDP_CONNECTIONS", 2, 1, 180);
  // Builds one tile and stores its three views in the members passed by reference, so that both
  // directions share the same layout.
  auto tile = [&](int half, QPointer<platform::ImageView>& icon, QPointer<platform::TextField>& name,
                  QPointer<platform::TextField>& rate) {
    auto* t = new Vistel::SimpleTileView(Rect::make(0, 0, 315, 52));
    t->setDisableInteraction(true);
    icon = new platform::ImageView(Rect::make(0, 0, 32, 32), Baselith::Images::symbol("questionmark.app.fill"));
    platform::addConstrainedSubview(*t, icon, {.top = 10, .leading = 10, .width = 32, .height = 32});
    name = field(13, platform::Font::Weight::Semibold);
    // The name starts empty instead of with the placeholder, as updateTopApps leaves it when there
    // are no items.
    name->setStringValue("");
    platform::addConstrainedSubview(*t, name, {.top = 8, .leading = 52, .trailing = -10, .height = 18});
    rate = field(12, platform::Font::Weight::Regular, "secondaryLabelColor");
    platform::addConstrainedSubview(*t, rate, {.top = 27, .leading = 52, .trailing = -10, .height = 18});
    // Hidden until updateTopApps has found the helper running and per-process traffic switched on.
    t->setHiddenView(true);
    root->place(t, {.column = half, .top = 240, .height = 52, .halves = true});
    return t;
  };
  tileUpload = tile(0, appUpload, topUploadName, topUpload);
  tileDownload = tile(1, appDownload, topDownloadName, topDownload);
  graph = new Vistel::GraphView(Rect::make(0, 0, 650, 240));
  // The graph takes the height that is left: at the minimum of 470 points that is 470 - 304 - 20 =
  // 146.
  platform::addConstrainedSubview(*root, graph, {.top = 304, .leading = 20, .bottom = -20, .trailing = -20});
}

void OverviewViewController::viewDidLoad() { setupGraph(); }

void OverviewViewController::viewDidAppear() {
  // Cleared first, so that a second appearance without a disappearance between them does not
  // register the handlers twice.
  observations_.removeAll();
  observations_.observe(Settings::Names::ipDidChange, [this] { refreshIp(); });
  observations_.observe(Settings::Names::didChangeProcessSettings, [this] { updateTopApps(); });
  // One request is enough for the whole time on screen, so a held one is kept. It is dropped in
  // viewDidDisappear.
  if (controller() && !rates_) rates_ = controller()->helper().requestRates();
  startObserving();
  // Draws at once, so the page does not show placeholders or old figures until the next tick.
  fullUpdate();
}

void OverviewViewController::viewDidDisappear() {
  stopObserving();
  observations_.removeAll();
  rates_.reset();
}

void OverviewViewController::update() { fullUpdate(); }

void OverviewViewController::fullUpdate() {
  // This also covers a tick that arrives before the view is loaded, when the fields used below do
  // not exist yet.
  if (!canDraw()) return;
  updateGraph();
  updateRates();
  updateTraffic();
  updateConnections();
  updateAdapter();
  updateTopApps();
}

void OverviewViewController::setupGraph() {
  // Running the setup again replaces the curves instead of stacking new ones on the old.
  graph->removeAllPlotters();
  graph->gridOptions().drawBottomLine = false;
  graph->gridOptions().drawTopLine = false;
  // The range is set by hand in updateGraph, which needs one maximum for both curves.
  graph->setAutoCalculateMax(false);
  graph->setScaleMode(Vistel::ScaleMode::kilobytes);
  graph->fontOptions().font = platform::Font::system(10);
  graph->fontOptions().showMinValue = false;
  graph->fontOptions().showHalfValue = false;
  graph->setAutoGraphMode(Settings::bitMode() ? Vistel::AutoGraphMode::bitSpeed : Vistel::AutoGraphMode::byteSpeed);
  // The histories are bytes per second already: the labels take them as
  // they are, whatever the refresh interval.
  graph->setAutoGraphModeTextScale(1.0);
  graph->gridOptions().gridLineWidth = Vistel::Constants::onePixel();
  graph->gridOptions().horizontalSegments = 4;
  graph->gridOptions().verticalSegments = 4;
  graph->gridOptions().lineDashPhase = 3;
  graph->gridOptions().lineDashPattern = std::vector<double>{3.0, 3.0};
  // The order matters: updateGraph gives the upload history to the first plotter and the download
  // history to the second.
  for (const platform::Color& c : {Colors::upload(), Colors::download()}) {
    auto plotter = std::make_shared<Vistel::CurvedLinePlotter>(std::vector<platform::Color>{c, c}, true);
    plotter->fillColors = {c.withAlpha(0.2), c.withAlpha(0.1)};
    plotter->lineWidth = 2 * Vistel::Constants::onePixel();
    graph->addPlotter(plotter);
  }
}

void OverviewViewController::updateGraph() {
  const auto& c = controller();
  auto adapter = c ? c->adapter() : nullptr;
  if (!adapter || !graph) return;
  auto series = [](const std::vector<double>& values) {
    Vistel::Series out(values.begin(), values.end());
    return out;
  };
  const auto up = adapter->historyUpload();
  const auto down = adapter->historyDownload();
  // Both curves share the highest rate of either, so their heights can be compared. The floor of
  // 1024 keeps a nearly idle line low: peaks of 300 and 80 give a range of 1024, peaks of 300 and
  // 5000 give 5000.
  double top = 1024;
  for (double v : up) top = std::max(top, v);
  for (double v : down) top = std::max(top, v);
  // The range first: each new series queues one draw of its curve, which
  // takes the range current then. Only the labels follow the range here.
  graph->setMaxValue(top);
  if (auto first = graph->firstPlotter()) first->setData(series(up));
  if (auto second = graph->secondPlotter()) second->setData(series(down));
  graph->drawValueLabels();
}

void OverviewViewController::updateRates() {
  // The tints are set on every update, so they follow whatever the colour functions return at that
  // time.
  uploadIcon->setContentTintColor(Colors::upload());
  downloadIcon->setContentTintColor(Colors::download());
  const auto& c = controller();
  auto adapter = c ? c->adapter() : nullptr;
  // The same texts as the overlay and the row: the store's rates, per second.
  auto rate = [&](const char* key) {
    // This test also guards the store access below, since an adapter can only have come from a
    // controller that is not null.
    if (!adapter) return Baselith::String::placeholder();
    return DisplayText::rate(c->store().valueAs<std::uint64_t>(key));
  };
  download->setStringValue(rate(Sondex::Network::downloadSpeed));
  upload->setStringValue(rate(Sondex::Network::uploadSpeed));
}

void OverviewViewController::updateTraffic() {
  const auto& c = controller();
  if (!c) return;
  auto sum = [&](const char* downKey, const char* upKey) {
    auto down = c->container().rawValue(downKey);
    auto up = c->container().rawValue(upKey);
    // Both counters are needed: with one missing, the sum would pass off half the traffic as the
    // whole.
    if (!down || !up) return Baselith::String::placeholder();
    // The addition stops at the largest 64-bit value, where a plain one would wrap round to a
    // small total.
    return Baselith::DiskUtilities::sizeString(
        platform::saturatingAdd(down->unsignedLongLongValue(), up->unsignedLongLongValue()));
  };
  trafficToday->setStringValue(sum(Identifiers::todayDownloadKey, Identifiers::todayUploadKey));
  trafficMonth->setStringValue(sum(Identifiers::monthDownloadKey, Identifiers::monthUploadKey));
}

void OverviewViewController::updateConnections() {
  const auto& c = controller();
  if (!c) return;
  // Both numbers come from a single count, so they describe the same moment.
  const auto counts = c->connections().protocolCounts();
  tcp->setStringValue(std::to_string(counts.tcp));
  udp->setStringValue(std::to_string(counts.udp));
}

void OverviewViewController::updateAdapter() {
  const auto& c = controller();
  auto adapter = c ? c->adapter() : nullptr;
  // An adapter without a name gets the same text as no adapter at all.
  adapterName->setStringValue(adapter && adapter->name() ? *adapter->name() : localized("UNKNOWN_IDENTIFIER"));
  if (!adapter) {
    connectionType->setImage(Baselith::Images::symbol("wifi.slash"));
    localIp->setStringValue(localized("NO_ADAPTER"));
    refreshIp();
    return;
  }
  // Every type other than IEEE80211 gets the wired symbol.
  connectionType->setImage(Baselith::Images::symbol(
      adapter->type() == Sondex::AdapterType::IEEE80211 ? "wifi" : "rectangle.connected.to.line.below"));
  if (!adapter->ipv4()) return;
  localIp->setStringValue(*adapter->ipv4());
  refreshIp();
}

void OverviewViewController::updateTopApps() {
  const auto& c = controller();
  const bool running = c && c->helper().isHelperRunning();
  const bool hidden = !running || Settings::disableProcesses();
  tileUpload->setHiddenView(hidden);
  tileDownload->setHiddenView(hidden);
  // Only a stopped helper ends the update here. With per-process traffic switched off the hidden
  // tiles are still filled, so they hold current content when they are shown again.
  if (!running) return;
  const NetworkTrafficItems& items = c->helper().trafficItems();
  topUploadName->setStringValue("");
  topDownloadName->setStringValue("");
  if (items.empty()) return;
  // The pointer to member picks the figure to compare, so one search serves both directions. The
  // items must not be empty, or `top` would stay null; the return above sees to that.
  auto show = [&](std::uint64_t NetworkTrafficItem::*delta, platform::TextField& name, platform::TextField& rate,
                  platform::ImageView& icon) {
    // The first of the highest, in the items' order.
    const NetworkTrafficItem* top = nullptr;
    // With deltas of 500, 900 and 900 the second item wins. If every delta is 0, the first item is
    // shown with a rate of zero.
    for (const auto& [key, item] : items) {
      if (!top || (*item).*delta > (*top).*delta) top = item.get();
    }
    // The delta covers a whole refresh interval: 4096 bytes over 2 seconds are shown as 2048 bytes
    // per second.
    rate.setStringValue(
        Baselith::DiskUtilities::speedStringForInterval((*top).*delta, Settings::bitMode(), Settings::interval()));
    icon.setImage(applicationIcon(top->pid));
    name.setStringValue(top->name);
  };
  show(&NetworkTrafficItem::uploadDelta, *topUploadName, *topUpload, *appUpload);
  show(&NetworkTrafficItem::downloadDelta, *topDownloadName, *topDownload, *appDownload);
}

void OverviewViewController::refreshIp() {
  std::string text = DisplayText::publicAddress();
  // The posted task holds the field weakly and the text by value, not the page, so it does no harm
  // if the page is gone by the time it runs.
  QPointer<platform::TextField> target = externalIp;
  platform::mainRunLoop().post([target, text] {
    if (target) target->setStringValue(text);
  });
}

}  // namespace Ostravo
