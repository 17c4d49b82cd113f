#pragma once
// The main window's pages by storyboard name: each page is the initial
// scene of its storyboard in the scene registry (registered once by
// registerScenes), so the window makes pages by name and tests can
// register their own scenes under the same names.

#include <memory>
#include <string>

#include "Ostravo_Pro/Windows/TrafficPeriods.h"
#include "platform/ui/Window.h"

namespace Ostravo::MainWindowPages {

inline constexpr const char* overview = "Overview";
inline constexpr const char* processes = "Processes";
inline constexpr const char* connections = "Connections";
inline constexpr const char* trafficOverview = "TrafficOverview";
inline constexpr const char* traffic = "Traffic";

// Registers the program's pages under the names above (a name already
// registered is left as it is).
void registerScenes();
// A new page of the storyboard; null (logged) when there is none.
std::shared_ptr<platform::ViewController> make(const std::string& storyboard);
// A new period page showing the period.
std::shared_ptr<platform::ViewController> makeTrafficPage(TrafficDataMode mode);

}  // namespace Ostravo::MainWindowPages
