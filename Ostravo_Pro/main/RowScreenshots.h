#pragma once
// Pictures of the widget row for machines without a screen of their own
// (the program runs on a virtual X server): every few seconds the part of
// the screen around the status item is written to a PNG file (four times
// enlarged, so the small row can be read), together with a log line naming
// the file and the rates the row shows. Where the screen position of the
// item is unknown (a tray that does not tell), the item's own picture is
// written instead.

#include <QTimer>
#include <memory>
#include <string>

#include "Ostravo_Pro/Core/Controller.h"
#include "platform/ui/StatusBar.h"

namespace Ostravo {

class RowScreenshots {
 public:
  // Each picture enlarges the screen's pixels this many times.
  static constexpr int enlargement = 4;

  RowScreenshots(std::string file, double intervalSeconds, platform::StatusItemRef item,
                 std::shared_ptr<Controller> controller);
  // Takes the first picture after one interval, then one per interval.
  void start();
  // Takes a picture now; false (logged) when it could not be written.
  bool takeOne();

 private:
  std::string file_;
  double interval_;
  platform::StatusItemRef item_;
  std::shared_ptr<Controller> controller_;
  QTimer timer_;
};

}  // namespace Ostravo
