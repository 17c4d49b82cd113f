#pragma once
// The general page of the settings window: rates in bits, the bold widget
// font, the icon-only status item, the public address in the status menu,
// the refresh interval (2, 1 or 0.5 s), the widgets' text alignment (left,
// centre, right) and switching per-process monitoring off.
//
// - Every appearance loads the controls from the settings (the public
//   address from the defaults file at that moment).
// - Each control writes its setting through the settings model
//   (Core/Settings.h), which stores it, keeps it and posts its named
//   notifications, on which the row, the overlay, the main window and the
//   controller follow. A check box writes its own state (mixed counts as
//   off), never the opposite of a kept value.
// - The stored alignment does not follow the segment order: left 0,
//   centre 2, right 1.
//
// Main thread only.

#include <QPointer>
#include <memory>

#include "Ostravo_Pro/Windows/Page.h"
#include "Ostravo_Pro/Windows/SettingsControls.h"

class QCheckBox;

namespace Ostravo {

class GeneralSettingsViewController final : public platform::ViewController, public IControllable {
 public:
  QPointer<QCheckBox> bitMode;
  QPointer<QCheckBox> boldFont;
  QPointer<QCheckBox> hideWidgets;
  QPointer<QCheckBox> showIp;
  QPointer<SegmentedControl> interval;
  QPointer<SegmentedControl> alignment;
  QPointer<QCheckBox> processes;

  void setController(std::shared_ptr<IController> controller) override { controller_ = std::move(controller); }
  const std::shared_ptr<IController>& controller() const { return controller_; }

  void loadView() override;
  void viewWillAppear() override;

  // Shows the settings in the controls.
  void loadValues();

  // The control actions.
  void showBitsChanged();
  void useBoldFontChanged();
  void setIconOnly();
  void showExternalIpChanged();
  void refreshIntervalChanged();
  void alignmentChanged();
  void processesChanged();

  // Segment index <-> stored value of the two segmented controls.
  static int intervalSegment(double seconds);
  static double intervalOfSegment(int segment);
  static int alignmentSegment(std::int64_t stored);
  static std::int64_t alignmentOfSegment(int segment);

 private:
  std::shared_ptr<IController> controller_;
};

}  // namespace Ostravo
