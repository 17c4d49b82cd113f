#include "Hostara/LoginItems/AutoStartController.h"

#include "Hostara/Apps/Apps.h"
#include "Hostara/Notifications/DistributedNotifications.h"
#include "platform/core/Log.h"

namespace Hostara {

namespace fs = std::filesystem;

namespace {
constexpr const char* kCategory = "Hostara/login";
constexpr const char* kQuitNotification = "killme";

std::string lastComponent(const std::string& identifier) {
  auto dot = identifier.rfind('.');
  return dot == std::string::npos ? identifier : identifier.substr(dot + 1);
}
}  // namespace

fs::path currentProgram() {
  std::error_code ec;
  fs::path self = fs::read_symlink("/proc/self/exe", ec);
  return ec ? fs::path() : self;
}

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

LoginItemAutoStartController::LoginItemAutoStartController(std::optional<std::string> bundleIdentifier,
                                                           std::string starterIdentifier,
                                                           std::shared_ptr<platform::LoginItem> loginItem)
    : starterIdentifier_(std::move(starterIdentifier)),
      bundleIdentifier_(std::move(bundleIdentifier)),
      loginItem_(std::move(loginItem)) {}

bool LoginItemAutoStartController::isEnabled() const {
  return loginItem_->status() == platform::LoginItemStatus::enabled;
}

void LoginItemAutoStartController::handleApplicationLaunch() {
  if (Apps::isRunning(starterIdentifier_)) DistributedNotifications::post(kQuitNotification, bundleIdentifier_);
}

void LoginItemAutoStartController::setEnabled(bool flag) {
  if (flag) {
    std::error_code ec;
    const auto& program = loginItem_->command().empty() ? std::string() : loginItem_->command().front();
    if (program.empty() || !fs::is_regular_file(program, ec)) {
      platform::logWarning(kCategory, "the launcher {} is missing; login at start stays off",
                           program.empty() ? starterIdentifier_ : program);
      return;
    }
    loginItem_->registerItem();
  } else {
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

MainAppAutoStartController::MainAppAutoStartController(std::shared_ptr<platform::LoginItem> mainItem)
    : MainAppAutoStartController(std::nullopt, std::move(mainItem)) {}

std::shared_ptr<platform::LoginItem> MainAppAutoStartController::mainApp(const std::string& identifier,
                                                                         const std::string& name) {
  return std::make_shared<platform::LoginItem>(identifier, name, std::vector<std::string>{currentProgram().string()});
}

std::shared_ptr<platform::LoginItem> MainAppAutoStartController::loginItemService(const std::string& identifier) {
  return std::make_shared<platform::LoginItem>(identifier, lastComponent(identifier), std::vector<std::string>{});
}

bool MainAppAutoStartController::isEnabled() const { return mainItem_->status() == platform::LoginItemStatus::enabled; }

void MainAppAutoStartController::handleApplicationLaunch() {
  if (!starterIdentifier_) return;
  auto former = makeLoginItemService(*starterIdentifier_);
  if (former->status() != platform::LoginItemStatus::enabled) return;
  former->unregisterItem();
  mainItem_->registerItem();
}

void MainAppAutoStartController::setEnabled(bool flag) {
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

void MainAppAutoStartController::enable() { mainItem_->registerItem(); }

void MainAppAutoStartController::disable() { mainItem_->unregisterItem(); }

}  // namespace Hostara
