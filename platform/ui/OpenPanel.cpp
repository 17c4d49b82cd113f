/*
 * Runs one QFileDialog at a time: the panel's properties are copied into a new dialog, and its
 * finished signal stores the result, lets go of the dialog and calls the completion.
 */
#include "platform/ui/OpenPanel.h"

#include <QFileDialog>

#include "platform/ui/HostingView.h"

namespace platform {

OpenPanel::~OpenPanel() {
  if (dialog_) dialog_->deleteLater();
}

void OpenPanel::beginSheetModal(QWidget* window, std::function<void(Response)> completion) {
  // While a chooser is open a second call does nothing, and its completion is never called.
  if (dialog_) return;
  dialog_ = new QFileDialog(window);
  // Dark or light as the program's windows, not as Qt's own palette.
  HostingView::followApplicationAppearance(dialog_);
  dialog_->setAcceptMode(QFileDialog::AcceptOpen);
  if (canChooseFiles) {
    dialog_->setFileMode(allowsMultipleSelection ? QFileDialog::ExistingFiles : QFileDialog::ExistingFile);
  } else {
    dialog_->setFileMode(QFileDialog::Directory);
    dialog_->setOption(QFileDialog::ShowDirsOnly, true);
  }
  // Read-only: no new folders (and no renaming or deleting) from the chooser.
  dialog_->setOption(QFileDialog::ReadOnly, !canCreateDirectories);
  if (directoryUrl) dialog_->setDirectory(QString::fromStdString(directoryUrl->string()));
  if (!prompt.empty()) dialog_->setLabelText(QFileDialog::Accept, QString::fromStdString(prompt));
  dialog_->setWindowModality(window ? Qt::WindowModal : Qt::ApplicationModal);
  QObject::connect(dialog_, &QDialog::finished, dialog_, [this, completion = std::move(completion)](int result) {
    auto response = result == QDialog::Accepted ? Response::ok : Response::cancel;
    // A cancel therefore also clears the choice of an earlier run.
    chosen_.reset();
    if (response == Response::ok) {
      auto files = dialog_->selectedFiles();
      // Only the first file is kept, even when several were selected.
      if (!files.isEmpty()) chosen_ = std::filesystem::path(files.first().toStdString());
    }
    directoryUrl = std::filesystem::path(dialog_->directory().absolutePath().toStdString());
    QFileDialog* closing = dialog_;
    // Cleared before the completion runs, so that it can open the panel again. Deletion is
    // deferred because the dialog is still emitting its signal.
    dialog_ = nullptr;
    closing->deleteLater();
    if (completion) completion(response);
  });
  dialog_->open();
}

}  // namespace platform
