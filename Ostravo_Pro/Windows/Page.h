#pragma once
// What the main window's pages have in common: they are view controllers
// that take the controller (IControllable) before they are shown, and they
// hear of every swap through the appearance calls (viewWillAppear ...
// viewDidDisappear), which the content pane passes on while the window is
// on screen. A page observes the controller only between appearing and
// disappearing, and removes every observation it still holds when it goes.

#include <memory>

#include "Baselith/DataProvider/DataProvider.h"
#include "platform/ui/Window.h"

namespace Ostravo {

class IController;

class IControllable {
 public:
  virtual ~IControllable() = default;
  virtual void setController(std::shared_ptr<IController> controller) = 0;
};

// A page that redraws on every refresh tick while it is shown: it registers
// with the controller when it appears and unregisters when it disappears or
// goes away, whichever comes first.
class ObservingPage : public platform::ViewController, public IControllable, public Baselith::Observer {
 public:
  ~ObservingPage() override;
  void setController(std::shared_ptr<IController> controller) override;
  const std::shared_ptr<IController>& controller() const { return controller_; }
  bool isObserving() const { return observing_; }

 protected:
  void startObserving();
  void stopObserving();
  // True when the page's window is on screen, or when it has no window yet.
  bool canDraw();

 private:
  std::shared_ptr<IController> controller_;
  // The controller registered with (kept so that it is the one unregistered
  // from, even when another was handed over meanwhile).
  std::shared_ptr<IController> observed_;
  bool observing_ = false;
};

}  // namespace Ostravo
