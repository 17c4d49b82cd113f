/*
 * Shows a single-folder chooser as a window sheet and passes the result on to the caller's
 * callback.
 */
#include "Hostara/Permissions/FolderChooser.h"

#include <memory>

#include "platform/ui/OpenPanel.h"
#include "platform/ui/Window.h"

namespace Hostara {

void chooseFolder(platform::Window* window, const std::optional<std::filesystem::path>& directory,
                  const std::string& prompt,
                  std::function<void(std::optional<std::filesystem::path>, const platform::OpenPanel&)> chosen) {
  auto panel = std::make_shared<platform::OpenPanel>();
  panel->directoryUrl = directory;
  panel->allowsMultipleSelection = false;
  panel->canChooseDirectories = true;
  panel->canCreateDirectories = false;
  panel->canChooseFiles = false;
  panel->prompt = prompt;
  // The callback holds a share of the panel because this function returns while the sheet may
  // still be open, and the panel is read again on closing. Its url is taken on an ok response
  // alone; otherwise the callback gets an absent folder.
  panel->beginSheetModal(window, [panel, chosen = std::move(chosen)](platform::OpenPanel::Response response) {
    std::optional<std::filesystem::path> url;
    if (response == platform::OpenPanel::Response::ok) url = panel->url();
    chosen(url, *panel);
  });
}

}  // namespace Hostara
