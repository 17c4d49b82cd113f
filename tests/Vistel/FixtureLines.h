#pragma once
// The tests' side of the conversation with a fixture program (see
// FixtureProgram.h): its lines read until one is awaited, the places it
// reports kept, colours compared with a tolerance.

#include <QColor>
#include <QRect>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <thread>

#include <QImage>

#include "tests/support/Eventually.h"
#include "tests/support/Subprocess.h"

namespace control_testing {

struct Rgb {
  int r, g, b;
};
inline bool colourNear(QColor c, Rgb e, int tolerance) {
  return std::abs(c.red() - e.r) <= tolerance && std::abs(c.green() - e.g) <= tolerance &&
         std::abs(c.blue() - e.b) <= tolerance;
}
inline std::string describe(QColor c) {
  return "(" + std::to_string(c.red()) + ", " + std::to_string(c.green()) + ", " + std::to_string(c.blue()) + ")";
}

// Reads the fixture's lines until one passes the test; false when its output
// ends or the limit passes first. On the way every "at <name> x y w h" line
// goes into places and every line is handed to seen (before the test).
inline bool readFixtureUntil(testing_support::Subprocess& fixture, std::map<std::string, QRect>& places,
                             const std::function<void(const std::string&)>& seen,
                             const std::function<bool(const std::string&)>& test, std::chrono::milliseconds limit) {
  auto deadline = std::chrono::steady_clock::now() + limit;
  while (std::chrono::steady_clock::now() < deadline) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    auto line = fixture.readLine(left);
    if (!line) return false;
    std::istringstream words(*line);
    std::string kind, name;
    words >> kind >> name;
    if (kind == "at") {
      int x, y, w, h;
      words >> x >> y >> w >> h;
      places[name] = QRect(x, y, w, h);
    }
    seen(*line);
    if (test(*line)) return true;
  }
  return false;
}

// Takes pictures until the check holds (at most 20 s); the last one.
inline QImage waitForPicture(const std::function<QImage()>& shot, const std::function<bool(const QImage&)>& check) {
  QImage picture;
  testing_support::eventually(
      [&] {
        picture = shot();
        return !picture.isNull() && check(picture);
      },
      std::chrono::seconds(20), [] { std::this_thread::sleep_for(std::chrono::milliseconds(100)); });
  return picture;
}

// Asks a running fixture to quit and waits for it (at most 5 s).
inline void quitFixture(testing_support::Subprocess* fixture) {
  if (!fixture || !fixture->running()) return;
  fixture->writeLine("quit");
  fixture->waitFor(std::chrono::seconds(5));
}

}  // namespace control_testing
