#pragma once
// The main window with its pages is not available yet: opening it says so in
// a log line.

#include "Ostravo_Pro/Windows/WindowInterfaces.h"

namespace Ostravo {

class UnavailableMainWindow final : public IMainWindow {
 public:
  void open(const std::shared_ptr<IController>& controller) override;
};

}  // namespace Ostravo
