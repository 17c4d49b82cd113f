/*
 * Switches login at start on and off through autostart entries and does the housekeeping due at
 * launch. One controller registers a separate launcher program: it looks for obstacles first, then
 * writes the entry, and shows the user a localized reason when either step fails. The other
 * registers the running program itself and takes over from a former launcher entry. Neither keeps
 * an on/off flag of its own; the state is asked of the login item each time. Both use their login
 * item without a null check, so it must be given.
 */
#include "Hostara/LoginItems/AutoStartController.h"

#include <QApplication>
#include <QMessageBox>

#include "Hostara/Apps/Apps.h"
#include "Hostara/Notifications/DistributedNotifications.h"
#include "Hostara/Resources.h"
#include "platform/core/Log.h"
#include "platform/qt/RunningApplications.h"
#include "platform/ui/HostingView.h"

namespace Hostara {

namespace fs = std::filesystem;

namespace {
constexpr const char* kCategory = "Hostara/login";
constexpr const char* kQuitNotification = "killme";

// "com.example.Launcher" gives "Launcher"; an identifier without a dot comes back whole.
std::string lastComponent(const std::string& identifier) {
  auto dot = identifier.rfind('.');
  return dot == std::string::npos ? identifier : identifier.substr(dot + 1);
}

// The localized text of the key with each "%@" replaced by the next value.
std::string text(const char* key, std::initializer_list<std::string> values = {}) {
  std::string result = bundle().localizedString(key);
  std::size_t from = 0;
  for (const auto& value : values) {
    // The search resumes after the inserted value, so a "%@" inside a value, such as a path, is
    // not replaced in turn. "%@: %@" with "/a" and "full" becomes "/a: full". Surplus values are
    // dropped, and surplus markers stay in the text.
    auto at = result.find("%@", from);
    if (at == std::string::npos) break;
    result.replace(at, 2, value);
    from = at + value.size();
  }
  return result;
}

// Turns a failure into a sentence for the user, filling in the path or reason where the message
// has a place for it. No problem gives an empty text.
std::string describe(const platform::LoginItemFailure& failure) {
  switch (failure.problem) {
    case platform::LoginItemProblem::none:
      return {};
    case platform::LoginItemProblem::noAutostartFolder:
      return text("LOGIN_NO_AUTOSTART_FOLDER");
    case platform::LoginItemProblem::foreignEntry:
      return text("LOGIN_FOREIGN_ENTRY", {failure.path});
    case platform::LoginItemProblem::unusableCommand:
      return text("LOGIN_UNUSABLE_COMMAND");
    case platform::LoginItemProblem::cannotWrite:
      return text("LOGIN_CANNOT_WRITE", {failure.path, failure.reason});
  }
  return {};
}

void showProblemBox(const std::string& message, const std::string& information) {
  platform::logWarning(kCategory, "{} {}", message, information);
  // Widgets need a QApplication. Without one, in a console program for example, the log line above
  // is the whole report.
  if (!qobject_cast<QApplication*>(QCoreApplication::instance())) return;
  // Allocated on the heap because show() returns at once and the box must outlive this function;
  // closing it deletes it.
  auto* box = new QMessageBox(QMessageBox::Warning, QString::fromStdString(message), QString::fromStdString(message));
  box->setObjectName(QStringLiteral("loginAtStartProblem"));
  box->setInformativeText(QString::fromStdString(information));
  box->setStandardButtons(QMessageBox::Ok);
  box->setAttribute(Qt::WA_DeleteOnClose);
  // Dark or light as the program's windows, not as Qt's own palette.
  platform::HostingView::followApplicationAppearance(box);
  box->show();
}
}  // namespace

// Uses the error code form of read_symlink, so an unreadable link gives an empty path and not an
// exception.
fs::path currentProgram() {
  std::error_code ec;
  fs::path self = fs::read_symlink("/proc/self/exe", ec);
  return ec ? fs::path() : self;
}

// When the program is /opt/app/bin/Main, "com.example.Launcher" gives /opt/app/bin/Launcher.
fs::path programBeside(const std::string& identifier) {
  return currentProgram().parent_path() / lastComponent(identifier);
}

// ---- Launcher login item ----

LoginItemAutoStartController::LoginItemAutoStartController(std::optional<std::string> bundleIdentifier,
                                                           std::string starterIdentifier)
    : LoginItemAutoStartController(
          bundleIdentifier, starterIdentifier,
          std::make_shared<platform::LoginItem>(starterIdentifier, lastComponent(starterIdentifier),
                                                std::vector<std::string>{programBeside(starterIdentifier).string(),
                                                                         "--application", currentProgram().string()})) {
}

// The other constructor delegates here with a login item it builds itself, so both start with the
// message box as the way to show problems.
LoginItemAutoStartController::LoginItemAutoStartController(std::optional<std::string> bundleIdentifier,
                                                           std::string starterIdentifier,
                                                           std::shared_ptr<platform::LoginItem> loginItem)
    : showProblem(&showProblemBox),
      starterIdentifier_(std::move(starterIdentifier)),
      bundleIdentifier_(std::move(bundleIdentifier)),
      loginItem_(std::move(loginItem)) {}

// Checks from the launcher to the entry and reports only the first obstacle found. Nothing is
// registered here.
std::optional<std::string> LoginItemAutoStartController::obstacle() const {
  const auto& command = loginItem_->command();
  std::error_code ec;
  // Without a program path there is only the identifier to name in the message; the next check can
  // name the path it looked at.
  if (command.empty() || command.front().empty()) return text("LOGIN_LAUNCHER_MISSING", {starterIdentifier_});
  // With the error code argument, a path that cannot be examined counts as missing instead of
  // throwing.
  if (!fs::is_regular_file(command.front(), ec)) return text("LOGIN_LAUNCHER_MISSING", {command.front()});
  auto failure = loginItem_->obstacle();
  if (failure.problem != platform::LoginItemProblem::none) return describe(failure);
  return std::nullopt;
}

std::vector<fs::path> LoginItemAutoStartController::launcherPrograms() const {
  std::vector<fs::path> programs;
  if (!loginItem_->command().empty()) programs.emplace_back(loginItem_->command().front());
  // The registered entry can name another program than this item's command, for instance when a
  // copy in another folder wrote it. When both are the same, the path is listed twice.
  if (auto registered = loginItem_->registeredCommand(); registered && !registered->empty()) {
    programs.emplace_back(registered->front());
  }
  return programs;
}

bool LoginItemAutoStartController::isEnabled() const {
  return loginItem_->status() == platform::LoginItemStatus::enabled;
}

void LoginItemAutoStartController::handleApplicationLaunch() {
  // Known by its identifier on the session bus, so that a launcher finds it
  // running wherever either program lies.
  if (bundleIdentifier_) platform::RunningApplications::claimBusName(*bundleIdentifier_);
  // The launcher is only told to quit when it is found running. The bundle identifier goes along
  // as the object, so a launcher can tell which application the message comes from.
  if (Apps::isRunning(starterIdentifier_, launcherPrograms()))
    DistributedNotifications::post(kQuitNotification, bundleIdentifier_);
}

void LoginItemAutoStartController::setEnabled(bool flag) {
  if (flag) {
    auto why = obstacle();
    // Registration is tried only when no obstacle was found, and lastFailure is read only after a
    // failed attempt. Either way the reason ends up in why, and one call below shows it.
    if (!why && !loginItem_->registerItem()) why = describe(loginItem_->lastFailure());
    if (why && showProblem) showProblem(text("LOGIN_PROBLEM"), *why);
  } else {
    // Switching off does not look for obstacles, so it is still attempted when the launcher
    // program is gone.
    loginItem_->unregisterItem();
  }
}

// ---- Main application ----

MainAppAutoStartController::MainAppAutoStartController(std::optional<std::string> starterIdentifier,
                                                       std::shared_ptr<platform::LoginItem> mainItem)
    : openSystemSettingsLoginItems(
          [] { platform::logInfo(kCategory, "login at start waits for approval in the desktop's startup settings"); }),
      makeLoginItemService(&MainAppAutoStartController::loginItemService),
      starterIdentifier_(std::move(starterIdentifier)),
      mainItem_(std::move(mainItem)) {}

// Without a starter identifier handleApplicationLaunch does nothing, until setStarterIdentifier
// supplies one.
MainAppAutoStartController::MainAppAutoStartController(std::shared_ptr<platform::LoginItem> mainItem)
    : MainAppAutoStartController(std::nullopt, std::move(mainItem)) {}

std::shared_ptr<platform::LoginItem> MainAppAutoStartController::mainApp(const std::string& identifier,
                                                                         const std::string& name) {
  // The command is the program alone, without arguments, unlike the launcher's entry.
  return std::make_shared<platform::LoginItem>(identifier, name, std::vector<std::string>{currentProgram().string()});
}

std::shared_ptr<platform::LoginItem> MainAppAutoStartController::loginItemService(const std::string& identifier) {
  // The command stays empty because handleApplicationLaunch only asks this item for its status and
  // unregisters it.
  return std::make_shared<platform::LoginItem>(identifier, lastComponent(identifier), std::vector<std::string>{});
}

bool MainAppAutoStartController::isEnabled() const { return mainItem_->status() == platform::LoginItemStatus::enabled; }

void MainAppAutoStartController::handleApplicationLaunch() {
  if (!starterIdentifier_) return;
  auto former = makeLoginItemService(*starterIdentifier_);
  // Only an entry that is switched on is moved, so a user who had login at start off keeps it off.
  // Once the former entry is gone, later launches end here as well, and switching the main item
  // off is not undone at the next start.
  if (former->status() != platform::LoginItemStatus::enabled) return;
  former->unregisterItem();
  mainItem_->registerItem();
}

void MainAppAutoStartController::setEnabled(bool flag) {
  // Checked before the flag is looked at: while approval is pending, switching off leads to the
  // settings too and leaves the entry alone.
  if (mainItem_->status() == platform::LoginItemStatus::requiresApproval) {
    if (openSystemSettingsLoginItems) openSystemSettingsLoginItems();
    return;
  }
  if (flag) {
    mainItem_->registerItem();
  } else {
    mainItem_->unregisterItem();
  }
}

// Goes straight to the login item, without the approval check that setEnabled makes. The launcher
// controller differs here: its enable and disable run through setEnabled.
void MainAppAutoStartController::enable() { mainItem_->registerItem(); }

void MainAppAutoStartController::disable() { mainItem_->unregisterItem(); }

}  // namespace Hostara
