#pragma once
// A layer tree as plain C++ data: plain, shape, gradient and text layers
// (emitter layers: EmitterLayer.h) with geometry, appearance, sublayers, a
// mask and explicit animations. Nothing here touches Qt; LayerRenderer paints a tree.
//
// Geometry: a layer's bounds are its own coordinate space; its position is
// where its anchor point (a unit point of the bounds) sits in the
// superlayer's space, and its transform turns about that point. Spaces are
// y-up unless a layer's geometryFlipped makes its sublayers' space y-down.

#include <concepts>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <type_traits>
#include <vector>

#include "platform/core/Color.h"
#include "platform/core/Image.h"
#include "platform/ui/Animation.h"
#include "platform/ui/Font.h"
#include "platform/ui/Geometry.h"
#include "platform/ui/Path.h"

namespace platform {

class Layer;
using LayerRef = std::shared_ptr<Layer>;

namespace layer_detail {

// Whether a property keeps its value, so that setting it again is no change
// (a row set from the same numbers every second is then not drawn again).
// A named system colour always counts as a change: the same name may resolve
// to another colour now.
inline bool sameColor(const Color& a, const Color& b) {
  return !a.isSystem() && !b.isSystem() && a.red == b.red && a.green == b.green && a.blue == b.blue &&
         a.alpha == b.alpha;
}
// Comparable values (a vector or optional of something comparable counts
// only when its elements are).
template <class T>
inline constexpr bool comparable = std::equality_comparable<T>;
template <class T>
inline constexpr bool comparable<std::vector<T>> = comparable<T>;
template <class T>
inline constexpr bool comparable<std::optional<T>> = comparable<T>;

template <class T>
bool sameValue(const T& a, const T& b) {
  if constexpr (std::is_same_v<T, Color>) {
    return sameColor(a, b);
  } else if constexpr (std::is_same_v<T, std::optional<Color>>) {
    return a.has_value() == b.has_value() && (!a || sameColor(*a, *b));
  } else if constexpr (comparable<T>) {
    return a == b;
  } else {
    return false;
  }
}

}  // namespace layer_detail

// A property; setting it to the value it has is no change.
#define PLATFORM_LAYER_PROPERTY(Type, name, Setter)      \
  const Type& name() const { return name##_; }           \
  void Setter(Type value) {                              \
    if (layer_detail::sameValue(name##_, value)) return; \
    name##_ = std::move(value);                          \
    changed();                                           \
  }

class Layer : public std::enable_shared_from_this<Layer> {
 public:
  enum class ContentsGravity { Resize, ResizeAspect, ResizeAspectFill, Center };

  static LayerRef make() { return LayerRef(new Layer()); }
  virtual ~Layer();
  Layer(const Layer&) = delete;
  Layer& operator=(const Layer&) = delete;

  // Geometry.
  PLATFORM_LAYER_PROPERTY(Rect, bounds, setBounds)
  PLATFORM_LAYER_PROPERTY(Point, position, setPosition)
  PLATFORM_LAYER_PROPERTY(Point, anchorPoint, setAnchorPoint)
  PLATFORM_LAYER_PROPERTY(AffineTransform, transform, setTransform)
  PLATFORM_LAYER_PROPERTY(double, zPosition, setZPosition)
  PLATFORM_LAYER_PROPERTY(bool, geometryFlipped, setGeometryFlipped)
  // The bounding box of the transformed bounds in the superlayer's space.
  Rect frame() const;
  // Sets bounds size and position so that the untransformed layer covers the rectangle.
  void setFrame(const Rect& frame);
  // The transform from this layer's space to its superlayer's space.
  AffineTransform toSuperlayer() const;
  // Converts a point between this layer and one of its ancestors (or the
  // root when ancestor is null).
  Point convertToAncestor(Point p, const Layer* ancestor) const;

  // Look.
  PLATFORM_LAYER_PROPERTY(std::optional<Color>, backgroundColor, setBackgroundColor)
  PLATFORM_LAYER_PROPERTY(std::optional<Color>, borderColor, setBorderColor)
  PLATFORM_LAYER_PROPERTY(double, borderWidth, setBorderWidth)
  PLATFORM_LAYER_PROPERTY(double, cornerRadius, setCornerRadius)
  PLATFORM_LAYER_PROPERTY(bool, masksToBounds, setMasksToBounds)
  PLATFORM_LAYER_PROPERTY(double, opacity, setOpacity)
  PLATFORM_LAYER_PROPERTY(bool, hidden, setHidden)
  PLATFORM_LAYER_PROPERTY(double, contentsScale, setContentsScale)
  PLATFORM_LAYER_PROPERTY(ImageRef, contents, setContents)
  PLATFORM_LAYER_PROPERTY(ContentsGravity, contentsGravity, setContentsGravity)
  PLATFORM_LAYER_PROPERTY(std::string, name, setName)
  // A soft shadow of the layer's rounded bounds (drawn only for a layer with a
  // background colour; masksToBounds clips it away, as it clips everything
  // outside the bounds). The offset is in the layer's own (y-up) space.
  PLATFORM_LAYER_PROPERTY(std::optional<Color>, shadowColor, setShadowColor)  // opaque black at first
  PLATFORM_LAYER_PROPERTY(double, shadowOpacity, setShadowOpacity)
  PLATFORM_LAYER_PROPERTY(Size, shadowOffset, setShadowOffset)
  PLATFORM_LAYER_PROPERTY(double, shadowRadius, setShadowRadius)

  // A layer whose alpha decides where this layer shows; positioned in this
  // layer's bounds space. It has no superlayer.
  const LayerRef& mask() const { return mask_; }
  void setMask(LayerRef mask);

  // The tree.
  const std::vector<LayerRef>& sublayers() const { return sublayers_; }
  Layer* superlayer() const { return superlayer_; }
  void addSublayer(const LayerRef& layer);
  void insertSublayer(const LayerRef& layer, std::size_t index);
  void insertSublayerBelow(const LayerRef& layer, const Layer* sibling);
  void insertSublayerAbove(const LayerRef& layer, const Layer* sibling);
  void replaceSublayer(const Layer* old, const LayerRef& with);
  void removeFromSuperlayer();
  // Sublayers in drawing order: by zPosition, ties in list order.
  std::vector<LayerRef> sublayersInDrawingOrder() const;

  // Called on the root of the tree after any change below it (a hosting
  // view repaints then).
  void setChangeHandler(std::function<void()> fn) { changeHandler_ = std::move(fn); }
  void setNeedsDisplay() { changed(); }

  // Explicit animations, by key. Adding copies the animation; a begin time
  // of 0 becomes the current monotonic time, a duration below 0 the
  // transaction's. A key of "" gets a unique key. An animation of zero or
  // non-finite duration only removes the one under its key (the change shows
  // at once), unless it fills forwards and stays after completion.
  void addAnimation(const Animation& animation, const std::string& key);
  AnimationRef animationForKey(const std::string& key) const;
  void removeAnimation(const std::string& key);
  void removeAllAnimations();
  std::vector<std::string> animationKeys() const;
  // Drops finished animations that are removed on completion.
  void pruneAnimations(double time);
  // Whether the layer (or, recursively, one below it) animates at that
  // moment: an animation still running, or content that moves by itself.
  bool hasRunningAnimations(double time, bool recursive = true) const;
  // Content that changes with time by itself at or after the moment (an
  // emitter's particles).
  virtual bool hasLiveContent(double time) const {
    (void)time;
    return false;
  }
  bool hasAnimations() const { return !animations_.empty(); }
  // The progress (0..1, after timing) of the latest transition running at
  // that moment, if any.
  std::optional<double> transitionProgress(double time) const;
  // Called when a transition is added, before it is kept: a hosting view
  // takes the picture to fade from.
  void setTransitionHandler(std::function<void()> fn) { transitionHandler_ = std::move(fn); }

  // The value of an animatable key path without animations (absent for an
  // unknown key path) and with them at a moment.
  virtual std::optional<AnimValue> modelValue(const std::string& keyPath) const;
  std::optional<AnimValue> presentedValue(const std::string& keyPath, double time) const;
  std::optional<AnimValue> presentedValue(const std::string& keyPath) const;
  double presentedDouble(const std::string& keyPath, double time) const;
  // The transform at a moment, with "transform.scale", "transform.scale.x",
  // "transform.scale.y" and "transform.rotation.z" animations applied.
  AffineTransform presentedTransform(double time) const;

 protected:
  Layer();
  void changed();

 private:
  void detachChild(const Layer* child);

  Rect bounds_;
  Point position_;
  Point anchorPoint_{0.5, 0.5};
  AffineTransform transform_;
  double zPosition_ = 0;
  bool geometryFlipped_ = false;
  std::optional<Color> backgroundColor_;
  std::optional<Color> borderColor_ = Color::rgba(0, 0, 0, 1);
  double borderWidth_ = 0;
  double cornerRadius_ = 0;
  bool masksToBounds_ = false;
  double opacity_ = 1;
  bool hidden_ = false;
  double contentsScale_ = 1;
  ImageRef contents_;
  ContentsGravity contentsGravity_ = ContentsGravity::Resize;
  std::string name_;
  std::optional<Color> shadowColor_ = Color::rgba(0, 0, 0, 1);
  double shadowOpacity_ = 0;
  Size shadowOffset_{0, -3};
  double shadowRadius_ = 3;
  LayerRef mask_;
  std::vector<LayerRef> sublayers_;
  Layer* superlayer_ = nullptr;
  std::function<void()> changeHandler_;
  std::function<void()> transitionHandler_;
  std::vector<std::pair<std::string, AnimationRef>> animations_;
  int nextAnimationKey_ = 0;
};

// Every layer of the list leaves its superlayer, then the list is emptied.
void removeAllLayers(std::vector<LayerRef>& layers);

class ShapeLayer : public Layer {
 public:
  enum class LineCap { Butt, Round, Square };
  enum class LineJoin { Miter, Round, Bevel };

  static std::shared_ptr<ShapeLayer> make() { return std::shared_ptr<ShapeLayer>(new ShapeLayer()); }

  PLATFORM_LAYER_PROPERTY(Path, path, setPath)
  PLATFORM_LAYER_PROPERTY(std::optional<Color>, fillColor, setFillColor)  // opaque black at first
  PLATFORM_LAYER_PROPERTY(Path::WindingRule, fillRule, setFillRule)
  PLATFORM_LAYER_PROPERTY(std::optional<Color>, strokeColor, setStrokeColor)  // none at first
  PLATFORM_LAYER_PROPERTY(double, lineWidth, setLineWidth)
  PLATFORM_LAYER_PROPERTY(LineCap, lineCap, setLineCap)
  PLATFORM_LAYER_PROPERTY(LineJoin, lineJoin, setLineJoin)
  PLATFORM_LAYER_PROPERTY(double, miterLimit, setMiterLimit)
  PLATFORM_LAYER_PROPERTY(double, lineDashPhase, setLineDashPhase)
  PLATFORM_LAYER_PROPERTY(std::vector<double>, lineDashPattern, setLineDashPattern)
  PLATFORM_LAYER_PROPERTY(double, strokeStart, setStrokeStart)
  PLATFORM_LAYER_PROPERTY(double, strokeEnd, setStrokeEnd)

  std::optional<AnimValue> modelValue(const std::string& keyPath) const override;

 protected:
  ShapeLayer() = default;

 private:
  Path path_;
  std::optional<Color> fillColor_ = Color::rgba(0, 0, 0, 1);
  Path::WindingRule fillRule_ = Path::WindingRule::NonZero;
  std::optional<Color> strokeColor_;
  double lineWidth_ = 1;
  LineCap lineCap_ = LineCap::Butt;
  LineJoin lineJoin_ = LineJoin::Miter;
  double miterLimit_ = 10;
  double lineDashPhase_ = 0;
  std::vector<double> lineDashPattern_;
  double strokeStart_ = 0;
  double strokeEnd_ = 1;
};

// A linear gradient over the bounds. Start and end points are unit points of
// the bounds ((0, 0) is the bounds' origin); locations, when given, place the
// colours (0..1), otherwise they are spread evenly.
class GradientLayer : public Layer {
 public:
  static std::shared_ptr<GradientLayer> make() { return std::shared_ptr<GradientLayer>(new GradientLayer()); }

  PLATFORM_LAYER_PROPERTY(std::vector<Color>, colors, setColors)
  PLATFORM_LAYER_PROPERTY(std::vector<double>, locations, setLocations)
  PLATFORM_LAYER_PROPERTY(Point, startPoint, setStartPoint)
  PLATFORM_LAYER_PROPERTY(Point, endPoint, setEndPoint)

  std::optional<AnimValue> modelValue(const std::string& keyPath) const override;

 protected:
  GradientLayer() = default;

 private:
  std::vector<Color> colors_;
  std::vector<double> locations_;
  Point startPoint_{0.5, 0};
  Point endPoint_{0.5, 1};
};

// One line (or wrapped lines) of text drawn from the top of the bounds. The
// font gives the face, fontSize the size.
class TextLayer : public Layer {
 public:
  enum class Alignment { Natural, Left, Right, Center, Justified };
  enum class Truncation { None, Start, End, Middle };

  static std::shared_ptr<TextLayer> make() { return std::shared_ptr<TextLayer>(new TextLayer()); }

  PLATFORM_LAYER_PROPERTY(std::string, string, setString)
  PLATFORM_LAYER_PROPERTY(Font, font, setFont)
  PLATFORM_LAYER_PROPERTY(double, fontSize, setFontSize)
  PLATFORM_LAYER_PROPERTY(std::optional<Color>, foregroundColor, setForegroundColor)  // opaque white at first
  PLATFORM_LAYER_PROPERTY(Alignment, alignmentMode, setAlignmentMode)
  PLATFORM_LAYER_PROPERTY(bool, wrapped, setWrapped)
  PLATFORM_LAYER_PROPERTY(Truncation, truncationMode, setTruncationMode)

  // The font with fontSize as its size.
  Font effectiveFont() const;
  // How far below the top of the bounds the first line is drawn. Subclasses
  // move their text by overriding it.
  virtual double textOffset() const { return 0; }

  std::optional<AnimValue> modelValue(const std::string& keyPath) const override;

 protected:
  TextLayer() = default;

 private:
  std::string string_;
  Font font_ = Font::system(36);
  double fontSize_ = 36;
  std::optional<Color> foregroundColor_ = Color::rgba(1, 1, 1, 1);
  Alignment alignmentMode_ = Alignment::Natural;
  bool wrapped_ = false;
  Truncation truncationMode_ = Truncation::None;
};

#undef PLATFORM_LAYER_PROPERTY

}  // namespace platform
