#pragma once
// The fixture programs' side of their conversation with the test that runs
// them: lines said on standard output, commands read from standard input a
// line at a time on the Qt event loop. "shot <path>" saves the screen there
// and says "shot <path>"; "quit" and the end of the input quit the
// application; every other line goes to the fixture's own handler.

#include <unistd.h>

#include <QApplication>
#include <QGuiApplication>
#include <QPixmap>
#include <QScreen>
#include <QSocketNotifier>
#include <QTimer>
#include <QWindow>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "platform/ui/View.h"

namespace control_testing {

inline void say(const std::string& line) {
  std::fputs((line + "\n").c_str(), stdout);
  std::fflush(stdout);
}

// "at <name> <x> <y> <width> <height>": the view's rectangle on the screen.
inline void sayAt(const std::string& name, const platform::View& view) {
  platform::Rect r = view.screenRect();
  say("at " + name + " " + std::to_string(int(r.minX())) + " " + std::to_string(int(r.minY())) + " " +
      std::to_string(int(r.width())) + " " + std::to_string(int(r.height())));
}

// Calls fn once every one of the windows is on the screen (mapped, and so
// drawn, as the X server exposed it).
inline void whenShown(std::vector<QWidget*> windows, std::function<void()> fn) {
  auto* timer = new QTimer(QCoreApplication::instance());
  QObject::connect(timer, &QTimer::timeout, [timer, windows = std::move(windows), fn = std::move(fn)] {
    for (QWidget* window : windows) {
      if (!window->windowHandle() || !window->windowHandle()->isExposed()) return;
    }
    timer->deleteLater();
    timer->stop();
    fn();
  });
  timer->start(20);
}

// Runs the application, handing every command line but "shot" and "quit" to
// the handler; the application's exit code.
inline int runCommands(QApplication& app, const std::function<void(const std::string&)>& handle) {
  std::string pending;
  QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
  QObject::connect(&input, &QSocketNotifier::activated, [&] {
    char chunk[512];
    ssize_t n = ::read(STDIN_FILENO, chunk, sizeof chunk);
    if (n <= 0) {
      input.setEnabled(false);
      QApplication::quit();
      return;
    }
    pending.append(chunk, static_cast<std::size_t>(n));
    for (std::size_t end; (end = pending.find('\n')) != std::string::npos;) {
      std::string line = pending.substr(0, end);
      pending.erase(0, end + 1);
      if (line.rfind("shot ", 0) == 0) {
        std::string path = line.substr(5);
        QGuiApplication::primaryScreen()->grabWindow(0).save(QString::fromStdString(path), "PNG");
        say("shot " + path);
      } else if (line == "quit") {
        QApplication::quit();
      } else {
        handle(line);
      }
    }
  });
  return app.exec();
}

}  // namespace control_testing
