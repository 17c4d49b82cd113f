#pragma once
// Explicit layer animations as plain data. A layer keeps them by key; the
// value a layer shows at a moment (its presented value) comes from its
// animations at that moment on the process clock's monotonic time, or from
// the model value when none runs.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "platform/core/Color.h"
#include "platform/ui/Geometry.h"

namespace platform {

using AnimValue = std::variant<double, Point, Size, Rect, Color, AffineTransform>;

// Interpolates two values of the same kind; a pair of different kinds gives
// `to` from the middle on.
AnimValue interpolate(const AnimValue& from, const AnimValue& to, double t);

struct TimingFunction {
  enum class Kind { Linear, EaseIn, EaseOut, EaseInEaseOut, Default };
  Kind kind = Kind::Linear;
  static TimingFunction named(Kind k) { return TimingFunction{k}; }
  // Progress for a fraction of the duration, both 0..1.
  double apply(double t) const;
  friend bool operator==(const TimingFunction&, const TimingFunction&) = default;
};

enum class FillMode { Removed, Forwards, Backwards, Both };

class Animation {
 public:
  virtual ~Animation() = default;
  virtual std::shared_ptr<Animation> clone() const = 0;

  // Below 0 (the default): the transaction's duration when added to a layer
  // (0.25 s outside a transaction; also for a group's children).
  static constexpr double kTransactionDuration = -1;

  std::string keyPath;  // empty for groups and transitions
  // Seconds. Zero or not finite: the change applies at once (an animation
  // that does not fill forwards is not kept; one that does shows its end
  // value from the start).
  double duration = kTransactionDuration;
  double beginTime = 0;  // monotonic seconds; 0: when added to a layer
  TimingFunction timingFunction;
  double repeatCount = 0;  // infinity repeats for ever
  bool autoreverses = false;
  FillMode fillMode = FillMode::Removed;
  bool removedOnCompletion = true;

  // The duration in seconds, 0 for one that applies at once.
  double effectiveDuration() const;
  // Total active time including repeats and reversal (infinity when endless).
  double activeDuration() const;
  // Progress 0..1 through one cycle at a moment, or absent when the animation
  // has no effect then (not begun, or ended without filling forwards).
  std::optional<double> progressAt(double time) const;
  bool isFinishedAt(double time) const;

  // The value this animation gives a key path at a moment, given the model
  // value; absent when it does not animate that key path then.
  virtual std::optional<AnimValue> valueAt(const std::string& keyPath, double time, const AnimValue& model) const = 0;
  // Every key path this animation touches.
  virtual std::vector<std::string> keyPaths() const { return {keyPath}; }
};

using AnimationRef = std::shared_ptr<Animation>;

class BasicAnimation final : public Animation {
 public:
  static std::shared_ptr<BasicAnimation> make(std::string keyPath) {
    auto a = std::make_shared<BasicAnimation>();
    a->keyPath = std::move(keyPath);
    return a;
  }
  std::shared_ptr<Animation> clone() const override { return std::make_shared<BasicAnimation>(*this); }
  // Absent ends take the model value.
  std::optional<AnimValue> fromValue;
  std::optional<AnimValue> toValue;
  std::optional<AnimValue> valueAt(const std::string& keyPath, double time, const AnimValue& model) const override;
};

class KeyframeAnimation final : public Animation {
 public:
  static std::shared_ptr<KeyframeAnimation> make(std::string keyPath) {
    auto a = std::make_shared<KeyframeAnimation>();
    a->keyPath = std::move(keyPath);
    return a;
  }
  std::shared_ptr<Animation> clone() const override { return std::make_shared<KeyframeAnimation>(*this); }
  std::vector<AnimValue> values;
  std::vector<double> keyTimes;  // empty: evenly spaced
  std::optional<AnimValue> valueAt(const std::string& keyPath, double time, const AnimValue& model) const override;
};

// Animations that run together; their times are relative to the group's start.
class AnimationGroup final : public Animation {
 public:
  static std::shared_ptr<AnimationGroup> make() { return std::make_shared<AnimationGroup>(); }
  std::shared_ptr<Animation> clone() const override;
  std::vector<AnimationRef> animations;
  std::optional<AnimValue> valueAt(const std::string& keyPath, double time, const AnimValue& model) const override;
  std::vector<std::string> keyPaths() const override;
};

// A cross-fade from what a layer showed when the transition was added to
// what it shows as the transition runs (the only type is the fade). Added
// to a view's own layer it fades the view's whole picture (its layer tree
// and its own drawing, not its subviews); on any other layer the change
// shows at once. A later transition under the same key replaces a running
// one, starting from what is shown at that moment.
class Transition final : public Animation {
 public:
  enum class Type { Fade };
  static std::shared_ptr<Transition> make(Type type = Type::Fade) {
    auto t = std::make_shared<Transition>();
    t->type = type;
    return t;
  }
  std::shared_ptr<Animation> clone() const override { return std::make_shared<Transition>(*this); }
  Type type = Type::Fade;
  std::optional<AnimValue> valueAt(const std::string&, double, const AnimValue&) const override { return std::nullopt; }
  std::vector<std::string> keyPaths() const override { return {}; }
};

// Groups layer changes. Layers here animate only explicitly, so a transaction
// carries the flag that switches implicit actions off, the default duration
// and a completion call that runs once every animation added during the
// transaction has ended (at commit when none was added).
class Transaction {
 public:
  static void begin();
  static void commit();
  static bool disableActions();
  static void setDisableActions(bool disable);
  static double animationDuration();
  static void setAnimationDuration(double seconds);
  static void setCompletionBlock(std::function<void()> fn);
  // Called by layers for each animation added.
  static void noteAnimationAdded(double endTime);

  // Runs the body inside a transaction with actions disabled; commits also
  // when the body throws.
  template <typename F>
  static auto withoutActions(F&& body) -> decltype(body()) {
    begin();
    setDisableActions(true);
    struct Committer {
      ~Committer() { commit(); }
    } committer;
    return body();
  }
  static int depth();
};

}  // namespace platform
