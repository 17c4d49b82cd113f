#pragma once
// The desktop's file manager: shows files selected in a window through the
// freedesktop file-manager interface (org.freedesktop.FileManager1 on the
// session bus, method ShowItems with the files' URIs), and opens the folder
// with the default handler where no file manager answers.

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace platform {

class FileManager {
 public:
  static constexpr const char* service = "org.freedesktop.FileManager1";
  static constexpr const char* objectPath = "/org/freedesktop/FileManager1";
  // How long a file manager may take to answer before the folder is opened
  // instead.
  static constexpr int timeoutMilliseconds = 5000;

  // Asks the file manager to show the items selected, in a window of their
  // folder. When there is no session bus, no file manager, or it answers
  // with an error or not in time, the folder of the first item is opened
  // with Workspace::openFolder instead. Returns at once; `done` (optional)
  // is called on the calling thread's event loop with true when the file
  // manager took the request and false when the folder was opened instead.
  // Items must be absolute paths; others are left out.
  static void showItems(const std::vector<std::filesystem::path>& items,
                        std::function<void(bool shownByFileManager)> done = {});

  // The file URI of an absolute path, percent-encoded ("/a b#c" is
  // "file:///a%20b%23c").
  static std::string fileUri(const std::filesystem::path& path);
};

}  // namespace platform
