/*
 * Runs a pager whose current page is remembered only as the lit dot. The back and next buttons
 * work out a new index from that dot, light it and show the page; a click on a dot lights it first
 * and reaches the pager through a listener. Showing a page never touches the dots, so whoever
 * changes the page must set both. The page list has to be in place before the view appears,
 * because the dot count is taken then.
 */
#include "Vistel/Tour/Tour.h"

#include <cmath>

#include "Vistel/Look/DrawingHelpers.h"
#include "Vistel/Look/Resources.h"
#include "platform/ui/GraphicsContext.h"

namespace Vistel {

using platform::Rect;

DotView::DotView(const Rect& frame) : platform::View(frame) {}

void DotView::setCount(int count) {
  count_ = count;
  setNeedsDisplay();
}

void DotView::setSelectedDot(int index) {
  selectedDot_ = index;
  setNeedsDisplay();
}

void DotView::setDistance(double distance) {
  distance_ = distance;
  setNeedsDisplay();
}

std::vector<Rect> DotView::dotRects(platform::Size size, int count, double distance) {
  std::vector<Rect> rects;
  const double d = size.height - 2;
  // Writing the test as !(d > 0) also turns away a NaN height. The upper limit on count bounds the
  // memory reserved below.
  if (count <= 0 || count > kMaximumDots || !(d > 0) || !std::isfinite(d) || !std::isfinite(distance) ||
      !std::isfinite(size.width)) {
    return rects;
  }
  const double total = count * d + (count - 1) * distance;
  // A size of 200 x 12 with 5 dots and distance 12 gives d = 10, total = 98 and x0 = 100 - 50 =
  // 50, so the dots start at 50, 72, 94, 116 and 138.
  const double x0 = std::trunc(size.width * 0.5) - std::trunc(total * 0.5 + 1);
  rects.reserve(std::size_t(count));
  for (int i = 0; i < count; ++i) rects.push_back(Rect::make(x0 + i * (d + distance), 1, d, d));
  return rects;
}

int DotView::dotAt(double x) const {
  const auto rects = dotRects();
  for (std::size_t i = 0; i < rects.size(); ++i) {
    // The left edge belongs to the dot and the right edge does not: a dot from 50 to 60 takes x =
    // 50 but not x = 60. Gaps give -1.
    if (rects[i].minX() <= x && rects[i].minX() + rects[i].width() > x) return int(i);
  }
  return -1;
}

void DotView::draw(platform::GraphicsContext& context, const Rect&) {
  const auto rects = dotRects();
  for (std::size_t i = 0; i < rects.size(); ++i) {
    const bool lit = int(i) == selectedDot_;
    context.fill(platform::Path::oval(rects[i]),
                 platform::Color::system(lit ? "controlAccentColor" : "separatorColor"));
  }
}

void DotView::mouseDown(const platform::MouseEvent& event) {
  const int hit = dotAt(event.location.x);
  if (hit < 0) return;
  setSelectedDot(hit);
  if (auto d = delegate()) d->didSelectDot(hit);
}

// Hands dot clicks to the pager; the pager owns it, the dots hold it weakly.
class TourViewController::DotsListener : public DotViewDelegate {
 public:
  // The plain reference holds because the controller owns the listener and the dots keep only a
  // weak pointer to it.
  explicit DotsListener(TourViewController& owner) : owner_(owner) {}
  void didSelectDot(int index) override { owner_.showPage(index); }

 private:
  TourViewController& owner_;
};

TourViewController::TourViewController() : listener_(std::make_shared<DotsListener>(*this)) {}

TourViewController::~TourViewController() {
  // The pages' views go with their controllers, not with the host.
  if (hostView_) removeAllSubviews(*hostView_);
}

void TourViewController::loadView() {
  auto* root = new platform::FlippedView(Rect::make(0, 0, 480, 360));
  auto* host = new platform::FlippedView(Rect::make(0, 0, 480, 300));
  // The 60 points left free at the bottom hold the buttons and the dots; at the initial height of
  // 360 the host gets 300.
  addConstrainedSubview(*root, host, {.top = 0, .leading = 0, .bottom = -60, .trailing = 0});
  auto* back = new platform::Button(Rect::make(0, 0, 96, 28), bundle().localizedString("TOUR_PREVIOUS"));
  addConstrainedSubview(*root, back, {.leading = 16, .bottom = -16, .width = 96, .height = 28});
  auto* forward = new platform::Button(Rect::make(0, 0, 96, 28), bundle().localizedString("TOUR_NEXT"));
  addConstrainedSubview(*root, forward, {.bottom = -16, .trailing = -16, .width = 96, .height = 28});
  auto* dots = new DotView(Rect::make(0, 0, 200, 12));
  addConstrainedSubview(*root, dots, {.bottom = -24, .centerX = 0, .width = 200, .height = 12});
  back->action = [this](platform::Button&) { previousClicked(); };
  forward->action = [this](platform::Button&) { nextClicked(); };
  previous_ = back;
  next_ = forward;
  hostView_ = host;
  dotsView_ = dots;
  setView(root);
}

// Needs dotsView_, which loadView has set by now. The dots hold the listener weakly, so listener_
// must keep it alive.
void TourViewController::viewDidLoad() { dotsView_->setDelegate(listener_); }

void TourViewController::viewWillAppear() {
  platform::ViewController::viewWillAppear();
  const int pages = int(pages_.size());
  dotsView_->setCount(pages);
  // Every appearance starts over: the first page with the first dot lit.
  dotsView_->setSelectedDot(0);
  const bool single = pages < 2;
  previous_->setHiddenView(single);
  next_->setHiddenView(single);
  dotsView_->setHiddenView(single);
  // Setting the selected dot in code does not call the delegate, so the first page has to be shown
  // explicitly.
  if (pages > 0) showPage(0);
}

void TourViewController::showPage(int index) {
  // The buttons, dots and host are made with the view; load it first.
  view();
  // Clearing comes before the index check, so an index outside the pages leaves the host empty
  // instead of keeping the old page.
  removeAllSubviews(*hostView_);
  if (index < 0 || std::size_t(index) >= pages_.size()) return;
  platform::View* page = pages_[std::size_t(index)]->view();
  hostView_->addSubview(page);
  pinToSuperview(*page);
  hostView_->layoutSubtreeIfNeeded();
}

void TourViewController::previousClicked() {
  view();
  const int current = dotsView_->selectedDot();
  // With 3 pages, dot 0 wraps to 2. With no pages the index becomes -1, which lights no dot and
  // shows nothing.
  const int index = current > 0 ? current - 1 : int(pages_.size()) - 1;
  dotsView_->setSelectedDot(index);
  showPage(index);
}

void TourViewController::nextClicked() {
  view();
  const int current = dotsView_->selectedDot();
  // With 3 pages, dot 2 fails 2 < 2 and wraps to 0.
  const int index = current < int(pages_.size()) - 1 ? current + 1 : 0;
  dotsView_->setSelectedDot(index);
  showPage(index);
}

void TourController::registerScene() { platform::Storyboard::registerSingleScene<TourViewController>(storyboard); }

std::unique_ptr<TourViewController> TourController::makeViewController() {
  // The scene must be registered before it can be instantiated by name.
  registerScene();
  return platform::Storyboard::instantiateInitialControllerAs<TourViewController>(storyboard);
}

}  // namespace Vistel
