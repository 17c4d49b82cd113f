#pragma once
// The first-start dialog's page: a short welcome and, on a rounded panel, a
// live preview of the status item's default widget (a two-line widget with
// the upload rate above the download rate), redrawn from the data store
// every second while the dialog is open. Its scene is "FirstStart" of the
// scene registry. FirstStartDialog shows it in the gradient dialog.

#include <QPointer>
#include <memory>

#include "Ostravo_Pro/Core/DataSource.h"
#include "Ostravo_Pro/MenuBar/TextWidgets.h"
#include "Ostravo_Pro/Windows/WindowInterfaces.h"
#include "platform/core/RunLoop.h"
#include "platform/ui/Window.h"

namespace Ostravo {

class FirstStartViewController : public platform::ViewController {
 public:
  static constexpr const char* storyboard = "FirstStart";
  // The seconds between two redraws of the preview, whatever the refresh interval.
  static constexpr double previewInterval = 1.0;

  ~FirstStartViewController() override;

  // The panel that hosts the preview.
  QPointer<platform::View> right;
  // Runs from the loading of the view until the view disappears.
  std::shared_ptr<platform::Timer> timer;
  QPointer<DoubleLineView> doubleLineView;

  // The store the preview shows (the application's, handed over before the
  // page appears).
  const StoreRef& store() const { return store_; }
  void setStore(StoreRef store) { store_ = std::move(store); }

  void loadView() override;
  // Styles the panel and starts the preview's timer.
  void viewDidLoad() override;
  // Builds the preview anew.
  void viewWillAppear() override;
  // Stops the timer.
  void viewDidDisappear() override;
  // Closes the window that shows the page.
  void closeClicked();

  // The panel: rounded, a two-pixel separator-coloured border, grey at half opacity.
  void stylePanel();
  // A new two-line widget for "N_S_UL" over "N_S_DL", 16 points narrower and
  // 2 points lower than the panel and centred in it.
  void buildPreview();
  // The preview redraws from the store (the first time its identifiers are
  // there it sets its lines up again, since it may have been built before).
  void refreshPreview();

  static void registerScene();

 private:
  StoreRef store_;
  bool previewComplete_ = false;
};

// Shows the page in the gradient dialog, 400 by 540 points, with the
// application's first-start texts.
class FirstStartDialog final : public IFirstStartDialog {
 public:
  void show(const std::shared_ptr<IDataSource>& source) override;
};

}  // namespace Ostravo
