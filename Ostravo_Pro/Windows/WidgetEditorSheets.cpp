/*
 * Small dialogs whose pop-up menus set the identifiers of a widget's view. loadView() lays out the
 * form and lets the subclass add its menus through buildMenus(); presentAsSheet() then puts that
 * form into a window-modal dialog. A choice runs from the combo box through the subclass's handler
 * to the view's setter, and is then announced as a layout change. Choices take effect as they are
 * made, so "Done" has nothing to save: it hides the dialog and tells the delegate.
 */
#include "Ostravo_Pro/Windows/WidgetEditorSheets.h"

#include <QComboBox>
#include <QDialog>
#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

#include "Baselith/Foundation/Notifications.h"
#include "Ostravo_Pro/Core/Controller.h"
#include "Ostravo_Pro/Core/Settings.h"
#include "platform/core/Resources.h"
#include "platform/ui/HostingView.h"
#include "platform/ui/ImageRendering.h"

namespace Ostravo {
namespace {

// The image is rendered for the screen's scale and the pixmap is then told that scale: at 2 it
// holds 32 pixels a side but still takes up 16 points. A null image gives an empty icon, so the
// entry shows its title alone.
QIcon iconOf(const platform::ImageRef& image, double scale) {
  if (!image) return {};
  QPixmap pixmap = QPixmap::fromImage(platform::renderImage(*image, {16, 16}, scale));
  pixmap.setDevicePixelRatio(scale);
  return QIcon(pixmap);
}

// The handlers call this after the setter, so a listener that reads the view's identifier finds
// the new one.
void announce() { Baselith::Notifications::post(NotificationNames::menuBarLayoutChange); }

}  // namespace

// Takes the dialog's child widgets along, and ends the connection whose lambda holds this sheet.
WidgetEditorSheet::~WidgetEditorSheet() { delete dialog_.data(); }

void WidgetEditorSheet::loadView() {
  auto* form = new QWidget;
  rows_ = new QVBoxLayout(form);
  rows_->setContentsMargins(20, 20, 20, 16);
  rows_->setSpacing(10);
  // Has to follow the creation of rows_, to which addPopUp() appends, and come before the button
  // row, so that the menus stand above "Done".
  buildMenus();
  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  closeButton = new QPushButton(QString::fromStdString(platform::mainBundle().localizedString("DONE")), form);
  closeButton->setObjectName(QStringLiteral("closeButton"));
  closeButton->setDefault(true);
  QObject::connect(closeButton, &QPushButton::clicked, closeButton, [this] { closeClicked(); });
  buttons->addWidget(closeButton);
  rows_->addLayout(buttons);
  // Read once all rows are in. The width is at least 300; the 0 leaves the height to the form.
  QSize size = form->sizeHint().expandedTo(QSize(300, 0));
  setView(new platform::HostingView(form, platform::Rect::make(0, 0, size.width(), size.height())));
}

void WidgetEditorSheet::viewDidAppear() {
  // The size is fixed only after show(), when the layout has settled it.
  if (dialog_) dialog_->setFixedSize(dialog_->size());
}

void WidgetEditorSheet::presentAsSheet(QWidget* window) {
  platform::View* content = view();
  dialog_ = new QDialog(window);
  dialog_->setObjectName(QStringLiteral("widgetEditorSheet"));
  dialog_->setWindowModality(Qt::WindowModal);
  // Dark or light as the program's windows are, not as Qt's own palette.
  platform::HostingView::followApplicationAppearance(dialog_);
  auto* layout = new QVBoxLayout(dialog_);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(content);
  content->setMinimumSize(int(content->frame().width()), int(content->frame().height()));
  // Closing the dialog any other way counts as "Done".
  QObject::connect(dialog_, &QDialog::rejected, dialog_, [this] { closeClicked(); });
  // show() returns at once, so the caller learns of the end through the delegate and not from this
  // call.
  dialog_->show();
  viewDidAppear();
}

void WidgetEditorSheet::closeClicked() {
  // A dialog already hidden ends here, so a second call does not tell the delegate again.
  if (!dialog_ || !dialog_->isVisible()) return;
  dialog_->hide();
  // The event carries a WidgetEditorSheet*, whatever the subclass; std::any matches types exactly,
  // so the receiver has to cast to that very type. It is sent last, and no member is touched after
  // it.
  if (delegate) delegate->onEvent(std::any(this));
}

// Closes from the program's side: unlike closeClicked() it sends the delegate nothing.
void WidgetEditorSheet::dismiss() {
  if (dialog_) dialog_->hide();
}

QComboBox* WidgetEditorSheet::addPopUp(const char* name, std::vector<IdentifierChoice> menu,
                                       std::function<void(const std::string&)> action) {
  auto* button = new QComboBox;
  button->setObjectName(QString::fromLatin1(name));
  const double scale = button->devicePixelRatioF();
  for (const IdentifierChoice& choice : menu) {
    // The key travels as the entry's data; the action and selectKey() go by it, and the title is
    // only for show.
    button->addItem(iconOf(choice.icon, scale), QString::fromStdString(choice.title),
                    QString::fromStdString(choice.key));
  }
  // activated is sent for the user's choices, not for setCurrentIndex(), so selectKey() can preset
  // a menu without running the action or announcing a change.
  QObject::connect(button, &QComboBox::activated, button, [button, action = std::move(action)](int index) {
    button->setCurrentIndex(index);
    action(button->itemData(index).toString().toStdString());
  });
  rows_->addWidget(button);
  return button;
}

void WidgetEditorSheet::selectKey(QComboBox* button, const std::string& key) {
  if (!button) return;
  // An empty key and a key the menu does not have both end as -1, which leaves the box with
  // nothing selected.
  const int index = key.empty() ? -1 : button->findData(QString::fromStdString(key));
  button->setCurrentIndex(index);
}

const Baselith::IDataStore* WidgetEditorSheet::store() const { return controller ? &controller->store() : nullptr; }

// ---- The three sheets ----

void SingleLineViewController::buildMenus() {
  identifierBox = addPopUp("identifierBox", IdentifierMenu::identifiers(store(), false),
                           [this](const std::string& key) { itemClicked(key); });
  if (singleView) selectKey(identifierBox, singleView->id());
}

void SingleLineViewController::itemClicked(const std::string& key) {
  // An empty key leaves the view's identifier alone, though the change is still announced.
  if (singleView && !key.empty()) singleView->setId(key);
  announce();
}

void DoubleLineViewController::buildMenus() {
  topButton = addPopUp("topButton", IdentifierMenu::identifiers(store(), true),
                       [this](const std::string& key) { topItemClicked(key); });
  bottomButton = addPopUp("bottomButton", IdentifierMenu::identifiers(store(), true),
                          [this](const std::string& key) { bottomItemClicked(key); });
  // The two lines are preset and changed independently, each menu with its own handler.
  if (doubleView) {
    selectKey(topButton, doubleView->upperIdentifier());
    selectKey(bottomButton, doubleView->lowerIdentifier());
  }
}

void DoubleLineViewController::topItemClicked(const std::string& key) {
  if (doubleView && !key.empty()) doubleView->setUpperIdentifier(key);
  announce();
}

void DoubleLineViewController::bottomItemClicked(const std::string& key) {
  if (doubleView && !key.empty()) doubleView->setLowerIdentifier(key);
  announce();
}

void HistoryGraphViewController::buildMenus() {
  identifierButton = addPopUp("identifierButton", IdentifierMenu::speeds(store()),
                              [this](const std::string& key) { itemClicked(key); });
  // One menu serves either kind of view; the one that is set supplies the key to preselect.
  if (historyView) selectKey(identifierButton, historyView->id());
  if (verticalView) selectKey(identifierButton, verticalView->id());
}

void HistoryGraphViewController::itemClicked(const std::string& key) {
  if (!key.empty()) {
    if (historyView) {
      historyView->setId(key);
    } else if (verticalView) {
      verticalView->setId(key);
    }
  }
  announce();
}

}  // namespace Ostravo
