/*
 * Collects paint commands in call order and plays them back into a graphics context in that same
 * order, so a later command covers an earlier one. Recording needs no context. Playback leaves the
 * list as it was, so one list can be replayed repeatedly.
 */
#include "Vistel/Graphs/DrawList.h"

#include "platform/ui/GraphicsContext.h"

namespace Vistel {

void DrawList::stroke(platform::Path path, const platform::Color& color, double lineWidth) {
  commands_.push_back(
      {.kind = DrawCommand::Kind::stroke, .path = std::move(path), .color = color, .lineWidth = lineWidth});
}

void DrawList::fill(platform::Path path, const platform::Color& color) {
  commands_.push_back({.kind = DrawCommand::Kind::fill, .path = std::move(path), .color = color});
}

void DrawList::text(std::string text, const platform::Rect& rect, const platform::TextAttributes& attributes) {
  commands_.push_back(
      {.kind = DrawCommand::Kind::text, .text = std::move(text), .rect = rect, .attributes = attributes});
}

void DrawList::image(platform::ImageRef image, const platform::Rect& rect) {
  // Keeps null images out of the list, because replay dereferences the image without a check.
  if (!image) return;
  commands_.push_back({.kind = DrawCommand::Kind::image, .rect = rect, .image = std::move(image)});
}

void DrawList::bar(const platform::Path& outline, const platform::Color& color, double lineWidth, double fillAlpha) {
  // Both commands own a copy of the outline. Stroking must come first: at width 2, the inner 1
  // then shows through the translucent fill.
  stroke(outline, color, lineWidth);
  fill(outline, color.withAlpha(fillAlpha));
}

platform::Path polyline(std::initializer_list<platform::Point> points) {
  platform::Path path;
  // The first point starts the path and later ones add lines; no points give an empty path.
  for (const platform::Point& p : points) path.isEmpty() ? path.moveTo(p) : path.lineTo(p);
  return path;
}

void DrawList::replay(platform::GraphicsContext& context) const {
  for (const DrawCommand& c : commands_) {
    switch (c.kind) {
      case DrawCommand::Kind::stroke: {
        platform::StrokeStyle style;
        style.lineWidth = c.lineWidth;
        context.stroke(c.path, c.color, style);
        break;
      }
      case DrawCommand::Kind::fill:
        context.fill(c.path, c.color);
        break;
      case DrawCommand::Kind::text: {
        auto alignment = c.attributes.paragraphStyle.alignment;
        // Natural alignment is pinned to left, so it does not follow the text's direction.
        if (alignment == platform::TextAlignment::Natural) alignment = platform::TextAlignment::Left;
        context.drawText(c.text, c.rect, c.attributes.font, c.attributes.foregroundColor, alignment);
        break;
      }
      case DrawCommand::Kind::image:
        context.drawImage(*c.image, c.rect, platform::Color::system("textColor"));
        break;
    }
  }
}

}  // namespace Vistel
