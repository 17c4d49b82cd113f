/*
 * Finds out what the keys type in the current keyboard layout. A layout object owns one compiled
 * keymap and the group chosen from it; lookups turn a key code into a keysym and that into text or
 * a name. The keymap comes from the X server when there is one, else from the system's configured
 * names. One process-wide xkbcommon context compiles them all, so compiling and the fixed layout
 * for tests are guarded by the same mutex.
 */
#include "platform/hotkeys/KeyboardLayout.h"

#include <xcb/xcb.h>
#include <xkbcommon/xkbcommon-x11.h>
#include <xkbcommon/xkbcommon.h>

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string_view>
#include <utility>

#include "platform/core/Log.h"
#include "platform/kernel/FileReader.h"
#include "platform/kernel/machine/KeyValueFile.h"

namespace platform::hotkeys {

namespace {

// X and xkb key codes are the Linux code plus 8: KEY_A, 30, is key code 38.
constexpr int kEvdevOffset = 8;
constexpr int kKeyA = 30;

std::mutex& guard() {
  static std::mutex m;
  return m;
}
std::shared_ptr<const KeyboardLayout>& fixed() {
  static std::shared_ptr<const KeyboardLayout> layout;
  return layout;
}

// xkbcommon's own messages (an unknown layout name, ...) go to the log.
void logXkb(xkb_context*, xkb_log_level level, const char* format, va_list arguments) {
  // Longer messages are cut to fit.
  char text[512];
  std::vsnprintf(text, sizeof text, format, arguments);
  std::string_view line = text;
  while (!line.empty() && line.back() == '\n') line.remove_suffix(1);
  // A lower level is more severe in xkbcommon, so this lets errors and critical messages through
  // and drops warnings and below.
  if (level <= XKB_LOG_LEVEL_ERROR) {
    logDebug("hotkeys", "xkbcommon: {}", line);
  }
}

xkb_context* context() {
  // Made once; if that fails the null is kept too, so callers test for it.
  static xkb_context* shared = [] {
    xkb_context* made = xkb_context_new(XKB_CONTEXT_NO_FLAGS);
    if (made) xkb_context_set_log_fn(made, logXkb);
    return made;
  }();
  return shared;
}

bool isLatinLetter(xkb_keysym_t sym) {
  return (sym >= XKB_KEY_a && sym <= XKB_KEY_z) || (sym >= XKB_KEY_A && sym <= XKB_KEY_Z);
}

// The spacing accent a dead key stands for.
std::optional<std::string> deadKeyAccent(xkb_keysym_t sym) {
  static const std::pair<xkb_keysym_t, const char*> kAccents[] = {
      {XKB_KEY_dead_grave, "`"},       {XKB_KEY_dead_acute, "\u00b4"},      {XKB_KEY_dead_circumflex, "^"},
      {XKB_KEY_dead_tilde, "~"},       {XKB_KEY_dead_diaeresis, "\u00a8"},  {XKB_KEY_dead_abovering, "\u02da"},
      {XKB_KEY_dead_cedilla, "\u00b8"}, {XKB_KEY_dead_macron, "\u00af"},    {XKB_KEY_dead_caron, "\u02c7"},
      {XKB_KEY_dead_breve, "\u02d8"},   {XKB_KEY_dead_abovedot, "\u02d9"},  {XKB_KEY_dead_doubleacute, "\u02dd"},
      {XKB_KEY_dead_ogonek, "\u02db"},
  };
  for (auto [dead, accent] : kAccents)
    if (sym == dead) return std::string(accent);
  return std::nullopt;
}

// The X server's keymap, on a connection kept for these questions.
std::shared_ptr<const KeyboardLayout> fromXServer() {
  const char* display = std::getenv("DISPLAY");
  if (!display || !*display) return nullptr;
  static xcb_connection_t* connection = nullptr;
  static std::string connectedTo;
  static std::mutex mutex;
  std::lock_guard lock(mutex);
  // A connection is kept between calls, but replaced once it has broken or DISPLAY names another
  // server.
  if (connection && (xcb_connection_has_error(connection) || connectedTo != display)) {
    xcb_disconnect(connection);
    connection = nullptr;
  }
  if (!connection) {
    connection = xcb_connect(display, nullptr);
    // xcb_connect returns an object even when it fails, so the error is asked for separately and
    // the failed connection still has to be released with xcb_disconnect.
    if (xcb_connection_has_error(connection) ||
        !xkb_x11_setup_xkb_extension(connection, XKB_X11_MIN_MAJOR_XKB_VERSION, XKB_X11_MIN_MINOR_XKB_VERSION,
                                     XKB_X11_SETUP_XKB_EXTENSION_NO_FLAGS, nullptr, nullptr, nullptr, nullptr)) {
      xcb_disconnect(connection);
      connection = nullptr;
      return nullptr;
    }
    connectedTo = display;
  }
  std::int32_t device = xkb_x11_get_core_keyboard_device_id(connection);
  if (device < 0 || !context()) return nullptr;
  xkb_keymap* keymap = xkb_x11_keymap_new_from_device(context(), connection, device, XKB_KEYMAP_COMPILE_NO_FLAGS);
  if (!keymap) return nullptr;
  // Group 0 stands when the keyboard's state cannot be read.
  int active = 0;
  if (xkb_state* state = xkb_x11_state_new_from_device(keymap, connection, device)) {
    active = static_cast<int>(xkb_state_serialize_layout(state, XKB_STATE_LAYOUT_EFFECTIVE));
    xkb_state_unref(state);
  }
  // Ownership of the keymap passes to the layout object, which releases it in its destructor.
  return std::make_shared<KeyboardLayout>(keymap, active);
}

// The layout the system is configured with (the console and new sessions).
std::shared_ptr<const KeyboardLayout> fromSystem() {
  // Both names stay empty when the file cannot be read; fromNames() then passes null and xkbcommon
  // applies its own defaults.
  std::string layout, variant;
  if (auto text = kernel::FileReader("/").read("etc/default/keyboard", 64 * 1024)) {
    auto file = kernel::KeyValueFile::parse(*text);
    layout = file.value("XKBLAYOUT").value_or("");
    variant = file.value("XKBVARIANT").value_or("");
  }
  if (auto found = KeyboardLayout::fromNames(layout, variant)) return found;
  return KeyboardLayout::fromNames("us");
}

}  // namespace

// The letter on KEY_A's position decides whether a group counts as Latin. With "ru,us" and active
// 0, group 0 types a Cyrillic letter there and group 1 types "a", so group_ becomes 1. When no
// group is Latin, the active one stays. An active index outside the keymap is treated as 0.
KeyboardLayout::KeyboardLayout(xkb_keymap* keymap, int active) : keymap_(keymap) {
  int groups = static_cast<int>(xkb_keymap_num_layouts(keymap_));
  if (active < 0 || active >= groups) active = 0;
  group_ = active;
  auto latinIn = [&](int group) {
    const xkb_keysym_t* syms = nullptr;
    // Level 0 is the key without modifiers.
    int n = xkb_keymap_key_get_syms_by_level(keymap_, kKeyA + kEvdevOffset, group, 0, &syms);
    return n > 0 && isLatinLetter(syms[0]);
  };
  if (latinIn(active)) return;
  for (int group = 0; group < groups; ++group) {
    if (latinIn(group)) {
      group_ = group;
      return;
    }
  }
}

KeyboardLayout::~KeyboardLayout() { xkb_keymap_unref(keymap_); }

std::shared_ptr<const KeyboardLayout> KeyboardLayout::fromNames(const std::string& layout, const std::string& variant,
                                                                int active) {
  if (!context()) return nullptr;
  xkb_rule_names names{};
  // Null, unlike a name, asks xkbcommon for its default.
  names.layout = layout.empty() ? nullptr : layout.c_str();
  names.variant = variant.empty() ? nullptr : variant.c_str();
  std::lock_guard lock(guard());  // one xkbcommon context, not safe to share between threads
  xkb_keymap* keymap = xkb_keymap_new_from_names(context(), &names, XKB_KEYMAP_COMPILE_NO_FLAGS);
  if (!keymap) return nullptr;
  return std::make_shared<KeyboardLayout>(keymap, active);
}

// A fixed layout wins. The two blocks keep the lock short on purpose: fromSystem() goes through
// fromNames(), which takes the same non-recursive mutex, so calling it with the lock held would
// deadlock.
std::shared_ptr<const KeyboardLayout> KeyboardLayout::current() {
  {
    std::lock_guard lock(guard());
    if (fixed()) return fixed();
  }
  std::shared_ptr<const KeyboardLayout> layout;
  {
    std::lock_guard lock(guard());
    layout = fromXServer();
  }
  return layout ? layout : fromSystem();
}

void KeyboardLayout::setCurrent(std::shared_ptr<const KeyboardLayout> layout) {
  std::lock_guard lock(guard());
  fixed() = std::move(layout);
}

// Gives the first keysym on the unshifted level of the chosen group, or XKB_KEY_NoSymbol for a
// code that is not positive, lies outside the keymap or has no symbols. character() and
// keysymName() both build on it, so they agree on the group.
unsigned KeyboardLayout::symbol(int linuxKeyCode) const {
  if (linuxKeyCode <= 0) return XKB_KEY_NoSymbol;
  xkb_keycode_t code = static_cast<xkb_keycode_t>(linuxKeyCode) + kEvdevOffset;
  if (code < xkb_keymap_min_keycode(keymap_) || code > xkb_keymap_max_keycode(keymap_)) return XKB_KEY_NoSymbol;
  // A key with fewer groups wraps around, as the keyboard does.
  xkb_layout_index_t groups = xkb_keymap_num_layouts_for_key(keymap_, code);
  // Also keeps the modulo below from dividing by zero. A key with a single group, asked in group
  // 1, uses 1 % 1 = 0.
  if (groups == 0) return XKB_KEY_NoSymbol;
  const xkb_keysym_t* syms = nullptr;
  int n = xkb_keymap_key_get_syms_by_level(keymap_, code, static_cast<xkb_layout_index_t>(group_) % groups, 0, &syms);
  return n > 0 ? syms[0] : XKB_KEY_NoSymbol;
}

std::optional<std::string> KeyboardLayout::character(int linuxKeyCode) const {
  xkb_keysym_t sym = symbol(linuxKeyCode);
  if (sym == XKB_KEY_NoSymbol) return std::nullopt;
  // Dead keys are answered from the table before the general conversion to text.
  if (auto accent = deadKeyAccent(sym)) return accent;
  char buffer[16] = {};
  int size = xkb_keysym_to_utf8(sym, buffer, sizeof buffer);
  if (size <= 1) return std::nullopt;  // no text (the size counts the terminating zero)
  std::string text(buffer);
  // Some keys without visible text still convert to a byte: Return gives 0x0d, which is dropped
  // here.
  if (text.size() == 1 && (static_cast<unsigned char>(text[0]) < 0x20 || text[0] == 0x7f)) return std::nullopt;
  return text;
}

std::optional<std::string> KeyboardLayout::keysymName(int linuxKeyCode) const {
  xkb_keysym_t sym = symbol(linuxKeyCode);
  if (sym == XKB_KEY_NoSymbol) return std::nullopt;
  char buffer[64] = {};
  if (xkb_keysym_get_name(sym, buffer, sizeof buffer) <= 0) return std::nullopt;
  return std::string(buffer);
}

std::optional<std::string> KeyboardLayout::keysymNameOf(int linuxKeyCode) {
  // Reads the layout afresh for each call, which can mean questions to the X server.
  auto layout = current();
  return layout ? layout->keysymName(linuxKeyCode) : std::nullopt;
}

}  // namespace platform::hotkeys
