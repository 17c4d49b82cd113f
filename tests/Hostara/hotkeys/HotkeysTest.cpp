// The hot keys' vocabulary, the hot-key value, the process-wide registry and
// the controller, against a recording stand-in of the desktop's shortcuts.

#include <gtest/gtest.h>

#include <unordered_set>

#include "Hostara/HotKeys/CarbonHotkeyController.h"
#include "Hostara/HotKeys/Hotkey.h"
#include "Hostara/HotKeys/HotkeyController.h"
#include "Hostara/HotKeys/Key.h"
#include "platform/hotkeys/GlobalShortcuts.h"
#include "platform/hotkeys/KeyboardLayout.h"

using namespace Hostara;
using Flags = platform::EventModifierFlags;
namespace hk = platform::hotkeys;

namespace {

// The desktop's shortcuts as a test wants them: combinations it refuses,
// registrations it keeps pending, and presses the test sends.
class RecordingShortcuts final : public hk::GlobalShortcuts {
 public:
  // One registration the desktop has taken or still keeps pending, with the callbacks a test can
  // fire later.
  struct Entry {
    hk::KeyCombination combination;
    std::string description;
    Handler pressed, released;
    Settled settled;
  };
  // Ordered by id, and ids grow, so a press reaches registrations in the order they were added.
  // Refused ones never get in here.
  std::map<std::uint64_t, Entry> entries;
  std::set<hk::KeyCombination> refused;
  // While true, add() reports new registrations as pending. Their callbacks are stored all the
  // same, and settle() gives the verdict.
  bool pending = false;
  // Counts refused requests as well, so an unchanged number proves that the desktop was not asked
  // at all.
  int adds = 0;

  hk::Registration add(const hk::KeyCombination& combination, const std::string& description, Handler pressed,
                       Handler released, Settled settled) override {
    ++adds;
    // A refusal stores nothing, uses up no id and returns 0, a value next_ never hands out because
    // it starts at 1.
    if (refused.count(combination)) return {0, hk::Outcome::refused};
    std::uint64_t id = next_++;
    entries[id] = {combination, description, std::move(pressed), std::move(released), std::move(settled)};
    return {id, pending ? hk::Outcome::pending : hk::Outcome::accepted};
  }
  void remove(std::uint64_t id) override { entries.erase(id); }
  bool available() const override { return true; }

  // Sends a press, or a release when down is false, to each registration of the combination. The
  // ids are gathered first because a handler may remove entries, which would invalidate a running
  // iteration over the map.
  void press(const hk::KeyCombination& combination, bool down = true) {
    std::vector<std::uint64_t> ids;
    for (auto& [id, entry] : entries)
      if (entry.combination == combination) ids.push_back(id);
    for (auto id : ids) {
      auto it = entries.find(id);
      // An earlier handler in this same round may have removed this registration, and then it must
      // hear nothing.
      if (it == entries.end()) continue;
      // A copy, since the handler may unregister itself and so destroy the stored one while it is
      // still running.
      auto handler = down ? it->second.pressed : it->second.released;
      if (handler) handler();
    }
  }
  // Delivers the desktop's late verdict to all entries present, including those settled by an
  // earlier call. On a refusal the entry is gone before its callback runs.
  void settle(bool accepted) {
    // The callbacks may add or remove registrations, so the loop walks a copy and leaves the live
    // map free to change.
    auto copy = entries;
    for (auto& [id, entry] : copy) {
      if (!accepted) entries.erase(id);
      if (entry.settled) entry.settled(accepted);
    }
  }

 private:
  std::uint64_t next_ = 1;
};

// Gives each test a fresh recording desktop and the US layout. Both are installed process-wide, as
// is the registry, so whatever a test leaves behind would reach the next one if TearDown did not
// clear it.
class HotkeyTest : public testing::Test {
 protected:
  void SetUp() override {
    hk::setGlobalShortcuts(desktop);
    hk::KeyboardLayout::setCurrent(hk::KeyboardLayout::fromNames("us"));
  }
  void TearDown() override {
    // Comes before the desktop is taken away, so that the removals still go to the desktop that
    // holds the entries.
    CarbonHotkeyController::unregisterAll();
    hk::setGlobalShortcuts(nullptr);
    hk::KeyboardLayout::setCurrent(nullptr);
  }
  std::shared_ptr<RecordingShortcuts> desktop = std::make_shared<RecordingShortcuts>();
};

// The prefix tells the delegate's calls from those of the handlers, which some tests write into
// the same list to compare the order.
struct RecordingDelegate : HotkeyDelegate {
  std::vector<std::string> calls;
  void hotkeyPressed(const Hotkey& hotkey) override { calls.push_back("delegate " + hotkey.description()); }
};

// The combination the desktop should see for Key::k with control and option: 37 is the Linux code
// of the K key, not its raw value in Key, and option becomes alt.
const hk::KeyCombination kCtrlAltK{37, hk::control | hk::alt};

}  // namespace

TEST(Key, ModifierConversionsAndSymbols) {
  using F = Flags;
  // Control is 0x1000 and option 0x0800, together 0x1800. With shift 0x0200 and command 0x0100 the
  // sum on the next line is 0x1B00.
  EXPECT_EQ(carbonFlags(F::control | F::option), 0x1800);
  EXPECT_EQ(carbonFlags(F::control | F::option | F::shift | F::command), 0x1B00);
  EXPECT_EQ(carbonFlags(F::capsLock), 0);
  // Flags without a Carbon counterpart are dropped, and so are the low 16 bits, which hold no
  // modifier.
  EXPECT_EQ(carbonFlags(F::function | F::numericPad | F::help | 0xffff), 0);
  // The way back drops bits as well: 0x0400 is alpha lock and gives no flag. Converting there and
  // back therefore keeps just control, option, shift and command.
  EXPECT_EQ(fromCarbonFlags(0x0400), Flags());
  EXPECT_EQ(fromCarbonFlags(0x1B00), Flags(F::control | F::option | F::shift | F::command));
  EXPECT_EQ(fromCarbonFlags(0x1B00 | 0x4000 | 0x0400), Flags(F::control | F::option | F::shift | F::command));
  // The symbols come in the fixed order control, option, shift, command, whatever order the flags
  // were combined in.
  EXPECT_EQ(description(F::command | F::shift), "\u21e7\u2318");
  EXPECT_EQ(description(F::command | F::option | F::control | F::shift), "\u2303\u2325\u21e7\u2318");
  EXPECT_EQ(description(Flags()), "");

  // A key holds any number, known or not. Whether a real key stands behind it shows later, when a
  // Linux code or a text is asked for.
  EXPECT_EQ(Key(-1).rawValue, -1);
  EXPECT_EQ(Key(1000).rawValue, 1000);
  EXPECT_NE(Key(1000), Key::a);
  // Zero is a real key, the letter A, so a raw value of 0 must not be read as "no key".
  EXPECT_EQ(Key(0), Key::a);
  EXPECT_EQ(Key::f20.rawValue, 90);
  EXPECT_EQ(Key::rightBracket.rawValue, 30);
}

TEST(Key, TheTwoTables) {
  const auto& symbols = defaultKeyToCharacterMapping();
  const auto& equivalents = defaultKeyToKeyEquivalentString();
  // The exact sizes make an added or lost row show up even when no expectation below names it.
  EXPECT_EQ(symbols.size(), 35u);
  EXPECT_EQ(equivalents.size(), 21u);
  EXPECT_EQ(symbols.at(Key::help), "?\u20dd");
  EXPECT_EQ(symbols.at(Key::f10), "F10");
  EXPECT_EQ(symbols.at(Key::f1), "F1");
  EXPECT_EQ(equivalents.at(Key::f1), "\uf704");
  // The function keys' codes run on without a gap: F1 is f704, and F20 lies 19 further, at f717.
  EXPECT_EQ(equivalents.at(Key::f20), "\uf717");
  EXPECT_EQ(equivalents.at(Key::space), " ");
  // Letters, digits and punctuation are missing on purpose, as their text depends on the keyboard
  // layout. Modifiers and media keys have no text here either.
  for (Key key : {Key::a, Key::zero, Key::comma, Key::shift, Key::command, Key::mute, Key::volumeUp}) {
    EXPECT_EQ(symbols.count(key), 0u) << key.rawValue;
  }
  // These keys have a symbol but no equivalent. For the return key the text test below expects the
  // symbol in the equivalent's place.
  for (Key key : {Key::returnKey, Key::tab, Key::upArrow, Key::leftArrow}) EXPECT_EQ(equivalents.count(key), 0u);
}

TEST(Key, LinuxKeyCodesByPosition) {
  // Pairs of a key and its Linux input code. The codes follow the position on the keyboard and not
  // the raw value: Key::a is 0 and gives 30. They also jump, from 88 for F12 to 183 for F13, so
  // they cannot be computed from a neighbour.
  const std::pair<Key, int> cases[] = {
      {Key::a, 30},
      {Key::s, 31},
      {Key::q, 16},
      {Key::z, 44},
      {Key::zero, 11},
      {Key::one, 2},
      {Key::returnKey, 28},
      {Key::space, 57},
      {Key::escape, 1},
      {Key::deleteKey, 14},
      {Key::forwardDelete, 111},
      {Key::f1, 59},
      {Key::f12, 88},
      {Key::f13, 183},
      {Key::f20, 190},
      {Key::upArrow, 103},
      {Key::leftArrow, 105},
      {Key::command, 125},
      {Key::option, 56},
      {Key::mute, 113},
      {Key::grave, 41},
      {Key::semicolon, 39},
      {Key::help, 110},
  };
  for (auto [key, code] : cases) EXPECT_EQ(linuxKeyCode(key.rawValue), code) << key.rawValue;
  // Numbers without a key give an empty result and not code 0, so callers have to check before
  // they use it.
  EXPECT_FALSE(linuxKeyCode(-1));
  EXPECT_FALSE(linuxKeyCode(52));  // no key there
  EXPECT_FALSE(linuxKeyCode(1000));
}

TEST_F(HotkeyTest, TextsInTheUsLayout) {
  // The description is the modifiers' symbols followed by the key's text in upper case. The
  // equivalent leaves the modifiers out and keeps letters in lower case, so shift and command with
  // A give "a".
  struct Case {
    Key key;
    std::uint64_t flags;
    const char* description;
    const char* equivalent;
  };
  const Case cases[] = {
      {Key::a, Flags::shift | Flags::command, "\u21e7\u2318A", "a"},
      {Key::f5, Flags::control, "\u2303F5", "\uf708"},
      {Key::space, 0, "\u23b5", "\u23b5"},
      {Key::returnKey, 0, "\u21a9", "\u21a9"},
      {Key::help, 0, "?\u20dd", "?\u20dd"},
      {Key::semicolon, Flags::option, "\u2325;", ";"},
      {Key::one, 0, "1", "1"},
      {Key(1000), Flags::command, "\u2318\ufffd", ""},  // no key there
      {Key(-1), 0, "\ufffd", ""},
      {Key::shift, 0, "\ufffd", ""},  // a modifier types nothing
  };
  // The hot keys have no identifier, since it plays no part in these texts. The raw code is
  // printed on failure to tell the rows apart.
  for (const auto& c : cases) {
    Hotkey hotkey(std::nullopt, c.key, c.flags);
    EXPECT_EQ(hotkey.description(), c.description) << c.key.rawValue;
    EXPECT_EQ(hotkey.keyEquivalent(), c.equivalent) << c.key.rawValue;
  }
}

TEST_F(HotkeyTest, KeyCharactersFromTwoLayouts) {
  struct Case {
    Key key;
    const char* us;
    const char* de;
  };
  const Case cases[] = {
      {Key::y, "y", "z"},          {Key::z, "z", "y"},     {Key::semicolon, ";", "\u00f6"},
      {Key::minus, "-", "\u00df"}, {Key::grave, "`", "^"},  // a dead key gives its accent
      {Key::equal, "=", "\u00b4"}, {Key::a, "a", "a"},
  };
  auto us = hk::KeyboardLayout::fromNames("us");
  auto de = hk::KeyboardLayout::fromNames("de");
  // Stops here when the layouts cannot be loaded, because each row below would otherwise fail for
  // a reason that has nothing to do with the key.
  ASSERT_TRUE(us && de) << "xkbcommon found no keyboard data (package xkb-data)";
  for (const auto& c : cases) {
    // The current layout is process-wide, so it is switched before each hot key is built and
    // asked.
    hk::KeyboardLayout::setCurrent(us);
    EXPECT_EQ(Hotkey(std::nullopt, c.key, 0).keyCharacter(), c.us) << c.key.rawValue;
    // German is still the current layout after the loop, and the upper-case check below relies on
    // it: the semicolon key types a small o umlaut there and is shown as the capital.
    hk::KeyboardLayout::setCurrent(de);
    EXPECT_EQ(Hotkey(std::nullopt, c.key, 0).keyCharacter(), c.de) << c.key.rawValue;
  }
  // Upper case follows Unicode, not ASCII.
  EXPECT_EQ(Hotkey(std::nullopt, Key::semicolon, Flags::command).description(), "\u2318\u00d6");

  // A layout without Latin letters names keys by its Latin group.
  auto ruUs = hk::KeyboardLayout::fromNames("ru,us");
  ASSERT_TRUE(ruUs);
  // Groups count from 0, so in "ru,us" the Russian one is 0 and the Latin one 1. Code 30, the A
  // position, is then read from group 1.
  EXPECT_EQ(ruUs->asciiGroup(), 1);
  EXPECT_EQ(ruUs->character(30), "a");
  auto ru = hk::KeyboardLayout::fromNames("ru");
  EXPECT_EQ(ru->character(30), "\u0444");  // nothing Latin to fall back to
  // An unknown name gives no layout at all instead of quietly falling back to a default one.
  EXPECT_FALSE(hk::KeyboardLayout::fromNames("no-such-layout"));
}

TEST_F(HotkeyTest, ValueEqualityAndHashing) {
  Hotkey plain(std::nullopt, Key::a, Flags::command);
  Hotkey named("open", Key::a, Flags::command);
  // The identifier takes part in equality, so the same key and modifiers under another identifier
  // make a different hot key.
  EXPECT_NE(plain, named);
  // The constructor with two numbers takes Carbon modifiers and sets no identifier, yet it must
  // give the same value and the same hash as the one with flags.
  EXPECT_EQ(plain, Hotkey(Key::a.rawValue, cmdKey));
  EXPECT_EQ(plain.hash(), Hotkey(Key::a.rawValue, cmdKey).hash());
  std::unordered_set<Hotkey> set{plain, named, Hotkey(std::nullopt, Key::a, Flags::command)};
  // Three values go in, but the third equals the first, so two remain.
  EXPECT_EQ(set.size(), 2u);

  // 0x0500 is 0x0100 for command plus 0x0400 for alpha lock, and just the first is kept. Without
  // this masking, caps lock would make an otherwise equal hot key differ.
  Hotkey masked(0, 0x0500);  // command and alpha lock
  EXPECT_EQ(masked.carbonModifiers(), 0x0100);
  EXPECT_EQ(Hotkey(std::nullopt, Key::a, Flags::capsLock | Flags::command).modifiers(), Flags(Flags::command));
  EXPECT_EQ(plain.key(), Key::a);
  EXPECT_EQ(plain.keyToCharacterMapping().size(), 35u);
  Hotkey copy = named;
  EXPECT_EQ(copy, named);
  EXPECT_EQ(copy.id(), "open");
}

TEST_F(HotkeyTest, RegistryIdsRefusalsAndEvents) {
  // Ids belong to the process and go on from one test to the next, so the expectations count from
  // the last one given and not from a fixed number.
  std::int64_t first = CarbonHotkeyController::lastHotKeyId() + 1;
  Hotkey ctrlAltK(std::nullopt, Key::k, Flags::control | Flags::option);
  std::vector<std::string> calls;
  // One list takes both kinds of callback, so that the order of presses and releases can be
  // compared.
  auto down = [&](const Hotkey& h) { calls.push_back("down " + h.description()); };
  auto up = [&](const Hotkey& h) { calls.push_back("up " + h.description()); };

  desktop->refused.insert(kCtrlAltK);
  EXPECT_EQ(CarbonHotkeyController::registerHotkey(ctrlAltK, down, up), HotkeyRegistration::refused);
  EXPECT_EQ(CarbonHotkeyController::registrationCount(), 0u);
  EXPECT_EQ(CarbonHotkeyController::lastHotKeyId(), first);  // the refused one used its id up
  desktop->refused.clear();
  EXPECT_EQ(CarbonHotkeyController::registerHotkey(ctrlAltK, down, up), HotkeyRegistration::registered);
  EXPECT_EQ(CarbonHotkeyController::lastHotKeyId(), first + 1);
  // This is the sole entry, since the refused attempt left none behind. It shows the combination
  // already translated to the Linux code and modifiers.
  EXPECT_EQ(desktop->entries.begin()->second.combination, kCtrlAltK);
  EXPECT_EQ(desktop->entries.begin()->second.description, "\u2303\u2325K");

  // Twice registered: two registrations, both removed by one unregister.
  EXPECT_EQ(CarbonHotkeyController::registerHotkey(ctrlAltK, down, up), HotkeyRegistration::registered);
  EXPECT_EQ(CarbonHotkeyController::registrationCount(), 2u);
  // Each of the two registrations hears the press and then the release, hence two "down" lines
  // followed by two "up" lines.
  desktop->press(kCtrlAltK);
  desktop->press(kCtrlAltK, false);
  EXPECT_EQ(calls, (std::vector<std::string>{"down \u2303\u2325K", "down \u2303\u2325K", "up \u2303\u2325K",
                                             "up \u2303\u2325K"}));
  // Works by value: it finds the registrations by the equal hot key and not by an id, so one call
  // takes both.
  CarbonHotkeyController::unregister(ctrlAltK);
  EXPECT_EQ(CarbonHotkeyController::registrationCount(), 0u);
  EXPECT_TRUE(desktop->entries.empty());
  CarbonHotkeyController::unregister(Hotkey(std::nullopt, Key::q, Flags::command));  // never registered: harmless

  // Keys without a Linux key and codes past 32 bits are refused without asking the desktop.
  int asked = desktop->adds;
  EXPECT_EQ(CarbonHotkeyController::registerHotkey(Hotkey(52, 0), down, up), HotkeyRegistration::refused);
  // The low 32 bits of 1 << 33 are all zero, which is the code of the A key. Cutting the number
  // short would register A instead of refusing.
  EXPECT_EQ(CarbonHotkeyController::registerHotkey(Hotkey(1ll << 33, 0), down, up), HotkeyRegistration::refused);
  EXPECT_EQ(desktop->adds, asked);
}

TEST_F(HotkeyTest, EventsThatAreNotTheRegistrysAreNotHandled) {
  Hotkey hotkey(std::nullopt, Key::k, Flags::control | Flags::option);
  int downs = 0;
  // The empty second callback leaves releases without a receiver, which the last row of the table
  // needs.
  CarbonHotkeyController::registerHotkey(hotkey, [&](const Hotkey&) { ++downs; }, {});
  // An event carries a 32-bit id while the registry counts in 64 bits.
  auto id = static_cast<std::uint32_t>(CarbonHotkeyController::lastHotKeyId());
  using Kind = HotKeyEvent::Kind;
  constexpr int handled = CarbonHotkeyController::noErr, notHandled = CarbonHotkeyController::eventNotHandledErr;
  // An event counts as handled when the signature, the id and the kind all fit. Each of the rows
  // in the middle breaks one of the three.
  const std::pair<HotKeyEvent, int> cases[] = {
      {{CarbonHotkeyController::signature, id, Kind::pressed}, handled},
      {{0x41424344, id, Kind::pressed}, notHandled},  // another signature, same id
      {{CarbonHotkeyController::signature, id + 100, Kind::pressed}, notHandled},
      {{CarbonHotkeyController::signature, id, Kind::other}, notHandled},
      {{CarbonHotkeyController::signature, id, Kind::released}, handled},  // no key-up callback: still this registry's
  };
  for (const auto& [event, status] : cases) EXPECT_EQ(CarbonHotkeyController::handleHotKeyEvent(&event), status);
  EXPECT_EQ(CarbonHotkeyController::handleHotKeyEvent(nullptr), notHandled);
  // Of the two handled events just the press calls this callback. The release is accepted without
  // calling anything.
  EXPECT_EQ(downs, 1);
}

TEST_F(HotkeyTest, ACallbackMayUnregisterItsOwnHotKey) {
  Hotkey hotkey(std::nullopt, Key::k, Flags::control | Flags::option);
  std::vector<std::string> calls;
  CarbonHotkeyController::registerHotkey(
      hotkey,
      [&](const Hotkey& h) {
        // Unregisters before touching anything captured: the next line still uses the captured
        // list, so the callback must outlive the removal of its own registration.
        CarbonHotkeyController::unregister(h);
        calls.push_back("down done");
      },
      [&](const Hotkey&) { calls.push_back("up"); });
  desktop->press(kCtrlAltK);
  // The entry is gone by now, so the release finds no receiver and "up" is never recorded.
  desktop->press(kCtrlAltK, false);
  EXPECT_EQ(calls, std::vector<std::string>{"down done"});
}

TEST_F(HotkeyTest, ControllerRecordsOnlyWhatTheDesktopTook) {
  auto controller = std::make_shared<HotkeyController>();
  auto delegate = std::make_shared<RecordingDelegate>();
  controller->setDelegate(delegate);
  Hotkey hotkey("k", Key::k, Flags::control | Flags::option);
  // Handlers hang on the hot key's value and not on a registration, so they can be attached before
  // the first registration. They write into the delegate's list, which puts all calls into one
  // order.
  controller->keyDownHandlers[hotkey] = {[&] { delegate->calls.push_back("down handler 1"); },
                                         [&] { delegate->calls.push_back("down handler 2"); }};
  controller->keyUpHandlers[hotkey] = {[&] { delegate->calls.push_back("up handler"); }};

  // Refused: not recorded, and a later try goes to the desktop again.
  desktop->refused.insert(kCtrlAltK);
  // Refused by the desktop, and the handlers attached above must survive this for the later
  // attempt.
  EXPECT_FALSE(controller->registerHotkey(hotkey));
  EXPECT_FALSE(controller->registeredShortcuts.count(hotkey));
  desktop->refused.clear();
  EXPECT_TRUE(controller->registerHotkey(hotkey));
  EXPECT_TRUE(controller->registeredShortcuts.count(hotkey));
  // The count is taken after the successful registration, so one further request to the desktop
  // would show as a difference.
  int asked = desktop->adds;
  EXPECT_TRUE(controller->registerHotkey(hotkey));  // already registered: nothing asked
  EXPECT_EQ(desktop->adds, asked);

  // The delegate hears a press before the handlers; a release reaches the handlers only.
  desktop->press(kCtrlAltK);
  desktop->press(kCtrlAltK, false);
  EXPECT_EQ(delegate->calls,
            (std::vector<std::string>{"delegate \u2303\u2325K", "down handler 1", "down handler 2", "up handler"}));

  // Unregistered and registered again: the handlers attached before still run.
  controller->unregister(hotkey);
  EXPECT_TRUE(desktop->entries.empty());
  EXPECT_TRUE(controller->registerHotkey(hotkey));
  delegate->calls.clear();
  desktop->press(kCtrlAltK);
  // One call to the delegate and the two down handlers make three. No release was sent, so the up
  // handler is not among them.
  EXPECT_EQ(delegate->calls.size(), 3u);
}

TEST_F(HotkeyTest, ControllerIdentifiersAndClearing) {
  auto one = std::make_shared<HotkeyController>();
  auto other = std::make_shared<HotkeyController>();
  // Equal in key and modifiers, so the desktop sees one combination twice while the controller
  // keeps two separate hot keys.
  Hotkey a("a", Key::k, Flags::control | Flags::option);
  Hotkey b("b", Key::k, Flags::control | Flags::option);
  int aCalls = 0, bCalls = 0;
  one->keyDownHandlers[a] = {[&] { ++aCalls; }};
  one->keyDownHandlers[b] = {[&] { ++bCalls; }};
  EXPECT_TRUE(one->registerHotkey(a));
  EXPECT_TRUE(one->registerHotkey(b));  // differ only in the identifier: both registered
  EXPECT_EQ(one->registeredShortcuts.size(), 2u);
  desktop->press(kCtrlAltK);
  // The press reaches both registrations, but each runs just the handlers of its own hot key, so
  // both counts are 1 and not 2.
  EXPECT_EQ(aCalls, 1);
  EXPECT_EQ(bCalls, 1);

  // unregisterAll of another controller removes this one's registrations too (the registry is the process's).
  Hotkey q(std::nullopt, Key::q, Flags::command);
  EXPECT_TRUE(other->registerHotkey(q));
  one->unregisterAll();
  EXPECT_TRUE(desktop->entries.empty());
  EXPECT_TRUE(one->registeredShortcuts.empty());
  // The other controller is not told: it still records a hot key that no longer reaches the
  // desktop.
  EXPECT_EQ(other->registeredShortcuts.size(), 1u);

  // After clearing the handlers the shortcut stays recorded, so registering it again does nothing.
  EXPECT_TRUE(one->registerHotkey(a));
  one->unregisterAllAndClearHandlers();
  EXPECT_TRUE(one->keyDownHandlers.empty());
  EXPECT_TRUE(one->registeredShortcuts.count(a));
  int asked = desktop->adds;
  EXPECT_TRUE(one->registerHotkey(a));
  EXPECT_EQ(desktop->adds, asked);
  EXPECT_TRUE(desktop->entries.empty());  // inactive until unregistered first

  // Without delegate and handlers a press calls nothing (and does not fail).
  one->unregister(a);
  EXPECT_TRUE(one->registerHotkey(a));
  desktop->press(kCtrlAltK);
}

TEST_F(HotkeyTest, ControllerDropsAPendingHotKeyTheDesktopLaterRefuses) {
  auto controller = std::make_shared<HotkeyController>();
  Hotkey hotkey(std::nullopt, Key::k, Flags::control | Flags::option);
  desktop->pending = true;
  // A pending registration counts as a success and is recorded at once. The verdict comes later,
  // through the callback the desktop was given.
  EXPECT_TRUE(controller->registerHotkey(hotkey));
  EXPECT_TRUE(controller->registeredShortcuts.count(hotkey));
  // The refusal has to clear both places, the controller's record and the registry's entry.
  // Otherwise the hot key would look registered and a new attempt would do nothing.
  desktop->settle(false);
  EXPECT_FALSE(controller->registeredShortcuts.count(hotkey));
  EXPECT_EQ(CarbonHotkeyController::registrationCount(), 0u);

  EXPECT_TRUE(controller->registerHotkey(hotkey));
  // The desktop still answers "pending" here, so this covers the second attempt. The first entry
  // was erased with its refusal, and acceptance leaves the new one in place.
  desktop->settle(true);
  EXPECT_TRUE(controller->registeredShortcuts.count(hotkey));
  EXPECT_EQ(CarbonHotkeyController::registrationCount(), 1u);
}

TEST(GlobalShortcuts, WithoutADisplayEveryRegistrationIsRefused) {
  hk::UnavailableShortcuts none("there is no display");
  auto registration = none.add(kCtrlAltK, "x", {}, {}, {});
  EXPECT_EQ(registration.outcome, hk::Outcome::refused);
  // Id 0 comes with a refusal, just as the recording desktop does it.
  EXPECT_EQ(registration.id, 0u);
  EXPECT_FALSE(none.available());
}
