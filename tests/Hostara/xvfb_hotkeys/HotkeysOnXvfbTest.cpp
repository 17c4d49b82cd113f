// Global hot keys on a real X server: xdotool presses keys the way a
// keyboard does (through the XTEST extension), and a second X client plays
// the other programs: it holds a grab of its own, and owns a window with
// the keyboard focus.

#include <gtest/gtest.h>
#include <xcb/xcb.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <chrono>
#include <cstdlib>
#include <memory>
#include <optional>
#include <vector>

#include "Hostara/HotKeys/CarbonHotkeyController.h"
#include "Hostara/HotKeys/HotkeyController.h"
#include "platform/hotkeys/GlobalShortcuts.h"
#include "platform/hotkeys/X11Shortcuts.h"
#include "tests/support/Subprocess.h"
#include "tests/support/VirtualDisplay.h"

using namespace Hostara;
using Flags = platform::EventModifierFlags;
namespace hk = platform::hotkeys;

namespace {

// X key codes are the kernel's key codes plus 8, so K is 37 + 8 = 45. The other client works with
// codes, while the hot keys are named by Key.
constexpr std::uint8_t kXKeyK = 37 + 8;  // KEY_K on the X server
constexpr std::uint8_t kXKeyJ = 36 + 8;
constexpr std::uint8_t kXKeyL = 38 + 8;

// Points to the static server made in SetUpTestSuite and does not own it. It is null until then,
// so the helpers below need the suite to be set up.
testing_support::VirtualDisplay* display = nullptr;

// Handles Qt events until the condition holds or the time is over. It does not report which of the
// two happened, so callers check the result afterwards. A condition that already holds returns at
// once, with no events handled.
void pump(const std::function<bool()>& done, int milliseconds) {
  QElapsedTimer timer;
  timer.start();
  while (!done() && timer.elapsed() < milliseconds) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
}
void pumpFor(int milliseconds) {
  // The condition cannot become true, so the full time passes. It serves to show that nothing more
  // arrives.
  pump([] { return false; }, milliseconds);
}

// Runs xdotool on the virtual display and waits for it.
void xdotool(const std::vector<std::string>& arguments) {
  testing_support::Subprocess tool("xdotool", arguments, {"DISPLAY=" + display->display()}, true);
  auto status = tool.waitFor(std::chrono::seconds(10));
  // A failed ASSERT here leaves this helper and not the test that called it; the test is still
  // marked as failed.
  ASSERT_EQ(status, 0) << "xdotool failed";
}

// Another X client: a grab of its own, and a window that takes the focus.
class OtherClient {
 public:
  // A connection of its own makes this a separate client to the server, and grabs belong to a
  // client.
  OtherClient() {
    connection_ = xcb_connect(display->display().c_str(), nullptr);
    screen_ = xcb_setup_roots_iterator(xcb_get_setup(connection_)).data;
  }
  // Closing the connection also ends this client's grabs and destroys its window, so nothing of it
  // reaches the next test.
  ~OtherClient() { xcb_disconnect(connection_); }

  bool grab(std::uint8_t key, std::uint16_t modifiers) {
    auto cookie =
        xcb_grab_key_checked(connection_, 1, screen_->root, modifiers, key, XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC);
    // Waits for the server's verdict. The result is null when the grab was granted and an error
    // when another client holds the combination.
    xcb_generic_error_t* error = xcb_request_check(connection_, cookie);
    std::free(error);
    return !error;
  }
  void ungrab(std::uint8_t key, std::uint16_t modifiers) {
    xcb_ungrab_key(connection_, key, screen_->root, modifiers);
    // The ungrab request is only queued until now. Without the round trip another client could try
    // its grab before the server has handled this one.
    sync();
  }
  void focusWindow() {
    window_ = xcb_generate_id(connection_);
    // A client receives only the events it selects; without this mask presses() would stay empty.
    std::uint32_t mask[] = {XCB_EVENT_MASK_KEY_PRESS | XCB_EVENT_MASK_KEY_RELEASE};
    xcb_create_window(connection_, XCB_COPY_FROM_PARENT, window_, screen_->root, 0, 0, 200, 200, 0,
                      XCB_WINDOW_CLASS_INPUT_OUTPUT, screen_->root_visual, XCB_CW_EVENT_MASK, mask);
    // The window has to be mapped before it is given the focus, as the server refuses the focus to
    // a window that is not viewable.
    xcb_map_window(connection_, window_);
    sync();
    xcb_set_input_focus(connection_, XCB_INPUT_FOCUS_POINTER_ROOT, window_, XCB_CURRENT_TIME);
    // xdotool is another client, so the focus has to be in force before the caller lets it press a
    // key.
    sync();
  }
  // Key presses the window received since the last call: their key codes.
  std::vector<std::uint8_t> presses() {
    std::vector<std::uint8_t> keys;
    // Polling does not wait: the loop takes what has arrived and ends. Events of other kinds are
    // taken off the queue too and dropped.
    while (xcb_generic_event_t* event = xcb_poll_for_event(connection_)) {
      // The top bit marks events that a client sent artificially; it is masked out to leave the
      // event's type.
      if ((event->response_type & 0x7f) == XCB_KEY_PRESS)
        keys.push_back(reinterpret_cast<xcb_key_press_event_t*>(event)->detail);
      std::free(event);
    }
    return keys;
  }

 private:
  // Any request with a reply would do. The server handles one connection's requests in order, so
  // once the reply is here the earlier ones are done.
  void sync() { std::free(xcb_get_input_focus_reply(connection_, xcb_get_input_focus(connection_), nullptr)); }
  xcb_connection_t* connection_ = nullptr;
  xcb_screen_t* screen_ = nullptr;
  xcb_window_t window_ = 0;
};

// Counts the key-down side. Key-up is counted by the handlers set in SetUp, so the tests can tell
// the two apart.
struct Recorder : HotkeyDelegate {
  int downs = 0;
  void hotkeyPressed(const Hotkey&) override { ++downs; }
};

class HotkeysOnXvfb : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    // Static, so one server serves all the tests and the pointer to it stays valid. It is built
    // before the application and therefore destroyed after it.
    static testing_support::VirtualDisplay server("640x480");
    display = &server;
    // QCoreApplication keeps using argc and argv after its constructor, so they have to live as
    // long as it does.
    static int argc = 1;
    static char name[] = "test_hotkeys_xvfb";
    static char* argv[] = {name, nullptr};
    static QCoreApplication app(argc, argv);
  }

  void SetUp() override {
    std::string missing = display->display().empty()            ? display->whyNot()
                          : !testing_support::onPath("xdotool") ? "xdotool is not installed (package xdotool)"
                                                                : "";
    if (!missing.empty()) {
      // On CI a missing tool is a failure, since a skip there could go unnoticed. Both macros
      // return, so the rest of the setup does not run.
      if (std::getenv("CI")) FAIL() << missing;
      GTEST_SKIP() << missing;
    }
    ::setenv("DISPLAY", display->display().c_str(), 1);
    ::unsetenv("WAYLAND_DISPLAY");
    ::unsetenv("XDG_SESSION_TYPE");
    // Comes after the environment is set, so that the new choice sees the virtual display and no
    // Wayland session.
    hk::setGlobalShortcuts(nullptr);  // the desktop's, chosen afresh
    controller = std::make_shared<HotkeyController>();
    controller->setDelegate(recorder);
    // Both combinations count into the same ups; each test presses just one of them.
    controller->keyUpHandlers[ctrlAltK] = {[this] { ++ups; }};
    controller->keyUpHandlers[ctrlAltJ] = {[this] { ++ups; }};
  }
  void TearDown() override {
    // Registrations are shared by the whole process. One left behind would spoil the count of zero
    // that a later test expects.
    CarbonHotkeyController::unregisterAll();
    hk::setGlobalShortcuts(nullptr);
  }

  // No identifier here, so the key and modifiers describe it. Option is the Alt key on this
  // server.
  Hotkey ctrlAltK{std::nullopt, Key::k, Flags::control | Flags::option};
  Hotkey ctrlAltJ{std::nullopt, Key::j, Flags::control | Flags::option};
  std::shared_ptr<Recorder> recorder = std::make_shared<Recorder>();
  std::shared_ptr<HotkeyController> controller;
  int ups = 0;
};

}  // namespace

TEST_F(HotkeysOnXvfb, APressGivesOneDownAndOneUp) {
  // With another kind of shortcuts the presses below would not test the X grabs, so the test stops
  // here.
  ASSERT_TRUE(dynamic_cast<hk::X11Shortcuts*>(hk::globalShortcuts().get())) << "X11 grabs expected on an X display";
  ASSERT_TRUE(controller->registerHotkey(ctrlAltK));
  xdotool({"key", "ctrl+alt+k"});
  // The release follows the press, so waiting for the up covers the down as well.
  pump([&] { return ups == 1; }, 5000);
  pumpFor(300);  // anything more would arrive now
  EXPECT_EQ(recorder->downs, 1);
  EXPECT_EQ(ups, 1);

  // With Caps Lock on the combination is the same.
  xdotool({"key", "Caps_Lock"});
  xdotool({"key", "ctrl+alt+k"});
  xdotool({"key", "Caps_Lock"});
  pump([&] { return ups == 2; }, 5000);
  EXPECT_EQ(recorder->downs, 2);
  EXPECT_EQ(ups, 2);

  // Other keys and other modifiers are not the hot key.
  xdotool({"key", "ctrl+k", "alt+k", "ctrl+alt+l"});
  pumpFor(300);
  EXPECT_EQ(recorder->downs, 2);
}

TEST_F(HotkeysOnXvfb, HoldingTheKeyStillGivesOneOfEach) {
  // The server repeats a held key: a plain window sees several presses.
  OtherClient other;
  // Without the focus the window would get no presses, and the proof of repeating below would
  // fail.
  other.focusWindow();
  xdotool({"keydown", "l"});
  pumpFor(1500);
  xdotool({"keyup", "l"});
  pumpFor(100);
  auto plain = other.presses();
  ASSERT_GT(plain.size(), 2u) << "the X server did not repeat the held key; this test would prove nothing";

  ASSERT_TRUE(controller->registerHotkey(ctrlAltK));
  xdotool({"keydown", "ctrl+alt+k"});
  pumpFor(1500);
  // Checked while the key is still down. The repeats must add neither downs nor an early up.
  EXPECT_EQ(recorder->downs, 1);
  EXPECT_EQ(ups, 0);
  xdotool({"keyup", "ctrl+alt+k"});
  pump([&] { return ups == 1; }, 5000);
  pumpFor(300);
  EXPECT_EQ(recorder->downs, 1);
  EXPECT_EQ(ups, 1);
}

TEST_F(HotkeysOnXvfb, AGrabHeldByAnotherClientIsRefusedAndCanBeRetried) {
  OtherClient other;
  // Mod1 is the Alt key in the usual X layout, so this is the same combination as ctrlAltJ.
  constexpr std::uint16_t ctrlAlt = XCB_MOD_MASK_CONTROL | XCB_MOD_MASK_1;
  ASSERT_TRUE(other.grab(kXKeyJ, ctrlAlt));
  EXPECT_FALSE(controller->registerHotkey(ctrlAltJ));
  // A refusal has to leave no trace, neither in the controller nor among the shared registrations;
  // otherwise the retry below would meet a half-made one.
  EXPECT_FALSE(controller->registeredShortcuts.count(ctrlAltJ));
  EXPECT_EQ(CarbonHotkeyController::registrationCount(), 0u);

  other.ungrab(kXKeyJ, ctrlAlt);
  EXPECT_TRUE(controller->registerHotkey(ctrlAltJ));
  EXPECT_TRUE(controller->registeredShortcuts.count(ctrlAltJ));
  xdotool({"key", "ctrl+alt+j"});
  pump([&] { return ups == 1; }, 5000);
  EXPECT_EQ(recorder->downs, 1);

  // And the other way round: our grab keeps the other client out.
  EXPECT_FALSE(other.grab(kXKeyJ, ctrlAlt));
}

TEST_F(HotkeysOnXvfb, AfterUnregisteringTheKeyReachesTheFocusedWindowAgain) {
  OtherClient other;
  other.focusWindow();
  // Two registrations of one combination share its grab.
  Hotkey named("named", Key::k, Flags::control | Flags::option);
  ASSERT_TRUE(controller->registerHotkey(ctrlAltK));
  ASSERT_TRUE(controller->registerHotkey(named));
  xdotool({"key", "ctrl+alt+k"});
  pump([&] { return recorder->downs == 2; }, 5000);
  pumpFor(200);
  EXPECT_EQ(recorder->downs, 2);
  // This also empties the window's queue, so the next check sees later presses alone.
  auto keys = other.presses();
  EXPECT_EQ(std::count(keys.begin(), keys.end(), kXKeyK), 0) << "the grab lets the key through";

  controller->unregister(ctrlAltK);  // the other registration still holds the grab
  xdotool({"key", "ctrl+alt+k"});
  // One registration is left, so this press adds one: 2 + 1 = 3.
  pump([&] { return recorder->downs == 3; }, 5000);
  keys = other.presses();
  EXPECT_EQ(std::count(keys.begin(), keys.end(), kXKeyK), 0);

  controller->unregister(named);
  xdotool({"key", "ctrl+alt+k"});
  std::vector<std::uint8_t> seen;
  pump(
      [&] {
        auto more = other.presses();
        // presses() hands out each event once, so the results are gathered over the rounds.
        // Control and Alt arrive as presses too, which is why K is counted by its code.
        seen.insert(seen.end(), more.begin(), more.end());
        return std::count(seen.begin(), seen.end(), kXKeyK) > 0;
      },
      5000);
  EXPECT_EQ(std::count(seen.begin(), seen.end(), kXKeyK), 1);
  // Still the count from before: with the last registration gone, the press went to the window and
  // not to the delegate.
  EXPECT_EQ(recorder->downs, 3);
}
