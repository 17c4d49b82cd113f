#pragma once
// The characters the keys type in a keyboard layout (xkbcommon).
//
// Keys are Linux input key codes (KEY_A = 30, ...). A key's character is
// what it types without modifiers in the layout's ASCII-capable group: the
// active group when it types Latin letters, else the first group of the
// layout that does (so a Russian layout with a US group still names
// shortcuts in Latin letters). Dead keys give their accent ("^", "´");
// keys that type nothing or a control character give nothing.

#include <memory>
#include <optional>
#include <string>

struct xkb_keymap;

namespace platform::hotkeys {

class KeyboardLayout {
 public:
  // A layout compiled from its names ("us", "de", "ru,us"; a variant such as
  // "nodeadkeys"); active is the group in use. Null when xkbcommon cannot
  // compile it (unknown names, no keyboard data installed).
  static std::shared_ptr<const KeyboardLayout> fromNames(const std::string& layout, const std::string& variant = "",
                                                         int active = 0);
  // The layout in use now, read afresh on each call: the X server's keymap
  // and active group where there is an X display, else the system's
  // configured layout (/etc/default/keyboard, then the XKB_DEFAULT_*
  // variables), else "us". Null when none can be compiled.
  static std::shared_ptr<const KeyboardLayout> current();
  // Tests: a fixed layout in place of the desktop's (nullptr ends it).
  static void setCurrent(std::shared_ptr<const KeyboardLayout> layout);

  // The key's text; absent for keys the layout does not have or that type
  // no text.
  std::optional<std::string> character(int linuxKeyCode) const;
  // The key's keysym name in the same group ("a", "odiaeresis", "F5").
  std::optional<std::string> keysymName(int linuxKeyCode) const;
  // keysymName in the current layout (what desktop shortcut triggers name).
  static std::optional<std::string> keysymNameOf(int linuxKeyCode);

  int asciiGroup() const { return group_; }
  ~KeyboardLayout();

  KeyboardLayout(xkb_keymap* keymap, int active);  // takes the reference

 private:
  unsigned symbol(int linuxKeyCode) const;

  xkb_keymap* keymap_;
  int group_ = 0;
};

}  // namespace platform::hotkeys
