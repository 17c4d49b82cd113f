#pragma once
// Global shortcuts on X11: passive key grabs on the root window, made on an
// X connection of their own so that they never mix with the toolkit's.
//
// Each combination is grabbed four times, with and without Caps Lock and
// Num Lock, so the lock keys do not change what is pressed. The connection
// asks the keyboard extension for detectable auto-repeat: a held key then
// sends repeated presses without releases in between, and a press of a
// combination that is already down is dropped. A grab that another program
// holds is refused at once (the server answers BadAccess). Events are read
// on the main thread from the Qt event loop.

#include <map>
#include <memory>
#include <string>

#include "platform/hotkeys/GlobalShortcuts.h"

namespace platform::hotkeys {

class X11Shortcuts final : public GlobalShortcuts {
 public:
  // Connects to the display (":0"); null, with the reason in why, when the
  // display or its keyboard extension cannot be used.
  static std::shared_ptr<X11Shortcuts> connect(const std::string& display, std::string* why = nullptr);
  ~X11Shortcuts() override;

  Registration add(const KeyCombination& combination, const std::string& description, Handler pressed,
                   Handler released, Settled settled = {}) override;
  void remove(std::uint64_t id) override;
  bool available() const override;

  // Reads and handles what the server sent (done by the event loop; tests
  // and benchmarks may call it to wait less).
  void processEvents();

  struct Impl;

 private:
  explicit X11Shortcuts(std::unique_ptr<Impl> impl);
  std::unique_ptr<Impl> impl_;
};

}  // namespace platform::hotkeys
