#pragma once
// The folder and file chooser: Qt's file dialog, shown as a sheet of a
// window (window-modal). Inside a Flatpak sandbox Qt hands it to the
// desktop portal, which also grants the sandbox access to what the user
// picks.
//
// Set the properties, then beginSheetModal; the completion runs on the main
// thread once the chooser closes; from then on url() is the chosen item
// and directoryUrl the folder the chooser was showing. Keep the panel alive until the completion
// has run (capture its shared_ptr in the completion).

#include <filesystem>
#include <functional>
#include <optional>
#include <string>

class QFileDialog;
class QWidget;

namespace platform {

class OpenPanel {
 public:
  enum class Response { cancel = 0, ok = 1 };

  OpenPanel() = default;
  ~OpenPanel();
  OpenPanel(const OpenPanel&) = delete;
  OpenPanel& operator=(const OpenPanel&) = delete;

  // Where the chooser starts (absent: where Qt chooses).
  std::optional<std::filesystem::path> directoryUrl;
  bool allowsMultipleSelection = false;
  bool canChooseDirectories = true;
  bool canCreateDirectories = false;
  bool canChooseFiles = false;
  // The text of the confirming button (empty: the dialog's own).
  std::string prompt;

  // window may be null: the chooser then has no parent.
  void beginSheetModal(QWidget* window, std::function<void(Response)> completion);

  // The chosen item after an ok.
  const std::optional<std::filesystem::path>& url() const { return chosen_; }
  // While open: the dialog (tests drive it).
  QFileDialog* dialog() const { return dialog_; }

 private:
  QFileDialog* dialog_ = nullptr;
  std::optional<std::filesystem::path> chosen_;
};

}  // namespace platform
