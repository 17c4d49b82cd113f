#pragma once
// The layout editor, the "menuBar" page of the settings window: a palette
// of the seven widget kinds and a live preview of the status item's widget
// row on a tinted panel. The user edits the row by dragging:
// - a palette entry into the preview inserts a widget of that kind, with
//   its kind's default identifiers, where it was dropped (a drop on an item
//   lands before it, a drop behind the last item at the end); several
//   dragged rows land one after another in row order;
// - a preview item over another place moves it there: the row changes by
//   neighbour swaps, one per place passed, so the preview and the stored
//   layout string always show the same order, also when the pointer skips
//   items; a place behind the last item counts as the last place;
// - a preview item released outside the preview removes that widget, with a
//   puff of smoke where it vanished (RemovalEffect); a row of one widget
//   cannot be dragged, so the last widget stays. Whether it was released
//   outside is the drag's outcome (CollectionView::endedOverPreview), not
//   where the system places the pointer, which a Wayland program does not
//   know outside its own windows.
// Clicking a text, history or vertical-bar widget opens its editor sheet
// (Windows/WidgetEditorSheets.h) on the status item's own widget; closing
// it gives the widget the width the next start would give it.
//
// Every change goes through the widget row (IMenuBarController), which
// stores the layout string, and is followed by "MenuBarLayoutChange", on
// which the application delegate lays the status item out again. The
// preview shows copies made from each widget's layout entry; they redraw
// on every tick while the page is shown (it observes the controller only
// between appearing and disappearing) and are made anew when the
// appearance changes.
//
// Main thread only.

#include <QPointer>
#include <memory>
#include <set>
#include <vector>

#include "Baselith/DataProvider/DataProvider.h"
#include "Ostravo_Pro/MenuBar/IMenuBarController.h"
#include "Ostravo_Pro/MenuBar/WidgetPalette.h"
#include "Ostravo_Pro/Windows/MenuBarSettingsViews.h"
#include "Ostravo_Pro/Windows/Page.h"
#include "Ostravo_Pro/Windows/SettingsWindow.h"
#include "Ostravo_Pro/Windows/WidgetEditorSheets.h"

namespace Ostravo {

class MenuBarSettingsViewController final : public ObservingPage,
                                            public IMenuBarEditor,
                                            public CollectionViewDelegate,
                                            public CollectionViewSource,
                                            public Baselith::EventDelegate {
 public:
  // The preview item's width without a controller.
  static constexpr double emptyItemWidth = 72;

  ~MenuBarSettingsViewController() override;

  QPointer<CollectionView> collectionView;
  QPointer<WidgetPaletteView> tableView;
  QPointer<platform::View> hostContainer;
  // The palette entries, rebuilt on every appearance.
  std::vector<Widget> widgets;
  // The preview item being dragged (its current place); empty otherwise.
  std::set<std::size_t> draggedIndexPaths;
  // The palette rows being dragged; empty otherwise.
  std::set<std::size_t> draggedTableWidgetIndexPath;
  // The latest removal effect while it plays (it deletes itself).
  QPointer<RemovalEffect> removalEffect;

  void setMenuBar(std::shared_ptr<IMenuBarController> menuBar) override { menuBar_ = std::move(menuBar); }
  const std::shared_ptr<IMenuBarController>& menuBar() const { return menuBar_; }

  void loadView() override;
  void viewDidLoad() override;
  void viewWillAppear() override;
  void viewWillDisappear() override;

  // Observer: the preview copies redraw from the store.
  void update() override;
  void updatePreviewWidgets();
  // The appearance changed: the preview copies are made anew.
  void interfaceModeChanged();
  void helpClicked();

  // CollectionViewDelegate: opens the sheet of the widget clicked.
  void didClick(platform::Point point) override;
  // EventDelegate: a sheet closed.
  void onEvent(const std::any& sender) override;
  // The sheet open now, or null.
  WidgetEditorSheet* sheet() const { return sheet_.get(); }

  // CollectionViewSource
  std::size_t numberOfItems() const override;
  void fillItem(MenuBarWidgetCell& item, std::size_t index) override;
  platform::Size sizeForItem(std::size_t index) const override;
  bool canDragItem(std::size_t index) const override;
  std::string pasteboardEntry(std::size_t index) const override;
  void draggingSessionWillBegin(std::size_t index) override;
  void draggingSessionEnded(const DragEnd& end) override;
  DragOperation validateDrop(std::size_t proposedIndex) override;
  bool acceptDrop(std::size_t index) override;

  // The palette's drag.
  void paletteDragWillBegin(const std::set<std::size_t>& rows);
  void paletteDragEnded();

 private:
  void buildPalette();
  void insertPaletteWidgets(std::size_t index);
  void moveWidget(std::size_t from, std::size_t to);
  void removeWidget(std::size_t index);
  void reloadPreview();
  template <class Sheet, class View>
  void openSheet(const char* scene, View* widget, QPointer<View> Sheet::*field);

  std::shared_ptr<IMenuBarController> menuBar_;
  std::unique_ptr<WidgetEditorSheet> sheet_;
  int appearanceObservation_ = 0;
};

}  // namespace Ostravo
