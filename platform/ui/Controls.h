#pragma once
// The small controls windows are built from: a text label, a push or link
// button and an image view. Each is a View that draws itself.

#include <functional>
#include <optional>
#include <string>

#include "platform/core/Color.h"
#include "platform/core/Image.h"
#include "platform/ui/Font.h"
#include "platform/ui/View.h"

namespace platform {

// Text that is shown, not edited: one line, or wrapped into lines no wider
// than the view; drawn from the top of the view.
class TextField : public View {
 public:
  explicit TextField(const Rect& frame = {}, std::string text = {});

  const std::string& stringValue() const { return text_; }
  void setStringValue(std::string text);
  const Font& font() const { return font_; }
  void setFont(Font font);
  const Color& textColor() const { return color_; }
  void setTextColor(Color color);
  TextAlignment alignment() const { return alignment_; }
  void setAlignment(TextAlignment alignment);
  bool wraps() const { return wraps_; }
  void setWraps(bool wraps);
  // The size the text needs (wrapped at the given width when it wraps).
  Size fittingSize(double width = 0) const;

  void draw(GraphicsContext& context, const Rect& dirty) override;
  bool isFlipped() const override { return true; }

 private:
  std::string text_;
  Font font_ = Font::system(13);
  Color color_ = Color::system("labelColor");
  TextAlignment alignment_ = TextAlignment::Left;
  bool wraps_ = false;
};

// A button with a title that runs its action when it is clicked (pressed
// and released inside). A push button has a rounded bezel; a link button is
// its title in the link colour.
class Button : public View {
 public:
  enum class Style { Push, Link };

  explicit Button(const Rect& frame = {}, std::string title = {}, Style style = Style::Push);

  const std::string& title() const { return title_; }
  void setTitle(std::string title);
  Style style() const { return style_; }
  bool isEnabled() const { return enabled_; }
  void setEnabled(bool enabled);
  bool isPressed() const { return pressed_; }
  const Font& font() const { return font_; }
  void setFont(Font font);
  // Runs the action as a click does (nothing while disabled).
  void performClick();

  std::function<void(Button&)> action;

  void draw(GraphicsContext& context, const Rect& dirty) override;
  bool isFlipped() const override { return true; }
  bool mouseDownCanMoveWindow() const override { return false; }
  void mouseDown(const MouseEvent& event) override;
  void mouseUp(const MouseEvent& event) override;

 private:
  std::string title_;
  Style style_;
  Font font_ = Font::system(13);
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

 private:
  ImageRef image_;
  std::optional<Color> tint_;
};

}  // namespace platform
