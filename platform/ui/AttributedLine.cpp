/*
 * Measures and draws one line of mixed text runs and attachments. Both public functions share one
 * layout pass, which collects the largest ascent, the largest descent and one advance per run;
 * drawing then walks the runs from left to right on a common baseline. Measuring uses 96 dpi
 * without a device, drawing the painter's own device and resolution.
 */
#include "platform/ui/AttributedLine.h"

#include <QFontMetricsF>
#include <QPainter>
#include <algorithm>

#include "platform/ui/GraphicsContext.h"
#include "platform/ui/ImageRendering.h"
#include "platform/ui/QtConvert.h"

namespace platform {

Rect TextAttachment::effectiveBounds() const {
  if (!image) return {};
  // The position survives: bounds at y -3 without a size, around a 16 by 16 picture, become 16 by
  // 16 at y -3.
  if (bounds.width() == 0 && bounds.height() == 0)
    return Rect::make(bounds.minX(), bounds.minY(), image->width(), image->height());
  return bounds;
}

namespace {

struct Laid {
  double ascent = 0;
  double descent = 0;
  double width = 0;
  std::vector<double> advances;
};

Laid layOut(const AttributedLine& line, const QPaintDevice* device, double dpi) {
  Laid laid;
  for (const auto& run : line) {
    if (run.attachment) {
      Rect b = run.attachment->effectiveBounds();
      // Bounds count upward from the baseline, so a picture 16 high at y -3 asks for an ascent of
      // 13 and a descent of 3.
      laid.ascent = std::max(laid.ascent, b.maxY());
      laid.descent = std::max(laid.descent, -b.minY());
      laid.advances.push_back(b.width());
    } else {
      QFont font = toQFont(run.attributes.font, dpi);
      QFontMetricsF metrics = device ? QFontMetricsF(font, device) : QFontMetricsF(font);
      laid.ascent = std::max(laid.ascent, metrics.ascent());
      laid.descent = std::max(laid.descent, metrics.descent());
      laid.advances.push_back(metrics.horizontalAdvance(QString::fromStdString(run.text)));
    }
    laid.width += laid.advances.back();
  }
  return laid;
}

}  // namespace

Size attributedLineSize(const AttributedLine& line) {
  Laid laid = layOut(line, nullptr, 96);
  return {laid.width, laid.ascent + laid.descent};
}

void drawAttributedLine(GraphicsContext& context, const AttributedLine& line, const Rect& rect) {
  QPainter& painter = context.painter();
  QRectF r = toQRectF(rect.standardized());
  double dpi = painter.device()->logicalDpiY();
  Laid laid = layOut(line, painter.device(), dpi);
  painter.save();
  paintUpright(painter, r);
  double baseline = r.top() + laid.ascent;
  double x = r.left();
  for (size_t i = 0; i < line.size(); ++i) {
    const TextRun& run = line[i];
    if (run.attachment) {
      Rect b = run.attachment->effectiveBounds();
      if (run.attachment->image) {
        // The painter counts y downward here, so the picture's top is the baseline minus maxY.
        drawImage(painter, *run.attachment->image, QRectF(x + b.minX(), baseline - b.maxY(), b.width(), b.height()));
      }
    } else {
      painter.setFont(toQFont(run.attributes.font, dpi));
      painter.setPen(toQColor(run.attributes.foregroundColor));
      painter.drawText(QPointF(x, baseline), QString::fromStdString(run.text));
    }
    // layOut pushes one advance for every run, pictureless attachments included, so the indexes
    // match.
    x += laid.advances[i];
  }
  painter.restore();
}

}  // namespace platform
