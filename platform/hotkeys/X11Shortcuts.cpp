/*
 * Turns key grabs on the X root window into calls of pressed and released handlers. connect()
 * opens the display, requires detectable auto-repeat, finds the Num Lock modifier and attaches a
 * socket notifier. add() and remove() count registrations per combination, so several callers
 * share one set of grabs. Events run from drain() through handle(), which keeps the down flags and
 * the held map, to dispatch(), which calls the handlers. Once the connection is lost, broken stays
 * set: add() refuses and drain() returns at once.
 */
#include "platform/hotkeys/X11Shortcuts.h"

#include <xcb/xcb.h>
// The keyboard extension's header names a field "explicit", a C++ keyword.
#define explicit explicit_
#include <xcb/xkb.h>
#undef explicit
#include <xkbcommon/xkbcommon-x11.h>
#include <xkbcommon/xkbcommon.h>

#include <QMetaObject>
#include <QSocketNotifier>
#include <cstdlib>
#include <vector>

#include "platform/core/Log.h"

namespace platform::hotkeys {

namespace {

constexpr int kEvdevOffset = 8;  // X key codes are the kernel's plus 8
// The modifiers that tell combinations apart. Lock and mouse button bits in an event's state fall
// outside the mask, so they do not spoil the lookup in grabs.
constexpr std::uint16_t kModifierMask =
    XCB_MOD_MASK_SHIFT | XCB_MOD_MASK_CONTROL | XCB_MOD_MASK_1 | XCB_MOD_MASK_4;

std::uint16_t toX(unsigned modifiers) {
  std::uint16_t mask = 0;
  if (modifiers & shift) mask |= XCB_MOD_MASK_SHIFT;
  if (modifiers & control) mask |= XCB_MOD_MASK_CONTROL;
  if (modifiers & alt) mask |= XCB_MOD_MASK_1;
  if (modifiers & super) mask |= XCB_MOD_MASK_4;
  return mask;
}

unsigned fromX(std::uint16_t state) {
  unsigned modifiers = 0;
  if (state & XCB_MOD_MASK_SHIFT) modifiers |= shift;
  if (state & XCB_MOD_MASK_CONTROL) modifiers |= control;
  if (state & XCB_MOD_MASK_1) modifiers |= alt;
  if (state & XCB_MOD_MASK_4) modifiers |= super;
  return modifiers;
}

// The real modifier that Num Lock sets (Mod2 on nearly every keymap).
std::uint16_t numLockMask(xcb_connection_t* connection, xkb_keymap* keymap) {
  // Several keys may carry Num Lock. Codes above 255 are left out because the core protocol's key
  // codes are one byte.
  std::vector<xcb_keycode_t> numLockKeys;
  for (xkb_keycode_t code = xkb_keymap_min_keycode(keymap); code <= xkb_keymap_max_keycode(keymap); ++code) {
    const xkb_keysym_t* syms = nullptr;
    int n = xkb_keymap_key_get_syms_by_level(keymap, code, 0, 0, &syms);
    for (int i = 0; i < n; ++i)
      if (syms[i] == XKB_KEY_Num_Lock && code <= 255) numLockKeys.push_back(static_cast<xcb_keycode_t>(code));
  }
  // Mod2 stands when the mapping cannot be read or names none of the Num Lock keys.
  std::uint16_t mask = XCB_MOD_MASK_2;
  auto* reply = xcb_get_modifier_mapping_reply(connection, xcb_get_modifier_mapping(connection), nullptr);
  if (!reply) return mask;
  // The reply is a table of eight rows, one per modifier, padded with 0. With 4 keys per modifier,
  // a Num Lock key at index 17 lies in row 4, which gives the mask 1 << 4 = 16, Mod2.
  const xcb_keycode_t* keys = xcb_get_modifier_mapping_keycodes(reply);
  int perModifier = reply->keycodes_per_modifier;
  for (int modifier = 0; modifier < 8; ++modifier) {
    for (int i = 0; i < perModifier; ++i) {
      xcb_keycode_t key = keys[modifier * perModifier + i];
      for (auto numLock : numLockKeys)
        if (key != 0 && key == numLock) mask = static_cast<std::uint16_t>(1u << modifier);
    }
  }
  std::free(reply);
  return mask;
}

}  // namespace

struct X11Shortcuts::Impl {
  xcb_connection_t* connection = nullptr;
  xcb_window_t root = 0;
  std::uint16_t numLock = XCB_MOD_MASK_2;
  int minKeycode = 8, maxKeycode = 255;
  std::unique_ptr<QSocketNotifier> notifier;
  bool broken = false;

  struct Grab {
    int registrations = 0;
    bool down = false;
  };
  struct Entry {
    KeyCombination combination;
    Handler pressed, released;
  };
  std::map<KeyCombination, Grab> grabs;
  std::map<std::uint64_t, Entry> entries;  // by id, so in the order they were added
  // Needed because a release is matched by its key code, not by the modifiers in its state.
  std::map<int, KeyCombination> held;      // X key code -> the combination it pressed
  std::uint64_t nextId = 1;

  ~Impl() {
    // The notifier watches the connection's descriptor, so it must go before xcb_disconnect closes
    // that descriptor.
    notifier.reset();
    if (!connection) return;
    for (auto& [combination, grab] : grabs) ungrab(combination);
    xcb_flush(connection);
    xcb_disconnect(connection);
  }

  // The server compares a grab's modifiers exactly, so each lock state needs its own grab.
  // Control+Shift is 5; with Num Lock on Mod2 (16) and Caps Lock (2) the grabs are for 5, 7, 21
  // and 23.
  std::vector<std::uint16_t> lockVariants() const {
    return {0, XCB_MOD_MASK_LOCK, numLock, static_cast<std::uint16_t>(XCB_MOD_MASK_LOCK | numLock)};
  }

  bool grab(const KeyCombination& combination) {
    auto key = static_cast<xcb_keycode_t>(combination.keyCode + kEvdevOffset);
    std::uint16_t modifiers = toX(combination.modifiers);
    std::vector<xcb_void_cookie_t> cookies;
    // All four requests go out before the first answer is awaited, so the waits overlap instead of
    // adding up.
    for (auto lock : lockVariants()) {
      cookies.push_back(xcb_grab_key_checked(connection, 1, root, modifiers | lock, key, XCB_GRAB_MODE_ASYNC,
                                             XCB_GRAB_MODE_ASYNC));
    }
    bool refused = false;
    for (auto cookie : cookies) {
      if (xcb_generic_error_t* error = xcb_request_check(connection, cookie)) {
        refused = true;
        std::free(error);
      }
    }
    // All or nothing: one refused variant gives back those that were granted, so a shortcut does
    // not work in some lock states and fail in others.
    if (refused) ungrab(combination);
    return !refused;
  }

  void ungrab(const KeyCombination& combination) {
    auto key = static_cast<xcb_keycode_t>(combination.keyCode + kEvdevOffset);
    std::uint16_t modifiers = toX(combination.modifiers);
    for (auto lock : lockVariants()) xcb_ungrab_key(connection, key, root, modifiers | lock);
  }

  void dispatch(const KeyCombination& combination, bool pressed) {
    // The ids are collected first because a handler may add or remove registrations, which could
    // invalidate an iterator over entries. A registration added by a handler is not called for
    // this event.
    std::vector<std::uint64_t> ids;
    for (auto& [id, entry] : entries)
      if (entry.combination == combination) ids.push_back(id);
    for (auto id : ids) {
      auto it = entries.find(id);  // an earlier handler may have removed it
      if (it == entries.end()) continue;
      // A copy, so a handler that removes its own registration does not destroy the function while
      // it runs.
      Handler handler = pressed ? it->second.pressed : it->second.released;
      if (handler) handler();
    }
  }

  void handle(xcb_generic_event_t* event) {
    // The top bit marks events sent through SendEvent; the rest is the type.
    std::uint8_t type = event->response_type & 0x7f;
    if (type != XCB_KEY_PRESS && type != XCB_KEY_RELEASE) return;
    // Releases have the same layout as presses, so one cast serves both.
    auto* key = reinterpret_cast<xcb_key_press_event_t*>(event);
    if (type == XCB_KEY_PRESS) {
      // Key code 38 with state 20 (Control and Num Lock on Mod2) becomes key 30 with control
      // alone.
      KeyCombination combination{key->detail - kEvdevOffset, fromX(key->state & kModifierMask)};
      auto grab = grabs.find(combination);
      if (grab == grabs.end() || grab->second.down) return;  // not ours, or the keyboard repeating it
      grab->second.down = true;
      held[key->detail] = combination;
      dispatch(combination, true);
    } else {
      // Released by key alone: the modifiers may have been let go first.
      auto it = held.find(key->detail);
      if (it == held.end()) return;
      KeyCombination combination = it->second;
      held.erase(it);
      auto grab = grabs.find(combination);
      if (grab == grabs.end()) return;
      grab->second.down = false;
      dispatch(combination, false);
    }
  }

  void drain() {
    if (broken) return;
    while (xcb_generic_event_t* event = xcb_poll_for_event(connection)) {
      handle(event);
      std::free(event);
      // A handler may have entered drain() again through processEvents(), and that inner call may
      // have found the connection lost.
      if (broken) return;
    }
    // xcb_poll_for_event gives null both for an empty queue and for a dead connection; this tells
    // them apart.
    if (xcb_connection_has_error(connection)) {
      broken = true;
      // A closed socket stays readable, so an enabled notifier would keep waking the event loop.
      if (notifier) notifier->setEnabled(false);
      logError("hotkeys", "The X connection of the global shortcuts was lost; they stop working");
    }
  }

  // Events may already sit in the connection's queue after a round trip,
  // where the socket notifier does not see them.
  void drainSoon() {
    // Queued, so handlers do not run inside add() before its caller has the id. With the notifier
    // as context, the call is dropped if Impl is destroyed first.
    if (notifier) QMetaObject::invokeMethod(notifier.get(), [this] { drain(); }, Qt::QueuedConnection);
  }
};

std::shared_ptr<X11Shortcuts> X11Shortcuts::connect(const std::string& display, std::string* why) {
  auto fail = [&](std::string reason) -> std::shared_ptr<X11Shortcuts> {
    if (why) *why = std::move(reason);
    return nullptr;
  };
  auto impl = std::make_unique<Impl>();
  int screenNumber = 0;
  impl->connection = xcb_connect(display.c_str(), &screenNumber);
  // xcb_connect does not return null on failure; the error sits in the connection object, which
  // must still be released. Clearing the pointer keeps ~Impl() from releasing it twice.
  if (xcb_connection_has_error(impl->connection)) {
    xcb_disconnect(impl->connection);
    impl->connection = nullptr;
    return fail("cannot connect to the X display " + display);
  }
  const xcb_setup_t* setup = xcb_get_setup(impl->connection);
  impl->minKeycode = setup->min_keycode;
  impl->maxKeycode = setup->max_keycode;
  auto screens = xcb_setup_roots_iterator(setup);
  // The screen number comes from the display name: ":0.1" gives 1, so one step is taken.
  for (int i = 0; screens.rem && i < screenNumber; ++i) xcb_screen_next(&screens);
  if (!screens.rem) return fail("the X display " + display + " has no screen");
  impl->root = screens.data->root;

  if (!xkb_x11_setup_xkb_extension(impl->connection, XKB_X11_MIN_MAJOR_XKB_VERSION, XKB_X11_MIN_MINOR_XKB_VERSION,
                                   XKB_X11_SETUP_XKB_EXTENSION_NO_FLAGS, nullptr, nullptr, nullptr, nullptr)) {
    return fail("the X display " + display + " lacks the keyboard extension (XKB)");
  }
  constexpr std::uint32_t repeat = XCB_XKB_PER_CLIENT_FLAG_DETECTABLE_AUTO_REPEAT;
  auto* flags = xcb_xkb_per_client_flags_reply(
      impl->connection,
      xcb_xkb_per_client_flags(impl->connection, XCB_XKB_ID_USE_CORE_KBD, repeat, repeat, 0, 0, 0), nullptr);
  bool detectable = flags && (flags->supported & repeat);
  std::free(flags);
  // Without it a held key sends release and press pairs, and each repeat would reach the handlers
  // as a new press.
  if (!detectable) return fail("the X display " + display + " cannot report held keys (detectable auto-repeat)");

  // A failure in this block is not fatal: numLock keeps its default, Mod2.
  if (auto* context = xkb_context_new(XKB_CONTEXT_NO_FLAGS)) {
    std::int32_t device = xkb_x11_get_core_keyboard_device_id(impl->connection);
    if (xkb_keymap* keymap =
            device >= 0 ? xkb_x11_keymap_new_from_device(context, impl->connection, device, XKB_KEYMAP_COMPILE_NO_FLAGS)
                        : nullptr) {
      impl->numLock = numLockMask(impl->connection, keymap);
      xkb_keymap_unref(keymap);
    }
    xkb_context_unref(context);
  }

  // Stays valid after the move below, since the Impl itself does not move, and Impl owns the
  // notifier whose connection uses the pointer.
  Impl* raw = impl.get();
  impl->notifier = std::make_unique<QSocketNotifier>(xcb_get_file_descriptor(impl->connection), QSocketNotifier::Read);
  QObject::connect(impl->notifier.get(), &QSocketNotifier::activated, impl->notifier.get(), [raw] { raw->drain(); });
  logInfo("hotkeys", "Global shortcuts through key grabs on the X display {}", display);
  return std::shared_ptr<X11Shortcuts>(new X11Shortcuts(std::move(impl)));
}

X11Shortcuts::X11Shortcuts(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
X11Shortcuts::~X11Shortcuts() = default;

bool X11Shortcuts::available() const { return !impl_->broken; }

void X11Shortcuts::processEvents() { impl_->drain(); }

Registration X11Shortcuts::add(const KeyCombination& combination, const std::string&, Handler pressed,
                               Handler released, Settled) {
  int key = combination.keyCode + kEvdevOffset;
  // The range is checked before grab() narrows the code to one byte, where a larger value would
  // wrap to another key. With a maximum of 255, key codes up to 247 pass.
  if (impl_->broken || combination.keyCode <= 0 || key < impl_->minKeycode || key > impl_->maxKeycode) {
    return {0, Outcome::refused};
  }
  // Creates the record with a count of 0 for a new combination, which is why a refusal must erase
  // it again.
  auto& grab = impl_->grabs[combination];
  if (grab.registrations == 0) {
    bool granted = impl_->grab(combination);
    impl_->drainSoon();
    if (!granted) {
      impl_->grabs.erase(combination);
      return {0, Outcome::refused};
    }
  }
  ++grab.registrations;
  std::uint64_t id = impl_->nextId++;
  impl_->entries[id] = {combination, std::move(pressed), std::move(released)};
  return {id, Outcome::accepted};
}

void X11Shortcuts::remove(std::uint64_t id) {
  auto it = impl_->entries.find(id);
  // Unknown ids are ignored, including the 0 of a refused registration, as ids start at 1.
  if (it == impl_->entries.end()) return;
  KeyCombination combination = it->second.combination;
  impl_->entries.erase(it);
  auto grab = impl_->grabs.find(combination);
  if (grab == impl_->grabs.end() || --grab->second.registrations > 0) return;
  impl_->grabs.erase(grab);
  // Forgets keys still down for this combination, so their later release is not taken for that of
  // a new registration of it.
  for (auto held = impl_->held.begin(); held != impl_->held.end();) {
    held = held->second == combination ? impl_->held.erase(held) : std::next(held);
  }
  if (!impl_->broken) {
    impl_->ungrab(combination);
    xcb_flush(impl_->connection);
  }
}

}  // namespace platform::hotkeys
