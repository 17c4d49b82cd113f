#pragma once
// A segmented control of Qt buttons: a row of exclusive segments with one
// selected or none. A click on a segment selects it and calls onChange;
// setSelectedSegment does not. Main thread only.

#include <QButtonGroup>
#include <QWidget>
#include <functional>
#include <string>
#include <vector>

namespace Ostravo {

class SegmentedControl final : public QWidget {
 public:
  explicit SegmentedControl(const std::vector<std::string>& labels, QWidget* parent = nullptr);

  int segmentCount() const;
  // The selected segment's index; -1 when none is selected.
  int selectedSegment() const;
  // Selects the segment; an index outside the segments selects none.
  void setSelectedSegment(int index);
  // The segment's button (tests click it like a person).
  QAbstractButton* segment(int index) const;

  std::function<void()> onChange;

 private:
  QButtonGroup group_;
};

}  // namespace Ostravo
