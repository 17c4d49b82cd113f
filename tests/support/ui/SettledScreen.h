#pragma once
// For the programs that window tests run under Xvfb: a screenshot taken once
// the screen shows what is awaited and has stopped changing, rather than
// after a pause of a guessed length.

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QImage>
#include <QRect>
#include <QScreen>
#include <QThread>
#include <chrono>
#include <functional>

#include "tests/support/Eventually.h"

namespace testing_support {

// Grabs the whole screen, handling events between two grabs (200 ms apart),
// until the area of it passes the check and is the same in two grabs in a
// row, or the limit has passed; the last grab.
inline QImage settledScreen(const std::function<QRect(const QImage&)>& area,
                            const std::function<bool(const QImage&)>& check,
                            std::chrono::milliseconds limit = std::chrono::seconds(20)) {
  QImage screen, before;
  eventually(
      [&] {
        screen = QGuiApplication::primaryScreen()->grabWindow(0).toImage();
        QImage now = screen.copy(area(screen));
        const bool settled = check(now) && now == before;
        before = now;
        return settled;
      },
      limit,
      [] {
        QElapsedTimer t;
        t.start();
        while (t.elapsed() < 200) {
          QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
          QThread::msleep(10);
        }
      });
  return screen;
}

}  // namespace testing_support
