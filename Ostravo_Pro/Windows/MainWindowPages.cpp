#include "Ostravo_Pro/Windows/MainWindowPages.h"

#include "Ostravo_Pro/Windows/ConnectionsViewController.h"
#include "Ostravo_Pro/Windows/OverviewViewController.h"
#include "Ostravo_Pro/Windows/Page.h"
#include "Ostravo_Pro/Windows/ProcessesViewController.h"
#include "Ostravo_Pro/Windows/ServerSettingsViewController.h"
#include "Ostravo_Pro/Windows/TrafficOverviewViewController.h"
#include "Ostravo_Pro/Windows/TrafficViewController.h"
#include "platform/core/Log.h"

namespace Ostravo::MainWindowPages {
namespace {

constexpr const char* kCategory = "Ostravo/windows";

}  // namespace

void registerScenes() {
  platform::Storyboard::registerSingleScene<OverviewViewController>(overview);
  platform::Storyboard::registerSingleScene<ProcessesViewController>(processes);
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
