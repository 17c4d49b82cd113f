/*
 * Draws a box and its mark in two shape layers and turns clicks into state changes. Calls that
 * alter the state, the enabled flag, the size or the appearance end in updateLook, which derives
 * the whole picture from state_ and the current bounds, so a caller sets the field first and
 * redraws after. The delegate hears of clicks alone, not of setState.
 */
#include "Vistel/Controls/CheckBox.h"

#include "Vistel/Controls/LayerDrawnButton.h"
#include "Vistel/Look/DrawingHelpers.h"
#include "Vistel/Look/SharedValues.h"

namespace Vistel {

CheckBox::CheckBox(const platform::Rect& frame)
    : platform::View(frame),
      shapeLayer_(allocInit<platform::ShapeLayer>()),
      imageLayer_(allocInit<platform::ShapeLayer>()) {
  updateLook();
}

void CheckBox::setState(int state) {
  if (state == state_) return;
  state_ = state;
  withoutActions([this] { updateLook(); });
}

void CheckBox::setEnabled(bool enabled) {
  isEnabled_ = enabled;
  updateLook();
}

void CheckBox::updateLook() {
  // Both layers come off first and go back on at the end, box before mark, which keeps the mark on
  // top. In the off state the mark is not put back, so its old path can stay in the detached layer
  // unseen.
  shapeLayer_->removeFromSuperlayer();
  imageLayer_->removeFromSuperlayer();
  setWantsLayer(true);
  const platform::Rect b = bounds();
  shapeLayer_->setFrame(b);
  shapeLayer_->setPath(cgPath(platform::Path::roundedRect(b, b.width() / 5, b.width() / 5)));
  shapeLayer_->setContentsScale(controlContentsScale());
  imageLayer_->setFrame(b);
  imageLayer_->setContentsScale(controlContentsScale());
  imageLayer_->setLineWidth(frame().width() / 7);
  imageLayer_->setStrokeColor(systemColor("whiteColor"));
  imageLayer_->setFillColor(std::nullopt);
  imageLayer_->setLineJoin(platform::ShapeLayer::LineJoin::Round);
  imageLayer_->setLineCap(platform::ShapeLayer::LineCap::Round);
  switch (state_) {
    case mixedState:
      shapeLayer_->setFillColor(systemColor("controlAccentColor"));
      imageLayer_->setPath(cgPath(mixedMarkPath()));
      break;
    case offState:
      shapeLayer_->setFillColor(systemColor("systemGrayColor"));
      break;
    case onState:
      shapeLayer_->setFillColor(systemColor("controlAccentColor"));
      imageLayer_->setPath(cgPath(checkMarkPath()));
      break;
    default:
      break;
  }
  addToViewLayer(*this, shapeLayer_);
  if (state_ == onState || state_ == mixedState) addToViewLayer(*this, imageLayer_);
}

platform::Path CheckBox::checkMarkPath() const {
  const double w = bounds().width(), h = bounds().height();
  platform::Path path;
  // In a 20 by 20 box the check runs from about (4.8, 9.1) to (8.6, 5.7) to (14.7, 13.3).
  path.moveTo({w / 4.16, h / 2.2});
  path.lineTo({w / 2.33, h / 3.5});
  path.lineTo({w - w / 3.8, h - h / 3});
  return path;
}

platform::Path CheckBox::mixedMarkPath() const {
  const double w = bounds().width(), h = bounds().height();
  platform::Path path;
  path.moveTo({0.25 * w, 0.5 * h});
  path.lineTo({w - 0.25 * w, 0.5 * h});
  return path;
}

void CheckBox::layout() {
  platform::View::layout();
  updateLook();
}

void CheckBox::viewDidChangeEffectiveAppearance() {
  platform::View::viewDidChangeEffectiveAppearance();
  updateLook();
}

void CheckBox::resetCursorRects() { addCursorRect(bounds(), platform::Cursor::PointingHand); }

void CheckBox::mouseDown(const platform::MouseEvent& event) {
  platform::View::mouseDown(event);
  if (!isEnabled_) return;
  if (state_ == offState || state_ == onState || state_ == mixedState) {
    state_ = state_ == offState ? onState : offState;
    withoutActions([this] { updateLook(); });
  }
  // The report comes after the redraw, so the delegate finds state() and the layers already up to
  // date. The locked pointer keeps it alive for the length of the call.
  if (auto d = delegate()) d->stateChanged(state_);
}

}  // namespace Vistel
