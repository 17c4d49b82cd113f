/*
 * Turns named system colours into concrete ones for a light or dark appearance, and adjusts text
 * colours until they can be read on given backgrounds. resolveColor looks a name up in one
 * constant table, picks the side for the appearance and combines the alphas. readableOn works on
 * plain components: it lays the text over each background, measures the contrast and moves the
 * colour towards white or black in small steps. It does no name lookup, so a system colour has to
 * go through resolveColor first.
 */
#include "platform/ui/SystemColors.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <mutex>
#include <set>

#include "platform/core/Log.h"
#include "platform/ui/Appearance.h"

namespace platform {
namespace {

struct Pair {
  Color light;
  Color dark;
};

// Takes channels from 0 to 255 but alpha from 0 to 1; grey below takes both from 0 to 1.
Color c255(int r, int g, int b, double a = 1) { return Color::rgb255(r, g, b, a); }
Color grey(double w, double a = 1) { return Color::rgba(w, w, w, a); }

const std::map<std::string, Pair>& table() {
  // Built on the first call, which C++ makes thread-safe, and only read afterwards, so lookups
  // need no lock.
  static const std::map<std::string, Pair> t = {
      // Text and separators follow the appearance. Label, secondary label and
      // placeholder text read at 4.5:1 at least on the window, control and
      // tile backgrounds of their appearance; tertiary and quaternary are
      // for strokes and fills, not for text.
      {"labelColor", {grey(0, 0.85), grey(1, 0.85)}},
      {"secondaryLabelColor", {grey(0, 0.65), grey(1, 0.6)}},
      {"tertiaryLabelColor", {grey(0, 0.26), grey(1, 0.25)}},
      {"quaternaryLabelColor", {grey(0, 0.1), grey(1, 0.1)}},
      {"textColor", {grey(0), grey(1)}},
      {"placeholderTextColor", {grey(0, 0.6), grey(1, 0.6)}},
      {"separatorColor", {grey(0, 0.1), grey(1, 0.1)}},
      {"gridColor", {grey(0.9), grey(0.1)}},
      {"windowBackgroundColor", {c255(236, 236, 236), c255(50, 50, 50)}},
      {"underPageBackgroundColor", {c255(150, 150, 150), c255(40, 40, 40)}},
      {"controlBackgroundColor", {grey(1), c255(30, 30, 30)}},
      {"textBackgroundColor", {grey(1), c255(30, 30, 30)}},
      {"controlColor", {grey(1), grey(1, 0.25)}},
      {"controlTextColor", {grey(0, 0.85), grey(1, 0.85)}},
      {"disabledControlTextColor", {grey(0, 0.25), grey(1, 0.25)}},
      {"selectedTextBackgroundColor", {c255(179, 215, 255), c255(63, 99, 139)}},
      {"selectedContentBackgroundColor", {c255(0, 99, 225), c255(0, 88, 208)}},
      {"unemphasizedSelectedContentBackgroundColor", {c255(220, 220, 220), c255(70, 70, 70)}},
      {"controlAccentColor", {c255(0, 122, 255), c255(10, 132, 255)}},
      {"linkColor", {c255(0, 104, 218), c255(65, 156, 255)}},
      {"highlightColor", {grey(1), c255(180, 180, 180)}},
      {"shadowColor", {grey(0), grey(0)}},
      {"findHighlightColor", {c255(255, 255, 0), c255(255, 255, 0)}},
      // The second of the alternating row backgrounds (the first is controlBackgroundColor).
      {"secondAlternatingContentBackgroundColor", {c255(244, 245, 245), grey(1, 0.05)}},
      // System hues.
      {"systemRedColor", {c255(255, 59, 48), c255(255, 69, 58)}},
      {"systemOrangeColor", {c255(255, 149, 0), c255(255, 159, 10)}},
      {"systemYellowColor", {c255(255, 204, 0), c255(255, 214, 10)}},
      {"systemGreenColor", {c255(40, 205, 65), c255(50, 215, 75)}},
      {"systemMintColor", {c255(0, 199, 190), c255(102, 212, 207)}},
      {"systemTealColor", {c255(89, 173, 196), c255(106, 196, 220)}},
      {"systemCyanColor", {c255(85, 190, 240), c255(90, 200, 245)}},
      {"systemBlueColor", {c255(0, 122, 255), c255(10, 132, 255)}},
      {"systemIndigoColor", {c255(88, 86, 214), c255(94, 92, 230)}},
      {"systemPurpleColor", {c255(175, 82, 222), c255(191, 90, 242)}},
      {"systemPinkColor", {c255(255, 45, 85), c255(255, 55, 95)}},
      {"systemBrownColor", {c255(162, 132, 94), c255(172, 142, 104)}},
      {"systemGrayColor", {c255(142, 142, 147), c255(152, 152, 157)}},
      // Fixed colours.
      {"blackColor", {grey(0), grey(0)}},
      {"whiteColor", {grey(1), grey(1)}},
      {"clearColor", {grey(0, 0), grey(0, 0)}},
      {"grayColor", {grey(0.5), grey(0.5)}},
      {"darkGrayColor", {grey(1.0 / 3), grey(1.0 / 3)}},
      {"lightGrayColor", {grey(2.0 / 3), grey(2.0 / 3)}},
      {"redColor", {Color::rgba(1, 0, 0), Color::rgba(1, 0, 0)}},
      {"greenColor", {Color::rgba(0, 1, 0), Color::rgba(0, 1, 0)}},
      {"blueColor", {Color::rgba(0, 0, 1), Color::rgba(0, 0, 1)}},
      {"yellowColor", {Color::rgba(1, 1, 0), Color::rgba(1, 1, 0)}},
      {"orangeColor", {Color::rgba(1, 0.5, 0), Color::rgba(1, 0.5, 0)}},
      {"purpleColor", {Color::rgba(0.5, 0, 0.5), Color::rgba(0.5, 0, 0.5)}},
      {"brownColor", {Color::rgba(0.6, 0.4, 0.2), Color::rgba(0.6, 0.4, 0.2)}},
      {"cyanColor", {Color::rgba(0, 1, 1), Color::rgba(0, 1, 1)}},
      {"magentaColor", {Color::rgba(1, 0, 1), Color::rgba(1, 0, 1)}},
  };
  return t;
}

void logUnknownOnce(const std::string& name) {
  static std::mutex m;
  static std::set<std::string> seen;
  std::lock_guard lock(m);
  // insert reports whether the name was new, so a colour asked for at each redraw is logged once.
  // The lock guards the set against calls from several threads.
  if (seen.insert(name).second) logWarning("platform/ui", "unknown system colour \"{}\", drawn black", name);
}

}  // namespace

Color resolveColor(const Color& color, const std::string& appearance) {
  if (!color.isSystem()) return color;
  auto it = table().find(color.systemName);
  if (it == table().end()) {
    logUnknownOnce(color.systemName);
    // An unknown name still gives a usable colour: black with the alpha the caller asked for.
    return Color::rgba(0, 0, 0, color.alpha);
  }
  Color c = isDarkAppearanceName(appearance) ? it->second.dark : it->second.light;
  // The caller's alpha normally scales the table's: "secondaryLabelColor" in light has 0.65, so an
  // alpha of 0.5 gives 0.325. With replacesAlpha set the result is 0.5 itself.
  c.alpha = color.replacesAlpha ? color.alpha : c.alpha * color.alpha;
  return c;
}

Color resolveColor(const Color& color) { return resolveColor(color, currentDrawingAppearance()); }

bool isKnownSystemColor(const std::string& name) { return table().count(name) > 0; }

std::vector<std::string> systemColorNames() {
  std::vector<std::string> names;
  // The map is ordered by key, so the names come out sorted.
  for (auto& [name, pair] : table()) names.push_back(name);
  return names;
}

}  // namespace platform

namespace platform {
namespace {

double luminance(const Color& c) {
  auto channel = [](double v) {
    // NaN and infinities count as 0 and the rest is clamped, so pow gets a valid argument and the
    // luminance stays between 0 and 1.
    v = std::clamp(std::isfinite(v) ? v : 0.0, 0.0, 1.0);
    return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
  };
  // Alpha plays no part here, so translucent colours must be blended with over() before they are
  // measured.
  return 0.2126 * channel(c.red) + 0.7152 * channel(c.green) + 0.0722 * channel(c.blue);
}

Color over(const Color& top, const Color& background) {
  const double a = std::clamp(top.alpha, 0.0, 1.0);
  // Treats the background as opaque whatever its alpha: black at 0.65 over white gives 0.35 in
  // each channel.
  return Color::rgba(top.red * a + background.red * (1 - a), top.green * a + background.green * (1 - a),
                     top.blue * a + background.blue * (1 - a));
}

}  // namespace

double contrastRatio(const Color& a, const Color& b) {
  const double la = luminance(a), lb = luminance(b);
  // The order of the arguments does not matter. Equal colours give 1, and black on white gives
  // 1.05 / 0.05 = 21, the largest value possible.
  return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

Color readableOn(const Color& text, const std::vector<Color>& backgrounds, double least, Towards towards) {
  auto worst = [&](const Color& c) {
    // Starts at the highest possible ratio, so with no backgrounds the text passes for any least
    // up to 21 and comes back unchanged.
    double w = 21;
    for (const Color& b : backgrounds) w = std::min(w, contrastRatio(over(c, b), b));
    return w;
  };
  if (worst(text) >= least) return text;
  const Color white = Color::rgba(1, 1, 1), black = Color::rgba(0, 0, 0);
  // Without a fixed direction the goal is whichever of white and black does better on its worst
  // background; a tie goes to black.
  const Color goal = towards == Towards::lighter   ? white
                     : towards == Towards::darker  ? black
                     : worst(white) > worst(black) ? white
                                                   : black;
  // Tries the smallest change first, so the result stays as close to the original as steps of 1/40
  // allow. Step 40 would be the goal itself, which is returned after the loop.
  for (int step = 1; step < 40; ++step) {
    const double t = step / 40.0;
    // Alpha moves towards 1 with the channels, since faint text gains contrast by becoming more
    // solid: 0.6 at step 10 (t = 0.25) becomes 0.7.
    Color mixed = Color::rgba(text.red + (goal.red - text.red) * t, text.green + (goal.green - text.green) * t,
                              text.blue + (goal.blue - text.blue) * t, text.alpha + (1 - text.alpha) * t);
    if (worst(mixed) >= least) return mixed;
  }
  // The goal is returned even when it misses least as well, so callers that need the ratio
  // guaranteed must measure the result.
  return goal;
}

}  // namespace platform
