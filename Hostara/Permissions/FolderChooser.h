#pragma once
// The folder chooser both folder stores show: one folder, no new folders,
// no files, as a sheet of the window (platform/ui/OpenPanel.h).

#include <filesystem>
#include <functional>
#include <optional>
#include <string>

namespace platform {
class OpenPanel;
class Window;
}  // namespace platform

namespace Hostara {

// `chosen` runs on the main thread once the chooser has closed, with the
// picked folder (absent when cancelled) and the closed panel.
void chooseFolder(platform::Window* window, const std::optional<std::filesystem::path>& directory,
                  const std::string& prompt,
                  std::function<void(std::optional<std::filesystem::path>, const platform::OpenPanel&)> chosen);

}  // namespace Hostara
