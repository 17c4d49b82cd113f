/*
 * Shows the network connections as a wrapping grid of cards under a header with two counts and two
 * resolve switches. loadView builds the page; each reload asks the controller for the rows, fills
 * in the counts and replaces the model's content as a whole, and the card delegate reads the rows
 * back through the model's roles. The switches write straight to the settings, which the next
 * reload reads. Appearing starts the observing and takes a connection count request, and
 * disappearing ends both.
 */
#include "Ostravo_Pro/Windows/ConnectionsViewController.h"

#include <QCheckBox>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QLabel>
#include <QListView>
#include <QPainter>
#include <QStyledItemDelegate>
#include <QVBoxLayout>

#include "Baselith/DataProvider/NumberIdentifier.h"
#include "Baselith/Foundation/String.h"
#include "Ostravo_Pro/Core/Controller.h"
#include "Ostravo_Pro/Core/Settings.h"
#include "Sondex/Network/NetworkController.h"
#include "platform/core/Resources.h"
#include "platform/ui/HostingView.h"
#include "platform/ui/WindowDescription.h"

namespace Ostravo {
namespace {

QString localized(const char* key) { return QString::fromStdString(platform::mainBundle().localizedString(key)); }

// Paints one card: a rounded frame, the protocol in bold, the remote end
// elided to the card's width.
class CardDelegate final : public QStyledItemDelegate, public platform::DescribesDrawnTexts {
 public:
  using QStyledItemDelegate::QStyledItemDelegate;

  QSize sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const override {
    return {ConnectionsViewController::cardWidth, ConnectionsViewController::cardHeight};
  }

  void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    // The view uses one painter for its cards, so save and restore keep this card's pen, brush,
    // font and hint from the next one. The texts come from drawnTexts, so what is described and
    // what is painted share font, rectangle and elision.
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    const QPalette& palette = option.palette;
    painter->setPen(QPen(palette.color(QPalette::Mid), 1));
    painter->setBrush(palette.color(QPalette::AlternateBase));
    painter->drawRoundedRect(cardOf(option), 8, 8);
    for (const Text& text : drawnTexts(option, index)) {
      painter->setFont(text.font);
      painter->setPen(text.color);
      painter->drawText(text.rect, Qt::AlignLeft | Qt::AlignVCenter, text.text);
    }
    painter->restore();
  }

  // The protocol and the remote end as paint() draws them: each line's own
  // extent inside the card.
  std::vector<Text> drawnTexts(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    // The text area lies 12 inside the card, which itself lies 6 inside its cell, so a cell 200
    // wide would leave 200 - 12 - 24 = 164 for a line.
    const QRectF text = cardOf(option).adjusted(12, 12, -12, -12);
    QFont bold = option.font;
    bold.setBold(true);
    const QString header = index.data(ConnectionListModel::headerRole).toString();
    const QString foreign =
        QFontMetrics(option.font)
            .elidedText(index.data(ConnectionListModel::foreignRole).toString(), Qt::ElideMiddle, int(text.width()));
    // Centres a line in a row 20 high: a font 16 high starts 2 below the top. The width is that of
    // the text itself, capped at the text area.
    auto lineAt = [&](double top, const QFont& font, const QString& line) {
      const QFontMetrics metrics(font);
      const int width = std::min(metrics.horizontalAdvance(line), int(text.width()));
      return QRect(int(text.left()), int(top + (20 - metrics.height()) / 2.0), width, metrics.height());
    };
    // Secondary text in the palette's placeholder colour, which the
    // application's palettes keep readable on the card.
    return {{header, lineAt(text.top(), bold, header), option.palette.color(QPalette::Text), bold},
            {foreign, lineAt(text.top() + 28, option.font, foreign), option.palette.color(QPalette::PlaceholderText),
             option.font}};
  }

 private:
  static QRectF cardOf(const QStyleOptionViewItem& option) { return QRectF(option.rect).adjusted(6, 6, -6, -6); }
};

}  // namespace

// ---- Model ----

void ConnectionListModel::setConnections(std::vector<Sondex::NetworkConnection> connections) {
  // A full reset, with no matching of old rows to new ones. Views drop their indexes between the
  // two calls, so the vector may change only inside them.
  beginResetModel();
  connections_ = std::move(connections);
  endResetModel();
}

int ConnectionListModel::rowCount(const QModelIndex& parent) const {
  // The list is flat: a valid parent is itself a row and has no children.
  return parent.isValid() ? 0 : static_cast<int>(connections_.size());
}

QVariant ConnectionListModel::data(const QModelIndex& index, int role) const {
  // An index kept from a longer, earlier list gets an empty value instead of a read past the end.
  if (!index.isValid() || index.row() >= rowCount()) return {};
  const auto& row = connections_[static_cast<std::size_t>(index.row())];
  switch (role) {
    case headerRole:
    case Qt::AccessibleTextRole:
      if (!row.networkProtocol) return QString();
      return localized(*row.networkProtocol == Sondex::NetworkProtocol::tcp ? "TCP_CONNECTION" : "UDP_CONNECTION");
    case foreignRole:
    case Qt::DisplayRole:
      return QString::fromStdString(ConnectionsViewController::foreignText(row));
    default:
      return {};
  }
}

std::string ConnectionsViewController::foreignText(const Sondex::NetworkConnection& connection) {
  if (!connection.foreign) return localized("UNKNOWN_DESTINATION").toStdString();
  QString text = QString::fromStdString(*connection.foreign);
  QString clean;
  clean.reserve(text.size());
  // Control and format characters, such as a line break or a right-to-left override, would disturb
  // the one-line text, so they are dropped. Surrogate halves have a category of their own and
  // stay, which keeps their pairs whole.
  for (QChar c : text) {
    const auto category = c.category();
    if (category == QChar::Other_Control || category == QChar::Other_Format) continue;
    clean.append(c);
  }
  return clean.toStdString();
}

// ---- Page ----

void ConnectionsViewController::loadView() {
  auto* panel = new QWidget;
  auto* layout = new QVBoxLayout(panel);
  layout->setContentsMargins(16, 12, 16, 12);
  auto* header = new QHBoxLayout;
  auto addPair = [&](const char* key, QPointer<QLabel>& value) {
    auto* caption = new QLabel(localized(key));
    header->addWidget(caption);
    value = new QLabel(QString::fromStdString(Baselith::String::placeholder()));
    QFont bold = value->font();
    bold.setBold(true);
    value->setFont(bold);
    // Room for six digits, so that a larger count does not push the row out.
    value->setMinimumWidth(QFontMetrics(bold).horizontalAdvance(QStringLiteral("000000")));
    header->addWidget(value);
    header->addSpacing(16);
  };
  addPair("CONNECTIONS_NOW", totalConnections);
  totalConnections->setObjectName(QStringLiteral("totalConnections"));
  addPair("CONNECTIONS_MAX", maxConnections);
  maxConnections->setObjectName(QStringLiteral("maxConnections"));
  header->addStretch(1);
  resolveHost = new QCheckBox(localized("RESOLVE_HOSTS"));
  resolveHost->setObjectName(QStringLiteral("resolveHost"));
  // Unlike toggled, clicked does not fire on setChecked, so viewWillAppear can set the box without
  // writing the setting back.
  QObject::connect(resolveHost, &QCheckBox::clicked, [](bool on) { Settings::resolveHost.set(on); });
  header->addWidget(resolveHost);
  resolveProtocol = new QCheckBox(localized("RESOLVE_SERVICES"));
  resolveProtocol->setObjectName(QStringLiteral("resolveProtocol"));
  QObject::connect(resolveProtocol, &QCheckBox::clicked, [](bool on) { Settings::resolveProtocol.set(on); });
  header->addWidget(resolveProtocol);
  layout->addLayout(header);

  auto* list = new QListView;
  list->setObjectName(QStringLiteral("connectionCards"));
  list->setViewMode(QListView::IconMode);
  list->setFlow(QListView::LeftToRight);
  list->setWrapping(true);
  list->setResizeMode(QListView::Adjust);
  list->setMovement(QListView::Static);
  // The delegate's sizeHint is the same for each card, so the list need not measure them one by
  // one.
  list->setUniformItemSizes(true);
  list->setSpacing(0);
  list->setSelectionMode(QAbstractItemView::NoSelection);
  list->setGridSize(QSize(cardWidth, cardHeight));
  // The list takes ownership of neither delegate nor model: the delegate is freed as the list's
  // child, while model_ belongs to this controller.
  list->setItemDelegate(new CardDelegate(list));
  list->setModel(&model_);
  collectionView = list;
  layout->addWidget(list, 1);
  auto* host = new platform::HostingView(panel, platform::Rect::make(0, 0, 690, 600));
  // Narrower than its row of counts and switches the pane scrolls, rather
  // than cut their texts.
  host->setMinimumSize(panel->minimumSizeHint());
  setView(host);
}

void ConnectionsViewController::viewWillAppear() {
  // The page has to be built first, since the two checkboxes come into being in loadView.
  view();
  resolveHost->setChecked(Settings::resolveHost());
  resolveProtocol->setChecked(Settings::resolveProtocol());
  startObserving();
  if (const auto& c = controller()) connectionCount_ = c->requestConnectionCount();
  reloadConnections();
}

void ConnectionsViewController::viewDidDisappear() {
  stopObserving();
  // Lets go of what viewWillAppear took from the controller, so it is held only between appearing
  // and disappearing.
  connectionCount_.reset();
}

void ConnectionsViewController::update() { reloadConnections(); }

void ConnectionsViewController::reloadConnections() {
  view();
  const auto& c = controller();
  std::vector<Sondex::NetworkConnection> rows;
  if (c) rows = c->connections().connections(Settings::resolveHost(), Settings::resolveProtocol());
  // The total is the number of rows listed, read before they are moved into the model. The maximum
  // comes from the store's identifier instead, and stays the placeholder without a controller, an
  // identifier or a recorded maximum.
  totalConnections->setText(QString::number(rows.size()));
  QString max = QString::fromStdString(Baselith::String::placeholder());
  if (c) {
    if (auto id = c->container().store().typedIdentifier<Baselith::NumberIdentifier>(Sondex::Network::connections))
      if (auto top = id->max()) max = QString::fromStdString(top->description());
  }
  maxConnections->setText(max);
  model_.setConnections(std::move(rows));
}

}  // namespace Ostravo
