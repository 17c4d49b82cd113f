/*
 * Keeps the layer tree consistent, reports its changes and works out what a layer shows at a given
 * moment. Superlayers own their sublayers through shared pointers, while the way back up is a raw
 * pointer that each tree operation has to keep in step. Setters and tree edits end in changed(),
 * which climbs to the root and calls the handler there. Animations never write to the properties:
 * modelValue reads the plain value, and presentedValue runs it through the layer's animations for
 * the time asked.
 */
#include "platform/ui/Layer.h"

#include <cmath>

#include <fmt/format.h>
#include <algorithm>

#include "platform/core/Clock.h"

namespace platform {

Layer::Layer() = default;

// Sublayers may be held elsewhere and live on, so their raw pointer back to this layer has to be
// cleared.
Layer::~Layer() {
  for (auto& child : sublayers_) child->superlayer_ = nullptr;
}

// Only the root's handler is called; one set on a layer further down stays silent while that layer
// has a superlayer.
void Layer::changed() {
  Layer* root = this;
  while (root->superlayer_) root = root->superlayer_;
  if (root->changeHandler_) root->changeHandler_();
}

Rect Layer::frame() const { return toSuperlayer().apply(bounds_); }

void Layer::setFrame(const Rect& f0) {
  Rect f = f0.standardized();
  // The anchor's place inside the rectangle becomes the position: a frame at (10, 20) of 100 by 50
  // with anchor (0.5, 0.5) gives (60, 45). The bounds' origin is left alone, and both fields are
  // set before the single change is reported.
  Point position{f.minX() + anchorPoint_.x * f.width(), f.minY() + anchorPoint_.y * f.height()};
  if (bounds_.size == f.size && position_ == position) return;
  bounds_.size = f.size;
  position_ = position;
  changed();
}

AffineTransform Layer::toSuperlayer() const {
  Point anchor{bounds_.origin.x + anchorPoint_.x * bounds_.size.width,
               bounds_.origin.y + anchorPoint_.y * bounds_.size.height};
  // The order matters: the anchor moves to the origin, the transform acts about it, then the
  // anchor lands on position. With bounds of 100 by 50 at the origin, a centred anchor, scale 2
  // and position (60, 45), the corner (0, 0) goes to (-50, -25), (-100, -50) and finally (-40,
  // -5).
  return AffineTransform::translation(-anchor.x, -anchor.y)
      .concatenated(transform_)
      .concatenated(AffineTransform::translation(position_.x, position_.y));
}

Point Layer::convertToAncestor(Point p, const Layer* ancestor) const {
  const Layer* layer = this;
  // With a null ancestor, or one that is not above this layer, the walk runs past the top, so the
  // root's own position and transform are applied too.
  while (layer && layer != ancestor) {
    p = layer->toSuperlayer().apply(p);
    const Layer* up = layer->superlayer_;
    if (up && up->geometryFlipped_) {
      // Mirrors y about the middle of the flipped superlayer's bounds: with bounds from 0 to 200,
      // a y of 30 becomes 170.
      p.y = up->bounds_.minY() + up->bounds_.maxY() - p.y;
    }
    layer = up;
  }
  return p;
}

void Layer::setMask(LayerRef mask) {
  mask_ = std::move(mask);
  changed();
}

// Touches only the list; the caller must reset the child's superlayer_ and report the change.
void Layer::detachChild(const Layer* child) {
  sublayers_.erase(
      std::remove_if(sublayers_.begin(), sublayers_.end(), [&](const LayerRef& l) { return l.get() == child; }),
      sublayers_.end());
}

void Layer::addSublayer(const LayerRef& layer) { insertSublayer(layer, sublayers_.size()); }

void Layer::insertSublayer(const LayerRef& layer, std::size_t index) {
  if (!layer || layer.get() == this) return;
  LayerRef keep = layer;  // may be held only by its old superlayer
  if (keep->superlayer_) {
    if (keep->superlayer_ == this) {
      auto it = std::find(sublayers_.begin(), sublayers_.end(), keep);
      // The index counts positions before the layer is taken out, so moving a layer up within the
      // same list shifts it by one. In [A, B, C], inserting A at 2 becomes 1 and gives [B, A, C],
      // with A still just before C.
      if (it != sublayers_.end() && static_cast<std::size_t>(it - sublayers_.begin()) < index) --index;
    }
    keep->superlayer_->detachChild(keep.get());
  }
  index = std::min(index, sublayers_.size());
  sublayers_.insert(sublayers_.begin() + static_cast<std::ptrdiff_t>(index), keep);
  keep->superlayer_ = this;
  changed();
}

// When the sibling is not in the list the layer goes to the bottom; insertSublayerAbove puts it on
// top instead.
void Layer::insertSublayerBelow(const LayerRef& layer, const Layer* sibling) {
  auto it = std::find_if(sublayers_.begin(), sublayers_.end(), [&](const LayerRef& l) { return l.get() == sibling; });
  insertSublayer(layer, it == sublayers_.end() ? 0 : static_cast<std::size_t>(it - sublayers_.begin()));
}

void Layer::insertSublayerAbove(const LayerRef& layer, const Layer* sibling) {
  auto it = std::find_if(sublayers_.begin(), sublayers_.end(), [&](const LayerRef& l) { return l.get() == sibling; });
  insertSublayer(layer,
                 it == sublayers_.end() ? sublayers_.size() : static_cast<std::size_t>(it - sublayers_.begin()) + 1);
}

// A null replacement just removes the old layer. The replacement may already be a sublayer here,
// since insertSublayer corrects the index: in [A, B, C], replacing B with A gives [A, C].
void Layer::replaceSublayer(const Layer* old, const LayerRef& with) {
  auto it = std::find_if(sublayers_.begin(), sublayers_.end(), [&](const LayerRef& l) { return l.get() == old; });
  if (it == sublayers_.end()) return;
  std::size_t index = static_cast<std::size_t>(it - sublayers_.begin());
  (*it)->removeFromSuperlayer();
  insertSublayer(with, index);
}

void Layer::removeFromSuperlayer() {
  Layer* up = superlayer_;
  if (!up) return;
  // The superlayer's list may hold the last reference; without this one, detachChild could destroy
  // the layer before superlayer_ is reset.
  LayerRef keep = shared_from_this();
  up->detachChild(this);
  superlayer_ = nullptr;
  up->changed();
}

// Sorts a copy by the plain zPosition, so zPosition animations do not reorder the layers. The
// stable sort keeps ties in order: A, B, C at 0, 1, 0 give A, C, B.
std::vector<LayerRef> Layer::sublayersInDrawingOrder() const {
  std::vector<LayerRef> out = sublayers_;
  std::stable_sort(out.begin(), out.end(),
                   [](const LayerRef& a, const LayerRef& b) { return a->zPosition_ < b->zPosition_; });
  return out;
}

void removeAllLayers(std::vector<LayerRef>& layers) {
  for (auto& layer : layers) {
    if (layer) layer->removeFromSuperlayer();
  }
  layers.clear();
  layers.shrink_to_fit();
}

void Layer::addAnimation(const Animation& animation, const std::string& key0) {
  // Start value, begin time and duration are filled in on the copy, so the caller can add the same
  // animation again elsewhere.
  AnimationRef copy = animation.clone();
  // Without a start value an animation starts from what the layer shows now
  // (with the animation it replaces), not from the model value.
  if (auto* basic = dynamic_cast<BasicAnimation*>(copy.get()); basic && !basic->fromValue && basic->toValue) {
    basic->fromValue = presentedValue(basic->keyPath, clock().monotonic());
  }
  if (copy->beginTime == 0) copy->beginTime = clock().monotonic();
  if (copy->duration < 0 && std::isfinite(copy->duration)) copy->duration = Transaction::animationDuration();
  // The counter never goes back, so a generated key is not handed out again after its animation is
  // removed.
  std::string key = key0.empty() ? fmt::format("__anim{}", nextAnimationKey_++) : key0;
  const bool transition = dynamic_cast<const Transition*>(copy.get()) != nullptr;
  // Without duration the change applies at once: nothing to keep unless it
  // holds its end value.
  const bool fillsForward = copy->fillMode == FillMode::Forwards || copy->fillMode == FillMode::Both;
  if (copy->effectiveDuration() == 0 && (transition || copy->removedOnCompletion || !fillsForward)) {
    removeAnimation(key);
    return;
  }
  // The picture to fade from is taken before the transition is kept.
  if (transition && transitionHandler_) transitionHandler_();
  removeAnimation(key);
  animations_.emplace_back(key, copy);
  // Passes on the moment the animation ends: begun at 100 and active for 0.25 seconds, that is
  // 100.25.
  Transaction::noteAnimationAdded(copy->beginTime + copy->activeDuration());
  changed();
}

AnimationRef Layer::animationForKey(const std::string& key) const {
  for (auto& [k, a] : animations_) {
    if (k == key) return a;
  }
  return nullptr;
}

void Layer::removeAnimation(const std::string& key) {
  auto before = animations_.size();
  animations_.erase(std::remove_if(animations_.begin(), animations_.end(), [&](auto& p) { return p.first == key; }),
                    animations_.end());
  if (animations_.size() != before) changed();
}

void Layer::removeAllAnimations() {
  if (animations_.empty()) return;
  animations_.clear();
  changed();
}

std::vector<std::string> Layer::animationKeys() const {
  std::vector<std::string> keys;
  for (auto& [k, a] : animations_) keys.push_back(k);
  return keys;
}

// Unlike removeAnimation this reports no change, so pruning does not itself ask for a repaint.
void Layer::pruneAnimations(double time) {
  animations_.erase(
      std::remove_if(animations_.begin(), animations_.end(),
                     [&](auto& p) { return p.second->removedOnCompletion && p.second->isFinishedAt(time); }),
      animations_.end());
}

std::optional<double> Layer::transitionProgress(double time) const {
  std::optional<double> progress;
  for (auto& [k, a] : animations_) {
    if (!dynamic_cast<const Transition*>(a.get())) continue;
    // An animation can still give a progress after its end, hence the second test. The last match
    // in the list, the one added latest, wins.
    if (auto p = a->progressAt(time); p && !a->isFinishedAt(time)) progress = *p;
  }
  return progress;
}

bool Layer::hasRunningAnimations(double time, bool recursive) const {
  if (hasLiveContent(time)) return true;
  for (auto& [k, a] : animations_) {
    if (!a->isFinishedAt(time)) return true;
  }
  if (recursive) {
    for (auto& child : sublayers_) {
      if (child->hasRunningAnimations(time, true)) return true;
    }
    // The mask is not among the sublayers, so it has to be asked separately.
    if (mask_ && mask_->hasRunningAnimations(time, true)) return true;
  }
  return false;
}

std::optional<AnimValue> Layer::modelValue(const std::string& k) const {
  if (k == "opacity") return opacity_;
  if (k == "position") return position_;
  if (k == "position.x") return position_.x;
  if (k == "position.y") return position_.y;
  if (k == "bounds") return bounds_;
  if (k == "bounds.size") return bounds_.size;
  if (k == "anchorPoint") return anchorPoint_;
  if (k == "transform") return transform_;
  // Neutral values, not parts read out of transform_: presentedTransform applies these factors and
  // angles on top of the whole transform, so reading them from it would count them twice.
  if (k == "transform.scale" || k == "transform.scale.x" || k == "transform.scale.y") return 1.0;
  if (k == "transform.rotation.z" || k == "transform.rotation") return 0.0;
  if (k == "zPosition") return zPosition_;
  if (k == "cornerRadius") return cornerRadius_;
  if (k == "borderWidth") return borderWidth_;
  // A missing colour counts as transparent black, so that an animation has a colour to start from.
  if (k == "backgroundColor") return backgroundColor_.value_or(Color::rgba(0, 0, 0, 0));
  if (k == "borderColor") return borderColor_.value_or(Color::rgba(0, 0, 0, 0));
  return std::nullopt;
}

std::optional<AnimValue> Layer::presentedValue(const std::string& keyPath, double time) const {
  auto model = modelValue(keyPath);
  if (!model) return std::nullopt;
  AnimValue value = *model;
  // Animations run in the order added, each given the result of the one before. Adding again under
  // an existing key moves that animation to the end.
  for (auto& [k, a] : animations_) {
    if (auto v = a->valueAt(keyPath, time, value)) value = *v;
  }
  return value;
}

std::optional<AnimValue> Layer::presentedValue(const std::string& keyPath) const {
  return presentedValue(keyPath, clock().monotonic());
}

double Layer::presentedDouble(const std::string& keyPath, double time) const {
  auto v = presentedValue(keyPath, time);
  if (v && std::holds_alternative<double>(*v)) return std::get<double>(*v);
  return 0;
}

AffineTransform Layer::presentedTransform(double time) const {
  AffineTransform t = transform_;
  if (animations_.empty()) return t;
  if (auto v = presentedValue("transform", time); v && std::holds_alternative<AffineTransform>(*v)) {
    t = std::get<AffineTransform>(*v);
  }
  double s = presentedDouble("transform.scale", time);
  double sx = presentedDouble("transform.scale.x", time), sy = presentedDouble("transform.scale.y", time);
  double rz = presentedDouble("transform.rotation.z", time) + presentedDouble("transform.rotation", time);
  // Scale, and then rotation, are put in front of t, so a point is rotated first, scaled next and
  // transformed last. The factors multiply: "transform.scale" at 2 with "transform.scale.x" at 1.5
  // gives 3 across and 2 up.
  if (s != 1 || sx != 1 || sy != 1) t = AffineTransform::scale(s * sx, s * sy).concatenated(t);
  if (rz != 0) t = AffineTransform::rotation(rz).concatenated(t);
  return t;
}

// A key answered here becomes animatable, because presentedValue starts from this virtual call;
// the rest fall through to Layer.
std::optional<AnimValue> ShapeLayer::modelValue(const std::string& k) const {
  if (k == "path") return path_;
  if (k == "strokeStart") return strokeStart_;
  if (k == "strokeEnd") return strokeEnd_;
  if (k == "lineWidth") return lineWidth_;
  if (k == "lineDashPhase") return lineDashPhase_;
  if (k == "fillColor") return fillColor_.value_or(Color::rgba(0, 0, 0, 0));
  if (k == "strokeColor") return strokeColor_.value_or(Color::rgba(0, 0, 0, 0));
  return Layer::modelValue(k);
}

// Colours and locations have no key here, so animations of them have no effect on presentedValue,
// which stays absent.
std::optional<AnimValue> GradientLayer::modelValue(const std::string& k) const {
  if (k == "startPoint") return startPoint_;
  if (k == "endPoint") return endPoint_;
  return Layer::modelValue(k);
}

// The size inside font_ is ignored: a 12 point font with fontSize 36 is drawn at 36.
Font TextLayer::effectiveFont() const {
  Font f = font_;
  f.pointSize = fontSize_;
  return f;
}

std::optional<AnimValue> TextLayer::modelValue(const std::string& k) const {
  if (k == "fontSize") return fontSize_;
  if (k == "foregroundColor") return foregroundColor_.value_or(Color::rgba(0, 0, 0, 0));
  return Layer::modelValue(k);
}

}  // namespace platform
