#pragma once
// The widget editor sheets of the layout editor: small window-modal dialogs
// on the settings window in which a widget's data identifiers are chosen
// from pop-up buttons (each choice with its identifier's icon):
// - SingleLineViewController ("singleLine"): one identifier menu without
//   the graphs, for a SingleLineView;
// - DoubleLineViewController ("doubleLine"): two identifier menus with the
//   graphs (upper and lower line), for a DoubleLineView;
// - HistoryGraphViewController ("historyGraph"): the two rates, for a
//   HistoryView or a VerticalView.
// They are the scenes of the storyboard "Popups" (SettingsScenes).
//
// - Loading the view builds the menus and selects the widget's identifiers;
//   an identifier a menu does not offer leaves its button with no choice.
// - A choice sets the widget's identifier at once (it redraws and saves the
//   layout string through its delegate), then posts "MenuBarLayoutChange",
//   also for the blank first choice, which changes no identifier.
// - The sheet holds its widget weakly: the row can change under a sheet
//   that is modal only to its window, and a widget that went is left alone.
// - "Done" tells the delegate (the page, which gives the widget its width
//   back and redraws its preview), then dismisses the sheet.
//
// Main thread only.

#include <QComboBox>
#include <QDialog>
#include <QPointer>
#include <QPushButton>
#include <memory>
#include <vector>

#include "Baselith/DataProvider/DataProvider.h"
#include "Ostravo_Pro/MenuBar/GraphWidgets.h"
#include "Ostravo_Pro/MenuBar/TextWidgets.h"
#include "Ostravo_Pro/MenuBar/WidgetPalette.h"
#include "Ostravo_Pro/Windows/Page.h"

class QVBoxLayout;

namespace Ostravo {

class WidgetEditorSheet : public platform::ViewController {
 public:
  ~WidgetEditorSheet() override;

  // Told when "Done" is clicked, with this sheet (a WidgetEditorSheet*) as
  // the sender. Not owned: the page that presents the sheet owns it.
  Baselith::EventDelegate* delegate = nullptr;
  std::shared_ptr<IController> controller;
  QPointer<QPushButton> closeButton;

  void loadView() override;
  // Removes the resizable look: the sheet keeps its size.
  void viewDidAppear() override;

  // Shows the sheet as a dialog modal to the window; returns at once.
  void presentAsSheet(QWidget* window);
  // The dialog on screen, or null.
  QDialog* dialog() const { return dialog_; }
  void closeClicked();
  void dismiss();

 protected:
  // The pop-up button of the menu; a choice runs the action with its key
  // (empty for the blank choice).
  QComboBox* addPopUp(const char* name, std::vector<IdentifierChoice> menu,
                      std::function<void(const std::string& key)> action);
  // Chooses the key's entry; a key the menu lacks leaves no entry chosen.
  static void selectKey(QComboBox* button, const std::string& key);
  const Baselith::IDataStore* store() const;

 private:
  virtual void buildMenus() = 0;

  QVBoxLayout* rows_ = nullptr;
  QPointer<QDialog> dialog_;
};

class SingleLineViewController final : public WidgetEditorSheet {
 public:
  QPointer<QComboBox> identifierBox;
  QPointer<SingleLineView> singleView;
  void itemClicked(const std::string& key);

 private:
  void buildMenus() override;
};

class DoubleLineViewController final : public WidgetEditorSheet {
 public:
  QPointer<QComboBox> topButton;
  QPointer<QComboBox> bottomButton;
  QPointer<DoubleLineView> doubleView;
  void topItemClicked(const std::string& key);
  void bottomItemClicked(const std::string& key);

 private:
  void buildMenus() override;
};

class HistoryGraphViewController final : public WidgetEditorSheet, public IControllable {
 public:
  QPointer<QComboBox> identifierButton;
  QPointer<HistoryView> historyView;
  QPointer<VerticalView> verticalView;
  void setController(std::shared_ptr<IController> c) override { controller = std::move(c); }
  void itemClicked(const std::string& key);

 private:
  void buildMenus() override;
};

}  // namespace Ostravo
