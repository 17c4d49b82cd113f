#pragma once
// The tour: a small pager that shows one page (a view controller's view) at
// a time in its host view, with a back and a next button that wrap around
// at both ends and a row of page dots in which the current page is lit and
// any dot can be clicked. TourController::makeViewController builds it from
// the scene "Tour"; the owner hands it its pages before it comes on screen.
// Every appearance starts at the first page with the first dot lit.
// Main thread only.

#include <memory>
#include <vector>

#include "platform/ui/Controls.h"
#include "platform/ui/View.h"
#include "platform/ui/Window.h"

namespace Vistel {

class DotViewDelegate {
 public:
  virtual ~DotViewDelegate() = default;
  virtual void didSelectDot(int index) = 0;
};

// A row of round page dots, centred in the view: the selected one in the
// accent colour, the others in the separator colour. A click on a dot's
// column selects it and tells the delegate.
//
// Geometry (the view's unflipped coordinates): diameter d = height - 2,
// total width t = count * d + (count - 1) * distance, first left edge
// x0 = trunc(width / 2) - trunc(t / 2 + 1), dot i at x0 + i * (d + distance),
// bottom edge 1. A count of 0 or less, a diameter of 0 or less, a distance
// or size that is not a finite number, or more than kMaximumDots dots give
// no dots at all: nothing is drawn and clicks do nothing.
class DotView : public platform::View {
 public:
  static constexpr int kMaximumDots = 1000;

  explicit DotView(const platform::Rect& frame = {});

  std::shared_ptr<DotViewDelegate> delegate() const { return delegate_.lock(); }
  void setDelegate(const std::shared_ptr<DotViewDelegate>& delegate) { delegate_ = delegate; }
  // Each change redraws.
  int count() const { return count_; }
  void setCount(int count);
  // A value outside 0 ..< count lights no dot.
  int selectedDot() const { return selectedDot_; }
  void setSelectedDot(int index);
  double distance() const { return distance_; }
  void setDistance(double distance);

  // The dots' squares, in order (empty when there are none to draw).
  static std::vector<platform::Rect> dotRects(platform::Size size, int count, double distance);
  std::vector<platform::Rect> dotRects() const { return dotRects(bounds().size, count_, distance_); }
  // The dot whose column holds x, or -1.
  int dotAt(double x) const;

  void draw(platform::GraphicsContext& context, const platform::Rect& dirty) override;
  void mouseDown(const platform::MouseEvent& event) override;
  bool mouseDownCanMoveWindow() const override { return false; }

 private:
  std::weak_ptr<DotViewDelegate> delegate_;
  int count_ = 5;
  int selectedDot_ = 0;
  double distance_ = 12;
};

class TourViewController : public platform::ViewController {
 public:
  TourViewController();
  ~TourViewController() override;

  // The scene's parts, there once the view is loaded.
  platform::Button* previous() const { return previous_; }
  platform::Button* next() const { return next_; }
  platform::View* hostView() const { return hostView_; }
  DotView* dotsView() const { return dotsView_; }

  // The pages, in order; set them before the view comes on screen.
  const std::vector<std::shared_ptr<platform::ViewController>>& viewControllers() const { return pages_; }
  void setViewControllers(std::vector<std::shared_ptr<platform::ViewController>> pages) { pages_ = std::move(pages); }

  // Shows that page alone in the host (an index outside the pages leaves
  // the host empty); the dots are the caller's.
  void showPage(int index);
  void previousClicked();
  void nextClicked();

  void loadView() override;
  void viewDidLoad() override;
  void viewWillAppear() override;

 private:
  class DotsListener;
  QPointer<platform::Button> previous_;
  QPointer<platform::Button> next_;
  QPointer<platform::View> hostView_;
  QPointer<DotView> dotsView_;
  std::vector<std::shared_ptr<platform::ViewController>> pages_;
  std::shared_ptr<DotsListener> listener_;
};

struct TourController {
  static constexpr const char* storyboard = "Tour";
  // Registers the scene "Tour" (once).
  static void registerScene();
  // A new pager from the scene; null when the scene's initial controller is
  // not a TourViewController.
  static std::unique_ptr<TourViewController> makeViewController();
};

}  // namespace Vistel
