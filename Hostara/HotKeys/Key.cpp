/*
 * Defines the key codes and the lookups built on them: key code to Linux input code, modifier
 * flags to the stored bit mask and back, and keys to the texts that show them or stand for them in
 * menus. The Key constants have constant initialisers, so they are set before dynamic initialisers
 * in other files can read them. The two text tables are built on first use and shared from then
 * on; both take their function keys from one ordered array, because the codes of those keys follow
 * no sequence.
 */
#include "Hostara/HotKeys/Key.h"

#include <map>

namespace Hostara {

// clang-format off
const Key Key::a{0}, Key::b{11}, Key::c{8}, Key::d{2}, Key::e{14}, Key::f{3}, Key::g{5}, Key::h{4}, Key::i{34},
    Key::j{38}, Key::k{40}, Key::l{37}, Key::m{46}, Key::n{45}, Key::o{31}, Key::p{35}, Key::q{12}, Key::r{15},
    Key::s{1}, Key::t{17}, Key::u{32}, Key::v{9}, Key::w{13}, Key::x{7}, Key::y{16}, Key::z{6};
// The codes do not rise with the digits: five is 23 but six is 22, and zero is 29. A digit
// therefore cannot be computed from its code.
const Key Key::zero{29}, Key::one{18}, Key::two{19}, Key::three{20}, Key::four{21}, Key::five{23}, Key::six{22},
    Key::seven{26}, Key::eight{28}, Key::nine{25};
const Key Key::capsLock{57}, Key::shift{56}, Key::function{63}, Key::control{59}, Key::option{58}, Key::command{55},
    Key::rightCommand{54}, Key::rightOption{61}, Key::rightControl{62}, Key::rightShift{60};
const Key Key::returnKey{36}, Key::backslash{42}, Key::grave{50}, Key::comma{43}, Key::equal{24}, Key::minus{27},
    Key::period{47}, Key::quote{39}, Key::semicolon{41}, Key::slash{44}, Key::space{49}, Key::tab{48},
    Key::leftBracket{33}, Key::rightBracket{30};
const Key Key::pageUp{116}, Key::pageDown{121}, Key::home{115}, Key::end{119}, Key::upArrow{126},
    Key::rightArrow{124}, Key::downArrow{125}, Key::leftArrow{123}, Key::escape{53}, Key::deleteKey{51},
    Key::forwardDelete{117}, Key::help{114}, Key::mute{74}, Key::volumeUp{72}, Key::volumeDown{73};
// These codes have gaps and no order (f1 is 122, f2 is 120, f3 is 99), so code that walks the
// function keys goes through kFunctionKeys instead of counting up from f1.
const Key Key::f1{122}, Key::f2{120}, Key::f3{99}, Key::f4{118}, Key::f5{96}, Key::f6{97}, Key::f7{98},
    Key::f8{100}, Key::f9{101}, Key::f10{109}, Key::f11{103}, Key::f12{111}, Key::f13{105}, Key::f14{107},
    Key::f15{113}, Key::f16{106}, Key::f17{64}, Key::f18{79}, Key::f19{80}, Key::f20{90};
// clang-format on

std::optional<int> linuxKeyCode(std::int64_t keyCode) {
  // Virtual key code -> Linux input key code (linux/input-event-codes.h).
  static const std::map<std::int64_t, int> kTable = {
      {0, 30},    {1, 31},    {2, 32},   {3, 33},    {4, 35},    {5, 34},    {6, 44},    {7, 45},    {8, 46},
      {9, 47},    {10, 86},   {11, 48},  {12, 16},   {13, 17},   {14, 18},   {15, 19},   {16, 21},   {17, 20},
      {18, 2},    {19, 3},    {20, 4},   {21, 5},    {22, 7},    {23, 6},    {24, 13},   {25, 10},   {26, 8},
      {27, 12},   {28, 9},    {29, 11},  {30, 27},   {31, 24},   {32, 22},   {33, 26},   {34, 23},   {35, 25},
      {36, 28},   {37, 38},   {38, 36},  {39, 40},   {40, 37},   {41, 39},   {42, 43},   {43, 51},   {44, 53},
      {45, 49},   {46, 50},   {47, 52},  {48, 15},   {49, 57},   {50, 41},   {51, 14},   {53, 1},    {54, 126},
      {55, 125},  {56, 42},   {57, 58},  {58, 56},   {59, 29},   {60, 54},   {61, 100},  {62, 97},   {63, 464},
      {64, 187},  {65, 83},   {67, 55},  {69, 78},   {71, 69},   {72, 115},  {73, 114},  {74, 113},  {75, 98},
      {76, 96},   {78, 74},   {79, 188}, {80, 189},  {81, 117},  {82, 82},   {83, 79},   {84, 80},   {85, 81},
      {86, 75},   {87, 76},   {88, 77},  {89, 71},   {90, 190},  {91, 72},   {92, 73},   {93, 124},  {94, 89},
      {95, 95},   {96, 63},   {97, 64},  {98, 65},   {99, 61},   {100, 66},  {101, 67},  {103, 87},  {105, 183},
      {106, 186}, {107, 184}, {109, 68}, {111, 88},  {113, 185}, {114, 110}, {115, 102}, {116, 104}, {117, 111},
      {118, 62},  {119, 107}, {120, 60}, {121, 109}, {122, 59},  {123, 105}, {124, 106}, {125, 108}, {126, 103},
  };
  // A code that is not in the table, such as 52, gives an absent result and not 0, so a caller can
  // tell it from a real key.
  auto it = kTable.find(keyCode);
  if (it == kTable.end()) return std::nullopt;
  return it->second;
}

// Builds the mask bit by bit: shift with command gives 0x0200 | 0x0100 = 0x0300. Other flags are
// left out, and no modifier at all gives 0.
std::int64_t carbonFlags(platform::EventModifierFlags flags) {
  std::int64_t mask = 0;
  if (flags.contains(platform::EventModifierFlags::control)) mask |= controlKey;
  if (flags.contains(platform::EventModifierFlags::option)) mask |= optionKey;
  if (flags.contains(platform::EventModifierFlags::shift)) mask |= shiftKey;
  if (flags.contains(platform::EventModifierFlags::command)) mask |= cmdKey;
  return mask;
}

// The reverse of carbonFlags for the four modifiers. Other bits, alphaLock among them, are
// ignored: 0x0700 gives shift and command, and converting that back gives 0x0300.
platform::EventModifierFlags fromCarbonFlags(std::int64_t carbonModifiers) {
  std::uint64_t flags = 0;
  if (carbonModifiers & controlKey) flags |= platform::EventModifierFlags::control;
  if (carbonModifiers & optionKey) flags |= platform::EventModifierFlags::option;
  if (carbonModifiers & shiftKey) flags |= platform::EventModifierFlags::shift;
  if (carbonModifiers & cmdKey) flags |= platform::EventModifierFlags::command;
  return flags;
}

// The order of these tests is the order of the symbols, whatever order the flags were set in.
// Without any of the four modifiers the text is empty.
std::string description(platform::EventModifierFlags flags) {
  std::string text;
  if (flags.contains(platform::EventModifierFlags::control)) text += "\u2303";
  if (flags.contains(platform::EventModifierFlags::option)) text += "\u2325";
  if (flags.contains(platform::EventModifierFlags::shift)) text += "\u21e7";
  if (flags.contains(platform::EventModifierFlags::command)) text += "\u2318";
  return text;
}

namespace {

// Position n - 1 holds function key n. Both tables below number the keys by this position, so the
// order here must stay.
const Key kFunctionKeys[20] = {Key::f1,  Key::f2,  Key::f3,  Key::f4,  Key::f5,  Key::f6,  Key::f7,
                               Key::f8,  Key::f9,  Key::f10, Key::f11, Key::f12, Key::f13, Key::f14,
                               Key::f15, Key::f16, Key::f17, Key::f18, Key::f19, Key::f20};

// One UTF-16 code unit (from the Basic Multilingual Plane) as UTF-8.
std::string codeUnit(unsigned unit) {
  std::string out;
  if (unit < 0x80) {
    // Below 0x80 the UTF-8 form is the single byte itself.
    out += static_cast<char>(unit);
  } else if (unit < 0x800) {
    // Two bytes: the upper five bits go after the 110 prefix, the lower six after the 10 prefix.
    out += static_cast<char>(0xc0 | (unit >> 6));
    out += static_cast<char>(0x80 | (unit & 0x3f));
  } else {
    // Three bytes, with four, six and six bits of the unit. For F1 the unit is 0xF704: 0xF gives
    // 0xEF, the middle bits 0x1C give 0x9C and the last bits 0x04 give 0x84.
    out += static_cast<char>(0xe0 | (unit >> 12));
    out += static_cast<char>(0x80 | ((unit >> 6) & 0x3f));
    out += static_cast<char>(0x80 | (unit & 0x3f));
  }
  return out;
}

}  // namespace

// The static is filled once, on the first call, and C++ makes that safe even when threads call at
// the same time. Callers get a reference to the one table, not a copy. A symbol can be more than
// one character: help is a question mark followed by the combining circle U+20DD.
const KeyTable& defaultKeyToCharacterMapping() {
  static const KeyTable table = [] {
    KeyTable t = {
        {Key::returnKey, "\u21a9"},  {Key::deleteKey, "\u232b"}, {Key::forwardDelete, "\u2326"},
        {Key::end, "\u2198"},        {Key::escape, "\u238b"},    {Key::help, "?\u20dd"},
        {Key::home, "\u2196"},       {Key::space, "\u23b5"},     {Key::tab, "\u21e5"},
        {Key::pageUp, "\u21de"},     {Key::pageDown, "\u21df"},  {Key::upArrow, "\u2191"},
        {Key::rightArrow, "\u2192"}, {Key::downArrow, "\u2193"}, {Key::leftArrow, "\u2190"},
    };
    // Adds "F1" to "F20" to the 15 symbols above.
    for (int n = 1; n <= 20; ++n) t[kFunctionKeys[n - 1]] = "F" + std::to_string(n);
    return t;
  }();
  return table;
}

// Built once like the table above, but for matching and not for display: space is a real space
// here, where the other table shows a symbol for it. The function keys become the characters
// U+F704 for F1 to U+F717 for F20.
const KeyTable& defaultKeyToKeyEquivalentString() {
  static const KeyTable table = [] {
    KeyTable t = {{Key::space, " "}};
    // The toolkit's function-key characters: U+F703 plus the number.
    for (int n = 1; n <= 20; ++n) t[kFunctionKeys[n - 1]] = codeUnit(0xF703 + n);
    return t;
  }();
  return table;
}

}  // namespace Hostara
