#pragma once
// The small controls windows are built from: a text label, a push or link
// button and an image view. Each is a View that draws itself and reports
// the natural size of its content (intrinsicContentSize).

#include <functional>
#include <optional>
#include <string>

#include "platform/core/Color.h"
#include "platform/core/Image.h"
#include "platform/ui/Font.h"
#include "platform/ui/View.h"

namespace platform {

// Text that is shown, not edited: one line, or wrapped into lines no wider
// than the view; drawn from the top of the view. A field without a font
// (setFont(std::nullopt)) draws no text.
class TextField : public View {
 public:
  explicit TextField(const Rect& frame = {}, std::string text = {});

  const std::string& stringValue() const { return text_; }
  // Subclasses that draw the text themselves override it to redraw; they
  // call this first.
  virtual void setStringValue(std::string text);
  // The font; the system font of 13 points when the field has none.
  const Font& font() const;
  bool hasFont() const { return font_.has_value(); }
  void setFont(std::optional<Font> font);
  const Color& textColor() const { return color_; }
  void setTextColor(Color color);
  TextAlignment alignment() const { return alignment_; }
  void setAlignment(TextAlignment alignment);
  bool wraps() const { return wraps_; }
  void setWraps(bool wraps);
  // The size the text needs (wrapped at the given width when it wraps).
  Size fittingSize(double width = 0) const;
  // One line: the text's size; a wrapping field has none.
  Size intrinsicContentSize() const override;

  void draw(GraphicsContext& context, const Rect& dirty) override;
  bool isFlipped() const override { return true; }
  void describe(Facts& facts) const override;

 private:
  std::string text_;
  std::optional<Font> font_ = Font::system(13);
  Color color_ = Color::system("labelColor");
  TextAlignment alignment_ = TextAlignment::Left;
  bool wraps_ = false;
};

// A button with a title and an optional image that runs its action when it
// is clicked (pressed and released inside). A push button has a rounded
// bezel; a link button is its title in the link colour. The image sits left
// of the title (alone when there is no title), a template image in the
// title's colour. Changing title, font or image asks for a layout, so
// subclasses that draw in layers rebuild them in layout().
class Button : public View {
 public:
  enum class Style { Push, Link };
  // The bezel's room around the content of a push button, and the gap
  // between image and title.
  static constexpr double kPushHorizontalPadding = 12;
  static constexpr double kPushMinimumHeight = 22;
  static constexpr double kImageSpacing = 4;

  explicit Button(const Rect& frame = {}, std::string title = {}, Style style = Style::Push);

  const std::string& title() const { return title_; }
  void setTitle(std::string title);
  Style style() const { return style_; }
  bool isEnabled() const { return enabled_; }
  // Overrides that redraw call this first.
  virtual void setEnabled(bool enabled);
  bool isPressed() const { return pressed_; }
  // The font; the system font of 13 points when the button has none. A
  // button without a font (setFont(std::nullopt)) draws no title.
  const Font& font() const;
  bool hasFont() const { return font_.has_value(); }
  void setFont(std::optional<Font> font);
  const ImageRef& image() const { return image_; }
  void setImage(ImageRef image);
  // Title and image side by side; a push button adds its bezel
  // (kPushHorizontalPadding on each side, at least kPushMinimumHeight high).
  Size intrinsicContentSize() const override;
  // Runs the action as a click does (nothing while disabled).
  void performClick();

  std::function<void(Button&)> action;

  void draw(GraphicsContext& context, const Rect& dirty) override;
  bool isFlipped() const override { return true; }
  bool mouseDownCanMoveWindow() const override { return false; }
  void describe(Facts& facts) const override;
  void mouseDown(const MouseEvent& event) override;
  void mouseUp(const MouseEvent& event) override;

 private:
  // The title's colour in the button's state (enabled, pressed, style).
  Color titleColor() const;

  std::string title_;
  Style style_;
  std::optional<Font> font_ = Font::system(13);
  ImageRef image_;
  bool enabled_ = true;
  bool pressed_ = false;
};

// An image scaled down (never up) to fit the view, keeping its aspect ratio,
// and centred. A template image takes the tint, else the label colour.
class ImageView : public View {
 public:
  explicit ImageView(const Rect& frame = {}, ImageRef image = nullptr);

  const ImageRef& image() const { return image_; }
  void setImage(ImageRef image);
  const std::optional<Color>& contentTintColor() const { return tint_; }
  void setContentTintColor(std::optional<Color> tint);
  // Where the image is drawn, in the view's coordinates.
  Rect imageRect() const;

  void draw(GraphicsContext& context, const Rect& dirty) override;
  bool isFlipped() const override { return true; }
  // The image's name (a symbol's name, an icon file's path).
  void describe(Facts& facts) const override;

 private:
  ImageRef image_;
  std::optional<Color> tint_;
};

}  // namespace platform
