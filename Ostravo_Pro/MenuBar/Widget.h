#pragma once
// What every widget of the status item's row offers, and the two small
// interfaces around it:
// - IControllable: the hand-over of the application's controller. A
//   conformer keeps it without owning it (the controller owns the row's
//   widgets through its widget list, and lives for the whole run).
// - IMenuBarWidgetDelegate: the one call by which a widget asks for the
//   layout string to be saved.
// - IMenuBarWidget: a layer-backed view with its kind, its delegate, a
//   redraw from the data store and its entry in the layout string.
//
// Main thread only.

#include <memory>
#include <string>

#include "platform/ui/View.h"

namespace Ostravo {

class IController;

class IControllable {
 public:
  virtual ~IControllable() = default;
  virtual std::shared_ptr<IController> controller() const = 0;
  virtual void setController(const std::shared_ptr<IController>& controller) = 0;
};

class IMenuBarWidgetDelegate {
 public:
  virtual ~IMenuBarWidgetDelegate() = default;
  virtual void saveLayout() = 0;
};

class IMenuBarWidget : public platform::View, public IControllable {
 public:
  explicit IMenuBarWidget(const platform::Rect& frame);

  // The widget's kind, one of the ViewIdentifier strings.
  virtual std::string viewIdentifier() const = 0;
  // Redraws from the current data of the controller's store. (This is the
  // widget's redraw; it hides QWidget::update, which only schedules a paint.)
  virtual void update() = 0;
  // The widget's entry in the layout string.
  virtual std::string serialize() const = 0;

  // The widget list that made the widget, or none (preview copies). Not owned.
  IMenuBarWidgetDelegate* delegate() const { return delegate_; }
  void setDelegate(IMenuBarWidgetDelegate* delegate) { delegate_ = delegate; }

  std::shared_ptr<IController> controller() const override { return controller_.lock(); }
  // Stores the controller; the data widgets redraw from it at once.
  void setController(const std::shared_ptr<IController>& controller) override;

 protected:
  // Called after a new controller was stored.
  virtual void controllerChanged() {}
  // Asks the delegate, when there is one, to save the layout.
  void saveLayoutThroughDelegate();

 private:
  IMenuBarWidgetDelegate* delegate_ = nullptr;
  std::weak_ptr<IController> controller_;
};

}  // namespace Ostravo
