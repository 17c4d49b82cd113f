#pragma once
// One line of text in pieces: runs of text with their own attributes, and
// attachments (pictures placed in the line like characters).
//
// An attachment's bounds are relative to the baseline where it stands, y
// upward: y 0 rests the picture on the baseline, a positive y lifts it, a
// negative y lowers it; the line advances by the bounds' width. Bounds of
// zero size stand for the picture's own size on the baseline. An attachment
// without a picture takes no room and draws nothing.

#include <memory>
#include <string>
#include <vector>

#include "platform/core/Image.h"
#include "platform/ui/Font.h"
#include "platform/ui/Geometry.h"

namespace platform {

class GraphicsContext;

struct TextAttachment {
  ImageRef image;
  Rect bounds;
  virtual ~TextAttachment() = default;
  // The bounds the line uses (see above).
  Rect effectiveBounds() const;
};

struct TextRun {
  std::string text;
  TextAttributes attributes;
  std::shared_ptr<const TextAttachment> attachment;  // set: the run is this attachment, its text unused
};

using AttributedLine = std::vector<TextRun>;

// Width and height of the line as drawAttributedLine lays it out: height
// from the highest ascent (text or attachment) to the lowest descent.
Size attributedLineSize(const AttributedLine& line);
// Draws the line from the rectangle's left edge, its top at the
// rectangle's top (upright in any view).
void drawAttributedLine(GraphicsContext& context, const AttributedLine& line, const Rect& rect);

}  // namespace platform
