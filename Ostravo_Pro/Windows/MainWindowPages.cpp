#include "Ostravo_Pro/Windows/MainWindowPages.h"

#include "Ostravo_Pro/Windows/ConnectionsViewController.h"
#include "Ostravo_Pro/Windows/OverviewViewController.h"
#include "Ostravo_Pro/Windows/Page.h"
#include "Ostravo_Pro/Windows/ServerSettingsViewController.h"
#include "Ostravo_Pro/Windows/TrafficOverviewViewController.h"
#include "Ostravo_Pro/Windows/TrafficViewController.h"
#include "platform/core/Log.h"
#include "platform/core/Resources.h"

namespace Ostravo::MainWindowPages {
namespace {

constexpr const char* kCategory = "Ostravo/windows";

void registerUnavailable(const char* storyboard, const char* textKey) {
  if (platform::Storyboard::hasStoryboard(storyboard)) return;
  platform::Storyboard::registerScene(
      storyboard, storyboard,
      [textKey] { return std::make_unique<UnavailablePage>(platform::mainBundle().localizedString(textKey)); }, true);
}

}  // namespace

void registerScenes() {
  platform::Storyboard::registerSingleScene<OverviewViewController>(overview);
  registerUnavailable(processes, "PROCESSES_NOT_AVAILABLE");
  platform::Storyboard::registerSingleScene<ConnectionsViewController>(connections);
  platform::Storyboard::registerSingleScene<TrafficOverviewViewController>(trafficOverview);
  platform::Storyboard::registerSingleScene<TrafficViewController>(traffic);
  // The settings window's helper page.
  registerHelperSettingsScene();
}

std::shared_ptr<platform::ViewController> make(const std::string& storyboard) {
  auto controller = platform::Storyboard::instantiateInitialController(storyboard);
  auto* page = dynamic_cast<platform::ViewController*>(controller.get());
  if (!page) {
    platform::logError(kCategory, "The page {} could not be made", storyboard);
    return nullptr;
  }
  controller.release();
  return std::shared_ptr<platform::ViewController>(page);
}

std::shared_ptr<platform::ViewController> makeTrafficPage(TrafficDataMode mode) {
  auto page = make(traffic);
  if (!page) platform::fatal(kCategory, "The period traffic page could not be made");
  if (auto* period = dynamic_cast<TrafficViewController*>(page.get())) period->dataMode = mode;
  return page;
}

}  // namespace Ostravo::MainWindowPages
