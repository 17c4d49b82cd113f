/*
 * Builds a row of checkable tool buttons that acts as one control. The button group holds the
 * whole selection state, and a button's id in it is the segment's index, counted from 0 in the
 * order of the labels.
 */
#include "Ostravo_Pro/Windows/SettingsControls.h"

#include <QHBoxLayout>
#include <QToolButton>

namespace Ostravo {

SegmentedControl::SegmentedControl(const std::vector<std::string>& labels, QWidget* parent) : QWidget(parent) {
  auto* layout = new QHBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  group_.setExclusive(true);
  int id = 0;
  for (const std::string& label : labels) {
    auto* button = new QToolButton(this);
    button->setText(QString::fromStdString(label));
    button->setCheckable(true);
    button->setToolButtonStyle(Qt::ToolButtonTextOnly);
    button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    button->setObjectName(QStringLiteral("segment%1").arg(id));
    group_.addButton(button, id++);
    layout->addWidget(button);
  }
  // idClicked comes from clicks and not from setChecked(), which keeps setSelectedSegment()
  // silent. onChange is looked up at each click, so it may be set later or left empty.
  QObject::connect(&group_, &QButtonGroup::idClicked, this, [this](int) {
    if (onChange) onChange();
  });
}

int SegmentedControl::segmentCount() const { return static_cast<int>(group_.buttons().size()); }

int SegmentedControl::selectedSegment() const { return group_.checkedId(); }

// With three segments, 1 checks the second and the group unchecks the former one; -1 or 3 finds no
// button and clears the selection.
void SegmentedControl::setSelectedSegment(int index) {
  if (QAbstractButton* button = group_.button(index)) {
    button->setChecked(true);
    return;
  }
  // An exclusive group keeps one button checked: lift that for a moment.
  if (QAbstractButton* checked = group_.checkedButton()) {
    group_.setExclusive(false);
    checked->setChecked(false);
    group_.setExclusive(true);
  }
}

QAbstractButton* SegmentedControl::segment(int index) const { return group_.button(index); }

}  // namespace Ostravo
