/*
 * Lays a row of text layers along the bottom of a graph layer and recolours them when the
 * selection changes. draw throws the old layers away, gives labels_ one record per entry of texts
 * and fills the records by one of two layouts: spread from edge to edge, or centred in equal
 * segments with optional details and fills. Indexes into labels_ therefore match those into texts
 * even where a label is skipped, and the selection code relies on that. Only the centred layout
 * makes fills, so only there does a selection show.
 */
#include "Vistel/Graphs/TextAxis.h"

#include <cmath>

#include "Vistel/Graphs/PlotterSupport.h"
#include "Vistel/Look/DrawingHelpers.h"
#include "platform/ui/Animation.h"

namespace Vistel {
namespace {

using platform::Color;
using platform::Font;
using platform::Rect;
using Alignment = platform::TextLayer::Alignment;

Color secondaryLabel() { return Color::system("secondaryLabelColor"); }

// Animates a layer property to the value over 0.4 seconds and keeps it there.
void animateValue(platform::Layer& layer, const std::string& keyPath, const Color& value) {
  auto change = platform::BasicAnimation::make(keyPath);
  change->toValue = value;
  change->duration = 0.4;
  change->timingFunction = platform::TimingFunction::named(platform::TimingFunction::Kind::EaseInEaseOut);
  // The layer's own colour is not set here. The end value lasts only because the animation fills
  // forwards and stays attached; without either one the old colour would come back after 0.4
  // seconds.
  change->fillMode = platform::FillMode::Forwards;
  change->removedOnCompletion = false;
  layer.addAnimation(*change, keyPath);
}

}  // namespace

TextAxis::TextAxis()
    : fillColor(Color::system("separatorColor")),
      selectedColor(Color::system("blackColor")),
      selectedTextColor(Color::system("whiteColor")) {}

const TextAxis::Label* TextAxis::label(std::size_t index) const {
  // The pointer leads into labels_, so it must not be kept across the next draw or remove.
  return index < labels_.size() ? &labels_[index] : nullptr;
}

std::vector<std::shared_ptr<platform::TextLayer>> TextAxis::layers() const {
  std::vector<std::shared_ptr<platform::TextLayer>> out;
  for (const Label& l : labels_) {
    if (l.text) out.push_back(l.text);
    if (l.detail) out.push_back(l.detail);
  }
  return out;
}

std::vector<std::shared_ptr<platform::ShapeLayer>> TextAxis::fillLayers() const {
  std::vector<std::shared_ptr<platform::ShapeLayer>> out;
  for (const Label& l : labels_) {
    if (l.fill) out.push_back(l.fill);
  }
  return out;
}

void TextAxis::remove() {
  for (const Label& l : labels_) {
    if (l.text) l.text->removeFromSuperlayer();
    if (l.detail) l.detail->removeFromSuperlayer();
  }
  for (const Label& l : labels_) {
    if (l.fill) l.fill->removeFromSuperlayer();
  }
  labels_.clear();
}

void TextAxis::draw(const platform::LayerRef& layer, double gridLineWidth) {
  // Runs before the checks, so a null layer or an empty texts list clears the axis.
  remove();
  if (!layer || texts.empty()) return;
  labels_.resize(texts.size());
  if (alignMode == TextAlignMode::centered) {
    layoutCentered(layer);
  } else {
    layoutEvenly(layer, gridLineWidth);
  }
}

void TextAxis::layoutEvenly(const platform::LayerRef& layer, double gridLineWidth) {
  const std::size_t n = texts.size();
  labels_.resize(n);
  const platform::Size frame = layer->frame().size;
  // A NaN or infinite width would otherwise spread into the x of the middle labels.
  const double g = std::isfinite(gridLineWidth) ? gridLineWidth : 0;
  const double centreLine = frame.height - (fillLabel ? 18 : 12);
  const Font font = Font::system(fontSize, fontWeight);
  const std::size_t stride = labelStride(n, frame.width);
  for (std::size_t i = 0; i < n; ++i) {
    // The last label is drawn even off the stride: with nine filled texts and a stride of 3 the
    // indexes are 0, 3, 6 and 8.
    if (texts[i].empty() || (i % stride != 0 && i != n - 1)) continue;
    const platform::Size size = labelSizes_(texts[i], font, frame);
    const double y = centreLine - size.height / 2;
    Rect rect = Rect::make(2, y, size.width, size.height);
    Alignment alignment = Alignment::Left;
    // A single text is both first and last and stays on the left; it never reaches the division by
    // n - 1 below, which would then be zero.
    if (i != 0 && i == n - 1) {
      rect.origin.x = frame.width - size.width - 2;
      alignment = Alignment::Right;
    } else if (i != 0) {
      // Centres the label on its grid position less half the grid line: with a width of 300, four
      // texts, g = 1 and a label 20 wide, index 1 starts at 100 - 0.5 - 10 = 89.5.
      rect.origin.x = double(i) * frame.width / double(n - 1) - g / 2 - size.width / 2;
      alignment = Alignment::Center;
    }
    auto text = makeLabel(texts[i], font, secondaryLabel(), rect, alignment);
    layer->addSublayer(text);
    labels_[i].text = std::move(text);
  }
}

double TextAxis::segmentEnd(int index, const Rect& rect) const {
  const double width = rect.width();
  const std::size_t n = texts.size();
  if (n == 0 || !std::isfinite(width)) return 0;
  // The last segment takes the full width, so rounding down leaves no strip uncovered at the
  // right. A width of 100 with three texts ends the segments at 33, 66 and 100.
  if (index >= int(n) - 1) return width;
  const int i = std::max(index, 0);
  return std::floor(double(i + 1) * width / double(n));
}

void TextAxis::layoutCentered(const platform::LayerRef& layer) {
  const std::size_t n = texts.size();
  labels_.resize(n);
  const platform::Size frame = layer->frame().size;
  const Rect bounds = layer->bounds();
  const double band = fillLabel ? 36 : 24;
  const double centreLine = frame.height - (fillLabel ? 18 : 12);
  // Details pair with texts by index, so a list of another length is ignored as a whole.
  const bool withDetails = details.size() == n;
  const Font font = Font::system(fontSize, fontWeight);
  const Font detailFont = Font::system(detailFontSize, fontWeight);
  const std::size_t stride = labelStride(n, frame.width);
  for (std::size_t o = 0; o < n; ++o) {
    if (texts[o].empty() || o % stride != 0) continue;
    // setSelectedIndex stores no negative index, so the cast cannot wrap round to a large number.
    const bool selected = selectedIndex_ && std::size_t(*selectedIndex_) == o;
    const Color colour = fillLabel && selected ? selectedTextColor : secondaryLabel();
    const double left = o > 0 ? segmentEnd(int(o) - 1, bounds) : 0;
    const double right = segmentEnd(int(o), bounds);
    const platform::Size size = labelSizes_(texts[o], font, frame);
    const double top = withDetails ? frame.height - band + 2 : centreLine - size.height / 2;
    Label& record = labels_[o];
    if (withDetails && details[o]) {
      const double height = labelSizes_(*details[o], font, frame).height;
      record.detail = makeLabel(*details[o], detailFont, colour,
                                Rect::make(left, frame.height - band + 2 + size.height + 2, right - left, height),
                                Alignment::Center);
      layer->addSublayer(record.detail);
    }
    if (fillLabel) {
      record.fill = platform::ShapeLayer::make();
      record.fill->setContentsScale(mainScaleFactor());
      record.fill->setFillColor(selected ? selectedColor : fillColor);
      record.fill->setStrokeColor(std::nullopt);
      record.fill->setPath(
          cgPath(platform::Path::rect(Rect::make(left + fillOffset / 2, frame.height - 36, right - left, 36))));
      layer->addSublayer(record.fill);
    }
    record.text =
        makeLabel(texts[o], font, colour, Rect::make(left, top, right - left, size.height), Alignment::Center);
    // The text goes in after its fill, since a later sublayer lies over an earlier one.
    layer->addSublayer(record.text);
  }
}

void TextAxis::setSelectedIndex(std::optional<int> index) {
  if (index && *index < 0) index.reset();
  const std::optional<int> old = selectedIndex_;
  // Stored even when nothing is drawn yet: recolor then finds no records and does nothing, and the
  // next centred draw picks the index up.
  selectedIndex_ = index;
  selectedIndexDidChange(old, index);
}

void TextAxis::recolor(std::optional<int> index, const Color& fill, const Color& text) {
  if (!index || *index < 0 || std::size_t(*index) >= labels_.size()) return;
  const Label& l = labels_[std::size_t(*index)];
  if (!l.fill) return;  // without fills nothing is selected
  animateValue(*l.fill, "fillColor", fill);
  if (l.text) animateValue(*l.text, "foregroundColor", text);
  if (l.detail) animateValue(*l.detail, "foregroundColor", text);
}

void TextAxis::selectedIndexDidChange(std::optional<int> oldIndex, std::optional<int> newIndex) {
  if (oldIndex && oldIndex == newIndex) return;
  // Going from 2 to 5 fades label 2 back to the plain colours and label 5 into the selected ones;
  // an absent index on either side is skipped by recolor.
  recolor(oldIndex, fillColor, secondaryLabel());
  recolor(newIndex, selectedColor, selectedTextColor);
}

}  // namespace Vistel
