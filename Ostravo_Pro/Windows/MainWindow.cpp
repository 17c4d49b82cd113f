#include "Ostravo_Pro/Windows/MainWindow.h"

#include "platform/core/Log.h"

namespace Ostravo {

void UnavailableMainWindow::open(const std::shared_ptr<IController>&) {
  platform::logInfo("Ostravo/windows", "The main window is not available yet");
}

}  // namespace Ostravo
