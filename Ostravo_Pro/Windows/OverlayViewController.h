#pragma once
// The overlay: a small window above all others that shows the current
// interface's name, a connection-type symbol, the public address with its
// country's flag, and the upload and download rates beside tinted direction
// icons. It reads the data source (the store's rates, formatted in the
// current unit, and the current interface). While it is on screen it
// observes the source and redraws on every refresh tick, and on "Refresh"
// (a change of the bit mode or the look). Its scene is "Overlay" of the
// scene registry.
//
// OverlayWindow is the application delegate's side: it makes the window the
// first time the overlay is asked for (content from the scene, frame kept
// under "OSTOverlayPosition", at least 128 by 64 points, content under a
// transparent title bar whose title is hidden) and brings it to the front
// every time.

#include <QPointer>
#include <memory>

#include "Baselith/DataProvider/DataProvider.h"
#include "Ostravo_Pro/Core/DataSource.h"
#include "Ostravo_Pro/Core/Observation.h"
#include "Ostravo_Pro/Windows/WindowInterfaces.h"
#include "platform/ui/Controls.h"
#include "platform/ui/Window.h"

namespace Ostravo {

class OverlayViewController : public platform::ViewController, public Baselith::Observer {
 public:
  static constexpr const char* storyboard = "Overlay";

  ~OverlayViewController() override;

  QPointer<platform::TextField> adapterName;
  QPointer<platform::ImageView> connectionType;
  QPointer<platform::TextField> externalIp;
  QPointer<platform::ImageView> uploadIcon;
  QPointer<platform::ImageView> downloadIcon;
  QPointer<platform::TextField> download;
  QPointer<platform::TextField> upload;
  // Handed over by the application delegate before the overlay is shown.
  std::shared_ptr<IDataSource> source;
  // Hands a source over; while the overlay is on screen the new one is
  // observed instead of the old.
  void setSource(const std::shared_ptr<IDataSource>& next);

  // The window loses its title and resizing, and moves by its background.
  void viewWillAppear() override;
  // Observes the source and "Refresh" from here until the window goes.
  void viewDidAppear() override;
  void viewDidDisappear() override;
  // Observer: after every refresh.
  void update() override;
  void updateFields();
  // The public address alone; the text is set from the main run loop.
  void refreshIp();
  // Key, in front, at the highest level, without zoom and miniaturize buttons.
  void bringToFront();

  void loadView() override;
  static void registerScene();

 private:
  bool observing_ = false;
  NotificationRegistrations settings_;
};

class OverlayWindow final : public IOverlayWindow {
 public:
  static constexpr const char* frameAutosaveName = "OSTOverlayPosition";

  OverlayWindow() = default;
  ~OverlayWindow() override;
  OverlayWindow(const OverlayWindow&) = delete;
  OverlayWindow& operator=(const OverlayWindow&) = delete;

  // Makes the window on first use, hands the source over and brings the
  // overlay to the front.
  void bringToFront(const std::shared_ptr<IDataSource>& source) override;

  platform::Window* window() const { return window_.get(); }
  OverlayViewController* viewController() const;

 private:
  std::unique_ptr<platform::Window> window_;
};

}  // namespace Ostravo
