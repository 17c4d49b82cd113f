#pragma once
// A virtual X server (Xvfb) for tests that show real windows, ended with
// the object. Header-only.

#include <memory>
#include <string>

#include "tests/support/Subprocess.h"

namespace testing_support {

class VirtualDisplay {
 public:
  // Starts Xvfb with one screen of that size ("800x200"); see display().
  explicit VirtualDisplay(const std::string& size) {
    if (!onPath("Xvfb")) {
      why_ = "Xvfb is not installed (package xvfb)";
      return;
    }
    server_ = std::make_unique<Subprocess>(
        "Xvfb", std::vector<std::string>{"-displayfd", "1", "-screen", "0", size + "x24", "-nolisten", "tcp"});
    auto number = server_->readLine(std::chrono::seconds(15));
    if (!number || number->empty()) {
      why_ = "Xvfb could not start: it reported no display within 15 s";
      return;
    }
    display_ = ":" + *number;
  }

  // The display (":N"); empty when the server is not there (see whyNot()).
  const std::string& display() const { return display_; }
  const std::string& whyNot() const { return why_; }
  // Sends the server a signal (SIGKILL takes the display away at once).
  void signal(int number) {
    if (server_) server_->signal(number);
  }

 private:
  std::unique_ptr<Subprocess> server_;
  std::string display_;
  std::string why_;
};

}  // namespace testing_support
