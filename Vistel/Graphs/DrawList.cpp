#include "Vistel/Graphs/DrawList.h"

#include "platform/ui/GraphicsContext.h"

namespace Vistel {

void DrawList::stroke(platform::Path path, const platform::Color& color, double lineWidth) {
  DrawCommand c;
  c.kind = DrawCommand::Kind::stroke;
  c.path = std::move(path);
  c.color = color;
  c.lineWidth = lineWidth;
  commands_.push_back(std::move(c));
}

void DrawList::fill(platform::Path path, const platform::Color& color) {
  DrawCommand c;
  c.kind = DrawCommand::Kind::fill;
  c.path = std::move(path);
  c.color = color;
  commands_.push_back(std::move(c));
}

void DrawList::text(std::string text, const platform::Rect& rect, const platform::TextAttributes& attributes) {
  DrawCommand c;
  c.kind = DrawCommand::Kind::text;
  c.text = std::move(text);
  c.rect = rect;
  c.attributes = attributes;
  commands_.push_back(std::move(c));
}

void DrawList::image(platform::ImageRef image, const platform::Rect& rect) {
  if (!image) return;
  DrawCommand c;
  c.kind = DrawCommand::Kind::image;
  c.image = std::move(image);
  c.rect = rect;
  commands_.push_back(std::move(c));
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
