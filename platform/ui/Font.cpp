/*
 * Measures text through one process-wide measurer, which is built on Qt's font metrics until
 * another is set. The wrapping works purely through the virtual metrics and lineSize, so a
 * replacement measurer needs just those two. The shared pointer is read and swapped under a mutex,
 * while the measuring itself runs outside it.
 */
#include "platform/ui/Font.h"

#include <QFontMetricsF>
#include <QImage>
#include <mutex>
#include <sstream>
#include <vector>

#include "platform/ui/QtConvert.h"

namespace platform {
namespace {

std::mutex gMutex;
std::shared_ptr<const TextMeasurer> gMeasurer;

std::shared_ptr<const TextMeasurer> current() {
  std::lock_guard lock(gMutex);
  // Created on first use, and again after setTextMeasurer(nullptr), which is how null restores
  // Qt's measurer.
  if (!gMeasurer) gMeasurer = std::make_shared<QtTextMeasurer>();
  return gMeasurer;
}

}  // namespace

Size TextMeasurer::boundingSize(const std::string& utf8, const Font& font, double maxWidth) const {
  const double lineHeight = metrics(font).lineHeight();
  double width = 0;
  int lines = 0;
  std::stringstream paragraphs(utf8);
  std::string paragraph;
  auto flush = [&](const std::string& line) {
    width = std::max(width, lineSize(line, font).width);
    ++lines;
  };
  while (std::getline(paragraphs, paragraph, '\n')) {
    if (maxWidth <= 0) {
      flush(paragraph);
      continue;
    }
    std::string line;
    std::stringstream words(paragraph);
    std::string word;
    bool any = false;
    while (std::getline(words, word, ' ')) {
      std::string candidate = any ? line + " " + word : word;
      // The first word is taken whatever its width, so a word wider than maxWidth gets a line of
      // its own and the result can exceed maxWidth.
      if (any && lineSize(candidate, font).width > maxWidth) {
        flush(line);
        line = word;
      } else {
        line = candidate;
      }
      any = true;
    }
    flush(line);
  }
  // getline reports no empty paragraph after a final newline: "a\n" yields one, and this makes it
  // two lines.
  if (!utf8.empty() && utf8.back() == '\n') ++lines;
  if (lines == 0) lines = 1;  // an empty text is one empty line
  return {width, lines * lineHeight};
}

const TextMeasurer& textMeasurer() {
  // The shared pointer stays alive in gMeasurer until replaced; callers use
  // the reference at once.
  return *current();
}

void setTextMeasurer(std::shared_ptr<const TextMeasurer> measurer) {
  std::lock_guard lock(gMutex);
  gMeasurer = std::move(measurer);
}

// previous_ is read before the new measurer goes in, so nested scopes must end in reverse order.
ScopedTextMeasurer::ScopedTextMeasurer(std::shared_ptr<const TextMeasurer> measurer) : previous_(current()) {
  setTextMeasurer(std::move(measurer));
}

ScopedTextMeasurer::~ScopedTextMeasurer() { setTextMeasurer(previous_); }

namespace {
// Metrics are taken on an image device, whose resolution the renderer also
// converts point sizes for.
const QImage& referenceDevice() {
  static const QImage image(1, 1, QImage::Format_ARGB32_Premultiplied);
  return image;
}
}  // namespace

FontMetrics QtTextMeasurer::metrics(const Font& font) const {
  QFontMetricsF fm(toQFont(font, referenceDevice().logicalDpiY()), &referenceDevice());
  return {fm.ascent(), fm.descent(), fm.leading(), fm.capHeight(), fm.xHeight()};
}

Size QtTextMeasurer::lineSize(const std::string& utf8, const Font& font) const {
  QFontMetricsF fm(toQFont(font, referenceDevice().logicalDpiY()), &referenceDevice());
  return {fm.horizontalAdvance(QString::fromStdString(utf8)), fm.ascent() + fm.descent() + fm.leading()};
}

}  // namespace platform
