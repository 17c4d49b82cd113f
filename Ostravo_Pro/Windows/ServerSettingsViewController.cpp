#include "Ostravo_Pro/Windows/ServerSettingsViewController.h"

#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "Auxilo/Agent/SentrelAgent.h"
#include "Auxilo/Shared/HelperNotifications.h"
#include "Hostara/Alerts/Alert.h"
#include "Hostara/Notifications/DistributedNotifications.h"
#include "Ostravo_Pro/Core/Settings.h"
#include "platform/core/Resources.h"
#include "platform/ui/HostingView.h"

namespace Ostravo {
namespace {

QString localized(const char* key) { return QString::fromStdString(platform::mainBundle().localizedString(key)); }

}  // namespace

ServerSettingsViewController::ServerSettingsViewController() : ServerSettingsViewController(HelperControl{}) {}

ServerSettingsViewController::ServerSettingsViewController(HelperControl helper) : helper_(std::move(helper)) {
  using Auxilo::SentrelAgent;
  // Each callback is filled in on its own, so a caller may replace just isRunning and keep
  // SentrelAgent for the rest. After these lines none is empty; the other methods rely on that and
  // call them unchecked, where an empty std::function would throw.
  if (!helper_.isInstalled) helper_.isInstalled = [] { return SentrelAgent::isInstalled(); };
  if (!helper_.isRunning) helper_.isRunning = [] { return SentrelAgent::isRunning(); };
  if (!helper_.launch) helper_.launch = [] { SentrelAgent::launch(); };
  if (!helper_.terminate) helper_.terminate = [] { SentrelAgent::terminate(); };
  if (!helper_.openDownloadPage) helper_.openDownloadPage = [] { SentrelAgent::openDownloadPage(); };
  if (!helper_.searchedFolders) helper_.searchedFolders = [] { return SentrelAgent::searchedFolders(); };
}

// Joins the folders with ", " and puts them where the text has its first "%@": folders /a and /b
// turn "Not in %@." into "Not in /a, /b.". A text without the marker gets a space and the list at
// its end.
std::string ServerSettingsViewController::notFoundText(const std::vector<std::filesystem::path>& folders) {
  std::string list;
  for (const auto& folder : folders) list += (list.empty() ? "" : ", ") + folder.string();
  std::string text = platform::mainBundle().localizedString("HELPER_NOT_FOUND");
  auto at = text.find("%@");
  return at == std::string::npos ? text + " " + list : text.replace(at, 2, list);
}

ServerSettingsViewController::~ServerSettingsViewController() {
  // Both observers capture this, so they must not outlive the page. A page whose view never loaded
  // has registered nothing and skips the call.
  if (observing_) Hostara::DistributedNotifications::removeObserver(this, std::nullopt);
}

void ServerSettingsViewController::loadView() {
  auto* panel = new QWidget;
  auto* layout = new QVBoxLayout(panel);
  layout->setContentsMargins(20, 20, 20, 20);
  layout->setSpacing(12);
  // Adding to the layout makes the panel the parent and owner of the box, and the order of the
  // calls is the order on the page.
  auto box = [&](const char* key, const char* name) {
    auto* b = new QCheckBox(localized(key));
    b->setObjectName(QString::fromUtf8(name));
    layout->addWidget(b);
    return b;
  };
  statusSwitch = box("HELPER_STATUS", "statusSwitch");
  // Connected to clicked, not toggled: clicked stays silent on setChecked(), so refresh() can move
  // the switch without launching or terminating the helper.
  QObject::connect(statusSwitch, &QCheckBox::clicked, [this](bool on) { stateSwitchChange(on); });
  notFound = new QLabel;
  notFound->setObjectName(QStringLiteral("notFound"));
  notFound->setWordWrap(true);
  // Keeps a folder name with characters such as "<" from being read as markup.
  notFound->setTextFormat(Qt::PlainText);
  notFound->setHidden(true);
  layout->addWidget(notFound);
  autoStart = box("HELPER_AUTO_START", "autoStart");
  QObject::connect(autoStart, &QCheckBox::clicked, [this](bool on) { autoStartChanged(on); });
  autoQuit = box("HELPER_AUTO_QUIT", "autoQuit");
  QObject::connect(autoQuit, &QCheckBox::clicked, [this](bool on) { autoQuitChanged(on); });
  help = new QPushButton(localized("HELPER_HELP"));
  help->setObjectName(QStringLiteral("help"));
  QObject::connect(help, &QPushButton::clicked, [this] { helpClicked(); });
  layout->addWidget(help, 0, Qt::AlignLeft);
  layout->addStretch(1);
  setView(new platform::HostingView(panel, platform::Rect::make(0, 0, 480, 200)));
}

void ServerSettingsViewController::viewDidLoad() {
  using Auxilo::HelperNotifications;
  // The announcement is the truth: a helper that says it stops may still be
  // running for a moment, so asking the system then would show it running.
  Hostara::DistributedNotifications::addObserver(
      this, [this](const Hostara::DistributedNotifications::Notification&) { refresh(true); },
      HelperNotifications::helperStarted());
  Hostara::DistributedNotifications::addObserver(
      this, [this](const Hostara::DistributedNotifications::Notification&) { refresh(false); },
      HelperNotifications::helperStopped());
  observing_ = true;
}

void ServerSettingsViewController::viewDidAppear() { refresh(); }

void ServerSettingsViewController::refresh(std::optional<bool> announced) {
  // Asks for the view first, because the control pointers used below are set in loadView().
  view();
  // An announcement wins over the system's answer: refresh(false) shows the switch off even if
  // isRunning() would still return true. Whether the helper is installed is asked afresh each
  // time.
  const bool running = announced ? *announced : helper_.isRunning();
  const bool installed = helper_.isInstalled();
  // Enabled and checked are independent: a helper that runs but is not found as installed shows a
  // switch that is on and disabled.
  statusSwitch->setEnabled(installed);
  statusSwitch->setChecked(running);
  if (!installed) notFound->setText(QString::fromStdString(notFoundText(helper_.searchedFolders())));
  notFound->setHidden(installed);
  autoStart->setChecked(Settings::autoStartServer());
  autoQuit->setChecked(Settings::autoQuitServer());
}

void ServerSettingsViewController::stateSwitchChange(bool on) {
  if (on)
    helper_.launch();
  else
    helper_.terminate();
  // Qt has already flipped the switch by now. This sets it to what isRunning() says, so a launch
  // that has not taken effect yet shows as off until the started announcement arrives.
  refresh();
}

void ServerSettingsViewController::autoStartChanged(bool on) { Settings::autoStartServer.set(on); }

void ServerSettingsViewController::autoQuitChanged(bool on) { Settings::autoQuitServer.set(on); }

void ServerSettingsViewController::helpClicked() {
  const std::string header = localized("TOOLKIT_SERVER_HEADER").toStdString();
  const std::string description = localized("TOOLKIT_SERVER_DESC").toStdString();
  const std::string close = localized("CLOSE").toStdString();
  // An installed helper needs no download: the box only explains it.
  if (helper_.isInstalled()) {
    Hostara::Alert::choose(header, description, {close});
    return;
  }
  // The answer is the index of the chosen button: 0 is the download button, 1 is close. Changing
  // the order of the list means changing this comparison too.
  if (Hostara::Alert::choose(header, description, {localized("DOWNLOAD_SERVER_SHORT").toStdString(), close}) == 0)
    helper_.openDownloadPage();
}

// Has to run before the settings window looks for this storyboard, as makePage() there returns
// null for one that is not registered.
void registerHelperSettingsScene() {
  platform::Storyboard::registerSingleScene<ServerSettingsViewController>(ServerSettingsViewController::storyboard);
}

}  // namespace Ostravo
