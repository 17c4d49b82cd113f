/*
 * Works out what an animation shows at a given moment, and keeps a stack of nested transactions
 * for each thread. A moment is folded into one forward pass, divided by the duration, shaped by
 * the timing curve and then used to mix two values. An absent result means the animation has no
 * effect at that moment. Evaluation stores nothing, so moments can be asked for in any order.
 * Transactions collect the latest end time reported to them, and commit uses it to decide when the
 * completion runs.
 */
#include "platform/ui/Animation.h"

#include <cmath>
#include <limits>

#include "platform/core/Clock.h"
#include "platform/core/RunLoop.h"

namespace platform {
namespace {

double lerp(double a, double b, double t) { return a + (b - a) * t; }

// y of a cubic timing curve through (0,0), (x1,y1), (x2,y2), (1,1) at x.
double cubicTiming(double x1, double y1, double x2, double y2, double x) {
  // One coordinate of the curve; the end points 0 and 1 are fixed, so only the two control values
  // are passed.
  auto bez = [](double a, double b, double t) {
    double u = 1 - t;
    return 3 * u * u * t * a + 3 * u * t * t * b + t * t * t;
  };
  // The curve gives x and y from a parameter t, so t is first found for the wanted x by halving
  // the interval. This needs x to rise with t, which holds while x1 and x2 lie in 0..1.
  double lo = 0, hi = 1, t = x;
  for (int i = 0; i < 60; ++i) {
    t = (lo + hi) / 2;
    if (bez(x1, x2, t) < x) {
      lo = t;
    } else {
      hi = t;
    }
  }
  return bez(y1, y2, t);
}

struct Frame {
  bool disableActions = false;
  double duration = 0.25;
  std::function<void()> completion;
  // Latest end noted, in monotonic seconds; it stays 0 when no animation was added.
  double lastEnd = 0;
};

// One stack per thread, so begin and commit must be paired on the same thread.
thread_local std::vector<Frame> tFrames;

}  // namespace

AnimValue interpolate(const AnimValue& from, const AnimValue& to, double t) {
  // Also protects the std::get below, which throws when the kinds differ.
  if (from.index() != to.index()) return t < 0.5 ? from : to;
  return std::visit(
      [&](const auto& a) -> AnimValue {
        using T = std::decay_t<decltype(a)>;
        const T& b = std::get<T>(to);
        if constexpr (std::is_same_v<T, double>) {
          return lerp(a, b, t);
        } else if constexpr (std::is_same_v<T, Point>) {
          return Point{lerp(a.x, b.x, t), lerp(a.y, b.y, t)};
        } else if constexpr (std::is_same_v<T, Size>) {
          return Size{lerp(a.width, b.width, t), lerp(a.height, b.height, t)};
        } else if constexpr (std::is_same_v<T, Rect>) {
          return Rect::make(lerp(a.origin.x, b.origin.x, t), lerp(a.origin.y, b.origin.y, t),
                            lerp(a.size.width, b.size.width, t), lerp(a.size.height, b.size.height, t));
        } else if constexpr (std::is_same_v<T, Color>) {
          // System colors are not mixed by component; they switch at the middle, so 0.49 gives a
          // and 0.5 gives b.
          if (a.isSystem() || b.isSystem()) return t < 0.5 ? a : b;
          return Color::rgba(lerp(a.red, b.red, t), lerp(a.green, b.green, t), lerp(a.blue, b.blue, t),
                             lerp(a.alpha, b.alpha, t));
        } else {
          return AffineTransform{lerp(a.a, b.a, t), lerp(a.b, b.b, t),   lerp(a.c, b.c, t),
                                 lerp(a.d, b.d, t), lerp(a.tx, b.tx, t), lerp(a.ty, b.ty, t)};
        }
      },
      from);
}

double TimingFunction::apply(double t) const {
  // A NaN becomes 0 here, since fmax returns its other operand.
  t = std::fmin(1.0, std::fmax(0.0, t));
  switch (kind) {
    case Kind::Linear:
      return t;
    case Kind::EaseIn:
      return cubicTiming(0.42, 0, 1, 1, t);
    case Kind::EaseOut:
      return cubicTiming(0, 0, 0.58, 1, t);
    case Kind::EaseInEaseOut:
      return cubicTiming(0.42, 0, 0.58, 1, t);
    case Kind::Default:
      return cubicTiming(0.25, 0.1, 0.25, 1, t);
  }
  return t;
}

double Animation::effectiveDuration() const {
  if (!std::isfinite(duration)) return 0;
  return duration < 0 ? 0.25 : duration;
}

// A duration of 2 with reversal and a repeatCount of 3 gives 2 * 2 * 3 = 12 seconds. A count of 0
// or less means one cycle. The zero test comes first, so an endless repeat of nothing lasts 0 and
// not for ever.
double Animation::activeDuration() const {
  double cycle = effectiveDuration() * (autoreverses ? 2 : 1);
  if (cycle == 0) return 0;
  if (std::isinf(repeatCount)) return std::numeric_limits<double>::infinity();
  return repeatCount > 0 ? cycle * repeatCount : cycle;
}

namespace {
// Time within one forward pass (0..duration) at a moment, or absent.
std::optional<double> passTime(const Animation& a, double time) {
  double d = a.effectiveDuration();
  double local = time - a.beginTime;
  bool fillsBack = a.fillMode == FillMode::Backwards || a.fillMode == FillMode::Both;
  bool fillsForward = a.fillMode == FillMode::Forwards || a.fillMode == FillMode::Both;
  if (local < 0) {
    if (!fillsBack) return std::nullopt;
    return 0.0;
  }
  double total = a.activeDuration();
  if (local >= total) {
    if (!fillsForward) return std::nullopt;
    if (d == 0) return 0.0;  // applied at once: see progressAt
    // Holds the state at the very end: with duration 2 and repeatCount 1.5 the total is 3, which
    // folds to 1, so it stays halfway.
    local = total;
  }
  double cycle = d * (a.autoreverses ? 2 : 1);
  // With d = 2 and reversal the cycle is 4. Local 3 is on the way back and folds to 4 - 3 = 1;
  // local 4 leaves remainder 0, is taken as 4 and folds to 0.
  double within = std::fmod(local, cycle);
  if (within == 0 && local > 0) within = cycle;  // the end of the last pass
  if (a.autoreverses && within > d) within = 2 * d - within;
  return std::fmin(within, d);
}
}  // namespace

std::optional<double> Animation::progressAt(double time) const {
  auto t = passTime(*this, time);
  if (!t) return std::nullopt;
  double d = effectiveDuration();
  // Without duration the change is complete at once (back at its start when it reverses).
  if (d == 0) return autoreverses ? 0.0 : 1.0;
  return timingFunction.apply(*t / d);
}

// Ignores the fill mode: an animation that fills forwards is finished while progressAt still gives
// a value. An endless one never finishes.
bool Animation::isFinishedAt(double time) const { return time - beginTime >= activeDuration(); }

std::optional<AnimValue> BasicAnimation::valueAt(const std::string& path, double time, const AnimValue& model) const {
  if (path != keyPath) return std::nullopt;
  auto p = progressAt(time);
  if (!p) return std::nullopt;
  // An absent end follows the model value passed in on each call, so a model change during the run
  // moves that end.
  return interpolate(fromValue.value_or(model), toValue.value_or(model), *p);
}

std::optional<AnimValue> KeyframeAnimation::valueAt(const std::string& path, double time,
                                                    const AnimValue& model) const {
  if (path != keyPath || values.empty()) return std::nullopt;
  auto p = progressAt(time);
  if (!p) return std::nullopt;
  (void)model;
  std::size_t n = values.size();
  if (n == 1) return values[0];
  // Key times count only when there is one for each value. Otherwise three values sit at 0, 0.5
  // and 1, and progress 0.75 lies halfway between the second and the third.
  auto timeOf = [&](std::size_t i) { return keyTimes.size() == n ? keyTimes[i] : double(i) / double(n - 1); };
  if (*p <= timeOf(0)) return values[0];
  for (std::size_t i = 1; i < n; ++i) {
    double t0 = timeOf(i - 1), t1 = timeOf(i);
    if (*p <= t1) return interpolate(values[i - 1], values[i], t1 > t0 ? (*p - t0) / (t1 - t0) : 1.0);
  }
  // Reached when the key times end before the current progress; the last value holds.
  return values.back();
}

// The copy constructor copies only the pointers, so each child is cloned to keep the two groups
// from sharing them.
std::shared_ptr<Animation> AnimationGroup::clone() const {
  auto copy = std::make_shared<AnimationGroup>(*this);
  for (auto& a : copy->animations) a = a->clone();
  return copy;
}

std::optional<AnimValue> AnimationGroup::valueAt(const std::string& path, double time, const AnimValue& model) const {
  // The group's repeats, reversal and fill reach the children through this folded time, and a
  // child running longer than the group is cut off. An earlier child's result serves as the model
  // value for the next.
  auto local = passTime(*this, time);
  if (!local) return std::nullopt;
  std::optional<AnimValue> result;
  for (const auto& child : animations) {
    // Children's begin times count from the group's start; a later child wins.
    if (auto v = child->valueAt(path, *local, result.value_or(model))) result = v;
  }
  return result;
}

// A key path appears twice when two children animate it.
std::vector<std::string> AnimationGroup::keyPaths() const {
  std::vector<std::string> out;
  for (const auto& child : animations) {
    for (auto& k : child->keyPaths()) out.push_back(k);
  }
  return out;
}

// A nested transaction inherits the flag and the duration, but starts with its own completion and
// end time.
void Transaction::begin() {
  Frame f;
  if (!tFrames.empty()) {
    f.disableActions = tFrames.back().disableActions;
    f.duration = tFrames.back().duration;
  }
  tFrames.push_back(std::move(f));
}

void Transaction::commit() {
  if (tFrames.empty()) return;
  Frame f = std::move(tFrames.back());
  tFrames.pop_back();
  // Passes the end time outwards, so an outer completion also waits for animations added in nested
  // transactions.
  if (!tFrames.empty()) tFrames.back().lastEnd = std::fmax(tFrames.back().lastEnd, f.lastEnd);
  if (!f.completion) return;
  // With an end at 12.0 and the clock at 11.75 the completion is posted 0.25 s ahead. It runs at
  // once when the end has passed or there is no main run loop, and not at all when an animation is
  // endless. The frame is already popped, so the completion may open transactions of its own.
  double wait = f.lastEnd - clock().monotonic();
  if (wait > 0 && std::isfinite(wait) && hasMainRunLoop()) {
    mainRunLoop().postDelayed(wait, std::move(f.completion));
  } else if (std::isfinite(wait) || wait <= 0) {
    f.completion();
  }
}

// With no transaction open, the getters give the defaults and the setters do nothing.
bool Transaction::disableActions() { return !tFrames.empty() && tFrames.back().disableActions; }
void Transaction::setDisableActions(bool disable) {
  if (!tFrames.empty()) tFrames.back().disableActions = disable;
}
double Transaction::animationDuration() { return tFrames.empty() ? 0.25 : tFrames.back().duration; }
void Transaction::setAnimationDuration(double seconds) {
  if (!tFrames.empty()) tFrames.back().duration = seconds;
}
void Transaction::setCompletionBlock(std::function<void()> fn) {
  if (!tFrames.empty()) tFrames.back().completion = std::move(fn);
}
// Takes an absolute moment on the monotonic clock, not a length, because commit subtracts the
// current time from it.
void Transaction::noteAnimationAdded(double endTime) {
  if (!tFrames.empty()) tFrames.back().lastEnd = std::fmax(tFrames.back().lastEnd, endTime);
}
int Transaction::depth() { return static_cast<int>(tFrames.size()); }

}  // namespace platform
