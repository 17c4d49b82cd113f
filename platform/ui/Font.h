#pragma once
// Fonts as plain values and text measurement behind an interface: the
// desktop measures with Qt's font metrics, tests install a deterministic fake.
// Sizes are in points, and a point is one device-independent pixel.

#include <memory>
#include <string>

#include "platform/core/Color.h"
#include "platform/ui/Geometry.h"

namespace platform {

struct Font {
  enum class Weight { UltraLight, Thin, Light, Regular, Medium, Semibold, Bold, Heavy, Black };

  std::string family;  // empty: the desktop's user-interface font
  double pointSize = 13;
  Weight weight = Weight::Regular;
  bool monospacedDigits = false;

  static Font system(double size, Weight weight = Weight::Regular) { return Font{{}, size, weight, false}; }
  static Font boldSystem(double size) { return system(size, Weight::Bold); }
  static Font monospacedDigitSystem(double size, Weight weight = Weight::Regular) {
    return Font{{}, size, weight, true};
  }
  bool isSystem() const { return family.empty(); }

  friend bool operator==(const Font&, const Font&) = default;
};

enum class TextAlignment { Left, Center, Right, Justified, Natural };

struct ParagraphStyle {
  TextAlignment alignment = TextAlignment::Natural;
  friend bool operator==(const ParagraphStyle&, const ParagraphStyle&) = default;
};

// What drawn text looks like: font, colour and paragraph style.
struct TextAttributes {
  Font font;
  Color foregroundColor;
  ParagraphStyle paragraphStyle;
  friend bool operator==(const TextAttributes&, const TextAttributes&) = default;
};

struct FontMetrics {
  double ascent = 0;
  double descent = 0;  // positive, below the baseline
  double leading = 0;
  double capHeight = 0;
  double xHeight = 0;
  double lineHeight() const { return ascent + descent + leading; }
};

class TextMeasurer {
 public:
  virtual ~TextMeasurer() = default;
  virtual FontMetrics metrics(const Font& font) const = 0;
  // Width and height of one line of text (height: ascent + descent + leading).
  virtual Size lineSize(const std::string& utf8, const Font& font) const = 0;
  // The bounding size of the text laid out in lines no wider than maxWidth
  // (0: no limit), breaking at spaces and at newlines.
  virtual Size boundingSize(const std::string& utf8, const Font& font, double maxWidth) const;
};

// The process-wide measurer: Qt's font metrics unless a test set another.
const TextMeasurer& textMeasurer();
void setTextMeasurer(std::shared_ptr<const TextMeasurer> measurer);  // nullptr restores Qt's

class ScopedTextMeasurer {
 public:
  explicit ScopedTextMeasurer(std::shared_ptr<const TextMeasurer> measurer);
  ~ScopedTextMeasurer();
  ScopedTextMeasurer(const ScopedTextMeasurer&) = delete;
  ScopedTextMeasurer& operator=(const ScopedTextMeasurer&) = delete;

 private:
  std::shared_ptr<const TextMeasurer> previous_;
};

// Qt's font metrics for the fonts the renderer paints with.
class QtTextMeasurer final : public TextMeasurer {
 public:
  FontMetrics metrics(const Font& font) const override;
  Size lineSize(const std::string& utf8, const Font& font) const override;
};

}  // namespace platform
