#pragma once
// Keyboard shortcuts that work while another program has the focus.
//
// A combination is a Linux input key code (KEY_A = 30, ...) with modifier
// keys. Registrations are counted per combination: the desktop is asked once
// for a combination, however many registrations share it, and is told to
// let it go when the last one is removed. Every registration of a
// combination hears its presses and releases, on the main thread (the Qt
// event loop), in the order they were added. A key held down gives one press
// and, when let go, one release, however often the keyboard repeats it.
//
// Which desktop service carries them is decided once, at first use:
// - X11 (DISPLAY, no Wayland session): key grabs on the root window, on an X
//   connection of their own; a combination that another program already
//   grabbed is refused at once;
// - Wayland: the desktop portal's GlobalShortcuts interface, where the
//   desktop offers it; the desktop (often after asking the user) answers
//   later, so registrations are pending until it does;
// - otherwise there are no global shortcuts: every registration is refused,
//   and one log line says so.

#include <compare>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace platform::hotkeys {

enum Modifier : unsigned { shift = 1u << 0, control = 1u << 1, alt = 1u << 2, super = 1u << 3 };

struct KeyCombination {
  int keyCode = 0;         // Linux input key code
  unsigned modifiers = 0;  // Modifier bits
  friend auto operator<=>(const KeyCombination&, const KeyCombination&) = default;
};

enum class Outcome { accepted, refused, pending };

struct Registration {
  std::uint64_t id = 0;  // 0 when refused at once
  Outcome outcome = Outcome::refused;
};

class GlobalShortcuts {
 public:
  using Handler = std::function<void()>;
  // Called once when a pending registration is settled (true: accepted);
  // a refused registration is removed before the call.
  using Settled = std::function<void(bool accepted)>;

  virtual ~GlobalShortcuts() = default;

  // Asks for the combination. description names it where the desktop shows
  // shortcuts to the user. Handlers may add and remove registrations,
  // their own included.
  virtual Registration add(const KeyCombination& combination, const std::string& description, Handler pressed,
                           Handler released, Settled settled = {}) = 0;
  // Ends a registration; unknown ids are ignored.
  virtual void remove(std::uint64_t id) = 0;
  // Whether the desktop offers global shortcuts at all.
  virtual bool available() const = 0;
};

// The desktop's global shortcuts (see above); never null.
std::shared_ptr<GlobalShortcuts> globalShortcuts();
// Replaces them (tests); nullptr chooses the desktop's again on next use.
void setGlobalShortcuts(std::shared_ptr<GlobalShortcuts> shortcuts);

// The one that refuses everything, for desktops without global shortcuts.
class UnavailableShortcuts final : public GlobalShortcuts {
 public:
  explicit UnavailableShortcuts(std::string why);
  Registration add(const KeyCombination&, const std::string&, Handler, Handler, Settled) override;
  void remove(std::uint64_t) override {}
  bool available() const override { return false; }
  const std::string& why() const { return why_; }

 private:
  std::string why_;
};

}  // namespace platform::hotkeys
