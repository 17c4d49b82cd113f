#pragma once
// The connections page: the computer's open TCP and UDP connections as a
// grid of cards (protocol, remote end), with the number of connections, the
// store's maximum of it, and two check boxes for the resolution of host and
// service names. Read anew on every tick while shown.
//
// - The grid is one list view painting cards through a delegate: only the
//   visible cards are drawn and no widget is made per connection, so 10,000
//   connections cost 10,000 rows of data, not widgets.
// - The check boxes show the stored settings whenever the page appears, and
//   a click stores the setting (it shows from the next tick on).
// - While shown it asks the controller for the connection count, so the
//   store's count, and with it the maximum, is kept from then on.
// - Remote names from reverse lookups are outside text: control and
//   formatting characters are taken out, and a long name is elided.
// Main thread only.

#include <QAbstractListModel>
#include <QPointer>
#include <string>
#include <vector>

#include "Ostravo_Pro/Windows/Page.h"
#include "Sondex/Connections/NetworkConnection.h"
#include "Sondex/System/ProcessorController.h"

class QCheckBox;
class QLabel;
class QListView;

namespace Ostravo {

// The cards' data: one row per connection, the card's two lines as text.
class ConnectionListModel final : public QAbstractListModel {
 public:
  static constexpr int headerRole = Qt::UserRole + 1;
  static constexpr int foreignRole = Qt::UserRole + 2;

  void setConnections(std::vector<Sondex::NetworkConnection> connections);
  const std::vector<Sondex::NetworkConnection>& connections() const { return connections_; }
  int rowCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role) const override;

 private:
  std::vector<Sondex::NetworkConnection> connections_;
};

class ConnectionsViewController final : public ObservingPage {
 public:
  static constexpr int cardWidth = 192;
  static constexpr int cardHeight = 106;

  QPointer<QLabel> totalConnections, maxConnections;
  QPointer<QCheckBox> resolveHost, resolveProtocol;
  QPointer<QListView> collectionView;

  void loadView() override;
  void viewWillAppear() override;
  void viewDidDisappear() override;
  // Observer: after every tick.
  void update() override;
  void reloadConnections();
  const ConnectionListModel& model() const { return model_; }

  // The card's remote-end line: the text without control or formatting
  // characters ("UNKNOWN_DESTINATION" without one).
  static std::string foreignText(const Sondex::NetworkConnection& connection);

 private:
  ConnectionListModel model_;
  Sondex::SamplingRequest connectionCount_;
};

}  // namespace Ostravo
