#pragma once
// The object through which an application uses global hot keys: registers
// Hotkey values with the process-wide registry (CarbonHotkeyController.h)
// at most once each, remembers which it registered, and on a key-down or
// key-up event tells its delegate and runs the handlers the application
// attached to that hot key.
//
// A hot key the desktop refuses is not recorded as registered
// (registerHotkey answers false), so registering it again later tries
// again. One the desktop answers later (pending) is recorded at once and
// taken out again if the desktop then refuses it.
//
// Make it with std::make_shared: while a registration is live, its
// callbacks hold the controller. The delegate is held strongly. Main thread
// only.

#include <functional>
#include <memory>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "Hostara/HotKeys/CarbonHotkeyController.h"
#include "Hostara/HotKeys/Hotkey.h"

namespace Hostara {

class HotkeyDelegate {
 public:
  virtual ~HotkeyDelegate() = default;
  virtual void hotkeyPressed(const Hotkey& hotkey) = 0;
};

class IHotkeyController {
 public:
  virtual ~IHotkeyController() = default;
  virtual std::shared_ptr<HotkeyDelegate> delegate() const = 0;
  virtual void setDelegate(std::shared_ptr<HotkeyDelegate> delegate) = 0;
  // True when the hot key is registered (or already was) or waits for the
  // desktop's answer; false when the desktop refused it.
  virtual bool registerHotkey(const Hotkey& hotkey) = 0;
  virtual void unregister(const Hotkey& hotkey) = 0;
  virtual void unregisterAll() = 0;
};

class HotkeyController : public IHotkeyController, public std::enable_shared_from_this<HotkeyController> {
 public:
  using Handler = std::function<void()>;

  std::unordered_set<Hotkey> registeredShortcuts;
  std::unordered_map<Hotkey, std::vector<Handler>> keyDownHandlers;
  std::unordered_map<Hotkey, std::vector<Handler>> keyUpHandlers;

  std::shared_ptr<HotkeyDelegate> delegate() const override { return delegate_; }
  void setDelegate(std::shared_ptr<HotkeyDelegate> delegate) override { delegate_ = std::move(delegate); }

  bool registerHotkey(const Hotkey& hotkey) override;
  void unregister(const Hotkey& hotkey) override;
  void unregisterAll() override;
  // Removes every registration of the process and empties both handler
  // maps; registeredShortcuts stays as it is.
  void unregisterAllAndClearHandlers();

  // The events the registration's callbacks deliver.
  void keyDown(const Hotkey& hotkey);
  void keyUp(const Hotkey& hotkey);

 private:
  std::shared_ptr<HotkeyDelegate> delegate_;
};

}  // namespace Hostara
