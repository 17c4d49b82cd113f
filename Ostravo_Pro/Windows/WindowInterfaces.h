#pragma once
// The windows the application delegate opens, one interface each, so that
// the delegate depends on what a window does, not on how it is built; tests
// pass recording ones. Each window gets what it reads: the main window's
// pages the controller, the overlay and the first-start preview the data
// source.

#include <memory>
#include <string>

#include "Baselith/Foundation/BundleInfo.h"

namespace Ostravo {

class IController;
class IDataSource;
class IMenuBarController;

// The main window with its pages (opened, or brought forward when open).
class IMainWindow {
 public:
  virtual ~IMainWindow() = default;
  virtual void open(const std::shared_ptr<IController>& controller) = 0;
};

// The always-on-top overlay window: made on first use, then brought to the front.
class IOverlayWindow {
 public:
  virtual ~IOverlayWindow() = default;
  virtual void bringToFront(const std::shared_ptr<IDataSource>& source) = 0;
};

// The dialog of the first start (the delegate has set "OstravoWasStarted"
// before it asks for it).
class IFirstStartDialog {
 public:
  virtual ~IFirstStartDialog() = default;
  virtual void show(const std::shared_ptr<IDataSource>& source) = 0;
};

// The About window with the program's facts and the privacy text.
class IAboutWindow {
 public:
  virtual ~IAboutWindow() = default;
  virtual void show(const Baselith::InfoDictionary* info, const std::string& privacyText) = 0;
};

// The settings window with its general page and the layout editor.
class ISettingsWindow {
 public:
  virtual ~ISettingsWindow() = default;
  // Opens it for the controller (made when there is none), or brings the
  // open one to the front.
  virtual void open(const std::shared_ptr<IController>& controller) = 0;
  // The status item's widget row, which the layout editor edits (the
  // application delegate hands it over when it has made it).
  virtual void setMenuBar(std::shared_ptr<IMenuBarController> menuBar) = 0;
};

}  // namespace Ostravo
