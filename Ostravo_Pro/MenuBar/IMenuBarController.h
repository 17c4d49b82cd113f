#pragma once
// The widget row of the status item as the rest of the application sees it:
// the widgets in status-bar order (left to right), their total width, the
// layout string they make, and the edits the layout editor makes. Main
// thread only.

#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace platform {
class View;
}

namespace Sondex {
class IProcessorController;
class SamplingRequest;
}  // namespace Sondex

namespace Ostravo {

class IMenuBarWidget;

class IMenuBarController {
 public:
  virtual ~IMenuBarController() = default;
  // The widgets and the same objects as views, in the same order.
  virtual const std::vector<IMenuBarWidget*>& widgets() const = 0;
  virtual const std::vector<platform::View*>& views() const = 0;
  // The sum of the views' frame widths, in points.
  virtual double width() const = 0;
  // Every widget's entry, joined with ";" (empty for an empty row).
  virtual std::string serialize() const = 0;
  // Removes (and deletes) the widget at the index and saves the layout; an
  // index past the end changes nothing and saves nothing.
  virtual void removeWidget(std::size_t index) = 0;
  // Inserts the kind's default widget at the index and saves the layout; an
  // unknown kind or an index past the end changes nothing (logged).
  virtual void insertWidget(const std::string& kind, std::size_t index) = 0;
  // Exchanges two widgets and saves the layout (also for equal indices); an
  // index outside the row changes nothing (logged).
  virtual void swapWidgets(std::size_t from, std::size_t to) = 0;
  // The processor controller whose task count the row asks for while one of
  // its widgets shows it; held weakly. Without one the row asks for nothing.
  virtual void setProcessor(std::weak_ptr<Sondex::IProcessorController> processor) = 0;
  // Whether the row holds a task request now.
  virtual bool holdsTaskRequest() const = 0;
  // Where the row asks for the connection count ("CONNECTIONS") while one of
  // its widgets shows it: the function hands out a request (an empty one
  // when its source is gone). Without one the row asks for nothing.
  virtual void setConnectionCounter(std::function<Sondex::SamplingRequest()> request) = 0;
  // Whether the row holds a connection-count request now.
  virtual bool holdsConnectionRequest() const = 0;
};

}  // namespace Ostravo
