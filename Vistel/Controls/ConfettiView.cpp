/*
 * Runs a particle emitter over the view, with one cell for each colour. start() turns the stored
 * colours and image into cells and attaches the emitter layer, and stop() only sets its birth rate
 * to zero. isActive_ guards both against repeated calls, while layout keeps the emitter fitted to
 * the view.
 */
#include "Vistel/Controls/ConfettiView.h"

#include <numbers>

#include "Vistel/Look/DrawingHelpers.h"
#include "Vistel/Look/SharedValues.h"

namespace Vistel {

using platform::Color;

std::vector<Color> ConfettiView::defaultColors() {
  return {Color::rgb255(0, 198, 218), Color::rgb255(253, 237, 0),  Color::rgb255(187, 0, 92),
          Color::rgb255(223, 162, 0), Color::rgb255(192, 204, 41), Color::rgb255(152, 82, 148)};
}

ConfettiView::ConfettiView(const platform::Rect& frame)
    : platform::View(frame), emitterLayer_(allocInit<platform::EmitterLayer>()), colors_(defaultColors()) {
  setWantsLayer(true);
  layer()->setMasksToBounds(true);
  // Clicks go to the views behind: Qt hands them to the widget below.
  setAttribute(Qt::WA_TransparentForMouseEvents);
}

void ConfettiView::setContent(platform::ImageRef image) {
  content_ = std::move(image);
  if (isActive_) {
    // start() returns at once while the flag is set, so it is cleared first to force new cells
    // with the new image.
    isActive_ = false;
    start();
  }
}

platform::View* ConfettiView::hitTest(platform::Point) const { return nullptr; }

void ConfettiView::layout() {
  platform::View::layout();
  emitterLayer_->setFrame(bounds());
  emitterLayer_->setEmitterSize({frame().width(), 1});
}

platform::EmitterCell ConfettiView::makeCell(std::size_t index) const {
  platform::EmitterCell cell;
  // With six colours, 3 pieces a second living 7 s make about 6 * 3 * 7 = 126 pieces in flight
  // once the rain is steady.
  cell.birthRate = 3;
  cell.lifetime = 7;
  cell.lifetimeRange = 0;
  // Speeds of 135 to 215 points a second carry a piece 945 to 1505 points in its 7 s.
  cell.velocity = 175;
  cell.velocityRange = 40;
  cell.emissionLongitude = std::numbers::pi;
  cell.emissionRange = std::numbers::pi / 4;
  cell.spin = 1.75;
  cell.spinRange = 2;
  cell.scaleRange = 0;
  cell.scaleSpeed = -0.05;
  cell.contentsScale = mainScaleFactor();
  if (content_ && content_->width() > 0 && content_->height() > 0) cell.contents = content_;
  // An index past the last colour throws std::out_of_range.
  cell.color = colors_.at(index);
  return cell;
}

void ConfettiView::start() {
  if (isActive_) return;
  isActive_ = true;
  const double width = frame().width();
  emitterLayer_->setEmitterPosition({width / 2, 0});
  emitterLayer_->setEmitterShape(platform::EmitterLayer::Shape::Line);
  emitterLayer_->setEmitterSize({width, 1});
  std::vector<platform::EmitterCell> cells;
  for (std::size_t i = 0; i < colors_.size(); ++i) cells.push_back(makeCell(i));
  emitterLayer_->setEmitterCells(std::move(cells));
  emitterLayer_->setBirthRate(1);
  // The emitter fills the view's layer (in place of it: the view's own
  // layer draws nothing else).
  if (emitterLayer_->superlayer() != layer().get()) {
    // Runs on the first start; stop() leaves the layer attached so that the last pieces can still
    // be drawn, and later starts find it in place.
    emitterLayer_->setFrame(bounds());
    layer()->addSublayer(emitterLayer_);
  }
}

void ConfettiView::stop() {
  if (!isActive_) return;
  isActive_ = false;
  // No new pieces; those in flight finish, then repainting ends.
  emitterLayer_->setBirthRate(0);
}

}  // namespace Vistel
