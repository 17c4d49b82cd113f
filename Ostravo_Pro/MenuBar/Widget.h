#pragma once
// What every widget of the status item's row offers, and the small
// interface around it:
// - IMenuBarWidgetDelegate: the one call by which a widget asks for the
//   layout string to be saved.
// - IMenuBarWidget: a layer-backed view with its kind, its delegate, the
//   data store it shows, a redraw from that store and its entry in the
//   layout string.
//
// A widget reads the store it was given and nothing else of the
// application: the row's numbers (rates, the traffic counters) come from
// there and become texts through DisplayText where the widget draws them.
//
// Main thread only.

#include <memory>
#include <string>
#include <vector>

#include "Ostravo_Pro/Core/DataSource.h"
#include "Ostravo_Pro/Core/DisplayText.h"
#include "platform/ui/View.h"

namespace Ostravo {

class IMenuBarWidgetDelegate {
 public:
  virtual ~IMenuBarWidgetDelegate() = default;
  virtual void saveLayout() = 0;
};

class IMenuBarWidget : public platform::View {
 public:
  explicit IMenuBarWidget(const platform::Rect& frame);

  // The widget's kind, one of the ViewIdentifier strings.
  virtual std::string viewIdentifier() const = 0;
  // Redraws from the current data of its store. (This is the widget's
  // redraw; it hides QWidget::update, which only schedules a paint.)
  virtual void update() = 0;
  // The widget's entry in the layout string.
  virtual std::string serialize() const = 0;
  // The data-store keys whose values the widget shows (none for the widgets
  // without an identifier).
  virtual std::vector<std::string> shownKeys() const { return {}; }
  // The texts the widget shows now, in reading order, with the key each
  // shows and the number behind it (none for widgets that draw no text).
  struct ShownText {
    std::string key;
    std::string text;
    DisplayText::Parts parts;
  };
  virtual std::vector<ShownText> shownTexts() const { return {}; }

  // The widget list that made the widget, or none (preview copies). Not owned.
  IMenuBarWidgetDelegate* delegate() const { return delegate_; }
  void setDelegate(IMenuBarWidgetDelegate* delegate) { delegate_ = delegate; }

  // The store the widget shows; null before it was given one. Held weakly:
  // the application's store lives for the whole run.
  StoreRef store() const { return store_.lock(); }
  // Stores the store; the data widgets redraw from it at once.
  void setStore(const StoreRef& store);

 protected:
  // Called after a new store was given.
  virtual void storeChanged() {}
  // Asks the delegate, when there is one, to save the layout.
  void saveLayoutThroughDelegate();

 private:
  IMenuBarWidgetDelegate* delegate_ = nullptr;
  std::weak_ptr<const Baselith::IDataStore> store_;
};

}  // namespace Ostravo
