/*
 * Lays out the general page with Qt controls and carries values both ways between them and the
 * settings. Loading the view ties each control to one action method; every appearance then fills
 * the controls from the stored values, and a change by the user runs the action, which reads the
 * control and sets its setting. The static functions at the end translate between segment
 * positions and stored values, and each pair has to stay in step with the order of the segments
 * given in loadView.
 */
#include "Ostravo_Pro/Windows/GeneralSettingsViewController.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QLabel>
#include <QVBoxLayout>
#include <cmath>

#include "Ostravo_Pro/Core/Settings.h"
#include "platform/core/Resources.h"
#include "platform/core/UserDefaults.h"
#include "platform/ui/HostingView.h"

namespace Ostravo {
namespace {

QString localized(const char* key) { return QString::fromStdString(platform::mainBundle().localizedString(key)); }

// On exactly when checked: a mixed state counts as off.
bool isOn(const QCheckBox* box) { return box && box->checkState() == Qt::Checked; }

// setCheckState does not emit clicked, the signal the actions hang on, so filling the boxes never
// writes a setting back.
void show(QCheckBox* box, bool on) {
  if (box) box->setCheckState(on ? Qt::Checked : Qt::Unchecked);
}

}  // namespace

void GeneralSettingsViewController::loadView() {
  auto* form = new QWidget;
  auto* column = new QVBoxLayout(form);
  column->setContentsMargins(24, 20, 24, 20);
  column->setSpacing(10);
  auto check = [&](const char* name, const char* key, void (GeneralSettingsViewController::*action)()) {
    auto* box = new QCheckBox(localized(key), form);
    box->setObjectName(QString::fromLatin1(name));
    // The box is also the context object, so the connection ends with it; the action itself runs
    // on the bare this.
    QObject::connect(box, &QCheckBox::clicked, box, [this, action] { (this->*action)(); });
    column->addWidget(box);
    return box;
  };
  bitMode = check("bitMode", "SHOW_BITS", &GeneralSettingsViewController::showBitsChanged);
  boldFont = check("boldFont", "BOLD_FONT", &GeneralSettingsViewController::useBoldFontChanged);
  hideWidgets = check("hideWidgets", "ICON_ONLY", &GeneralSettingsViewController::setIconOnly);
  showIp = check("showIp", "SHOW_PUBLIC_IP", &GeneralSettingsViewController::showExternalIpChanged);

  auto* rows = new QFormLayout;
  rows->setContentsMargins(0, 8, 0, 8);
  interval = new SegmentedControl({"2 s", "1 s", "0.5 s"}, form);
  interval->setObjectName(QStringLiteral("interval"));
  interval->onChange = [this] { refreshIntervalChanged(); };
  rows->addRow(localized("REFRESH_INTERVAL"), interval);
  alignment = new SegmentedControl(
      {platform::mainBundle().localizedString("ALIGN_LEFT"), platform::mainBundle().localizedString("ALIGN_CENTER"),
       platform::mainBundle().localizedString("ALIGN_RIGHT")},
      form);
  alignment->setObjectName(QStringLiteral("alignment"));
  alignment->onChange = [this] { alignmentChanged(); };
  rows->addRow(localized("TEXT_ALIGNMENT"), alignment);
  column->addLayout(rows);

  // Made after the rows were added, since check() appends to the column: this places the box below
  // the two segmented controls.
  processes = check("processes", "DISABLE_PROCESSES", &GeneralSettingsViewController::processesChanged);
  column->addStretch(1);
  setView(new platform::HostingView(form, platform::Rect::make(0, 0, 560, 380)));
}

void GeneralSettingsViewController::viewWillAppear() {
  // Loads the view if that has not happened yet; without it the control pointers would be null and
  // loadValues would have nothing to fill.
  view();
  loadValues();
}

void GeneralSettingsViewController::loadValues() {
  show(bitMode, Settings::bitMode());
  show(boldFont, Settings::boldFont());
  show(hideWidgets, Settings::iconOnly());
  show(showIp, platform::UserDefaults::standard()->boolValue(Settings::showIp.key).value_or(false));
  if (interval) interval->setSelectedSegment(intervalSegment(Settings::interval()));
  show(processes, Settings::disableProcesses());
  const int segment = alignmentSegment(Settings::textAlignment());
  // A stored value that stands for no segment gives -1, and the control then keeps the segment it
  // had.
  if (alignment && segment >= 0) alignment->setSelectedSegment(segment);
}

void GeneralSettingsViewController::showBitsChanged() {
  // Posts "Refresh" (the controller's network controller takes the unit
  // then) and "MenuBarLayoutChange".
  Settings::bitMode.set(isOn(bitMode));
}

void GeneralSettingsViewController::useBoldFontChanged() { Settings::boldFont.set(isOn(boldFont)); }

void GeneralSettingsViewController::setIconOnly() { Settings::iconOnly.set(isOn(hideWidgets)); }

void GeneralSettingsViewController::showExternalIpChanged() { Settings::showIp.set(isOn(showIp)); }

void GeneralSettingsViewController::refreshIntervalChanged() {
  // A missing control counts as segment -1, which intervalOfSegment turns into 1 s.
  Settings::interval.set(intervalOfSegment(interval ? interval->selectedSegment() : -1));
}

void GeneralSettingsViewController::alignmentChanged() {
  Settings::textAlignment.set(alignmentOfSegment(alignment ? alignment->selectedSegment() : -1));
}

void GeneralSettingsViewController::processesChanged() {
  // Posts "DidChangeProcessSettings", on which the controller switches
  // process sampling and the main window rebuilds its sidebar.
  Settings::disableProcesses.set(isOn(processes));
}

// The segment is the whole part of 1 / seconds: 2 s gives 0.5 and so 0, 1 s gives 1, 0.5 s gives
// 2. Values in between fall to a neighbour (0.7 s gives 1.43, so 1), while 0.25 s gives 4 and so
// -1. The negated comparison also turns NaN away, and the range is tested on the double, before
// the cast, because a tiny interval gives a quotient no int can hold.
int GeneralSettingsViewController::intervalSegment(double seconds) {
  if (!(seconds > 0) || !std::isfinite(seconds)) return -1;
  const double index = std::trunc(1.0 / seconds);
  return index >= 0 && index <= 2 ? static_cast<int>(index) : -1;
}

// The default serves the middle segment as well as -1 and anything else out of range.
double GeneralSettingsViewController::intervalOfSegment(int segment) {
  switch (segment) {
    case 0:
      return 2.0;
    case 2:
      return 0.5;
    default:
      return 1.0;
  }
}

// Centre is stored as 2 but sits at segment 1, right is stored as 1 but sits at segment 2; only
// left has the same number in both.
int GeneralSettingsViewController::alignmentSegment(std::int64_t stored) {
  switch (stored) {
    case 0:
      return 0;
    case 2:
      return 1;
    case 1:
      return 2;
    default:
      return -1;
  }
}

// The inverse of alignmentSegment for segments 0 to 2: segment 1 is stored as 2 and read back as
// 1. Any other segment, -1 included, is stored as left.
std::int64_t GeneralSettingsViewController::alignmentOfSegment(int segment) {
  switch (segment) {
    case 2:
      return 1;
    case 1:
      return 2;
    default:
      return 0;
  }
}

}  // namespace Ostravo
