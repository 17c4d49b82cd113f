#pragma once
// The overview page: the current interface's name and connection type, its
// IPv4 address, the public address with its country's flag, the upload and
// download rates (the same texts as the overlay: the store's bytes per
// second in the current unit, never divided by the interval again), the
// traffic of today and this month, the number of open TCP and UDP
// connections (counted without name lookups), and the rate history graph
// (bytes per second, labels at a scale of 1). While shown it redraws on
// every tick and on "IpDidChange"; with its
// window hidden a tick changes nothing.
//
// Two tiles show the process names that sent and received the most since
// the helper program's previous answer (the helper bridge's items), with
// their rates per second (the bytes divided by the refresh interval) and an
// icon: the application's when a desktop entry is named like the process,
// else a question mark. Both tiles are hidden while the helper does not run
// (asked at most once per interval) or per-process traffic is switched off;
// they follow "DidChangeProcessSettings". With no items, the names are
// emptied and the rates and icons keep what they showed.
// Main thread only.

#include <QPointer>
#include <memory>

#include "Ostravo_Pro/Core/Observation.h"
#include "Ostravo_Pro/Windows/Page.h"
#include "Sondex/System/ProcessorController.h"
#include "Vistel/Controls/SimpleTileView.h"
#include "Vistel/Graphs/GraphView.h"
#include "platform/ui/Controls.h"

namespace Ostravo {

class OverviewViewController final : public ObservingPage {
 public:
  ~OverviewViewController() override;

  QPointer<platform::TextField> adapterName, externalIp, localIp, download, upload, tcp, udp, trafficToday,
      trafficMonth, topUploadName, topDownloadName, topUpload, topDownload;
  QPointer<platform::ImageView> connectionType, uploadIcon, downloadIcon, appUpload, appDownload;
  QPointer<Vistel::SimpleTileView> tileUpload, tileDownload;
  QPointer<Vistel::GraphView> graph;

  void loadView() override;
  void viewDidLoad() override;
  void viewDidAppear() override;
  void viewDidDisappear() override;
  // Observer: one full update after every tick.
  void update() override;

  void fullUpdate();
  void setupGraph();
  void updateGraph();
  void updateRates();
  void updateTraffic();
  void updateConnections();
  void updateAdapter();
  // The public address; set from the main loop.
  void refreshIp();
  // The top-application tiles.
  void updateTopApps();

 private:
  NotificationRegistrations observations_;
  // The helper is asked every refresh while the top applications show.
  Sondex::SamplingRequest rates_;
};

}  // namespace Ostravo
