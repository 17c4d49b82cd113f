#pragma once
// The library's one floating dialog: a window without a frame whose top is a
// coloured gradient header with a title, a subtitle and an optional focus
// text in a black inset, and below it any content view controller, with an
// optional close button. GradientDialog::shared() owns the window (at most
// one at a time) and the content. Its scene is "GradientDialog" of the
// library's scene registry (built in code).
//
// The content controller hears viewWillAppear/viewDidAppear when the dialog
// comes on screen and viewWillDisappear/viewDidDisappear when it closes, as
// the controller of a view shown in a window does.

#include <QPointer>
#include <memory>
#include <optional>
#include <string>

#include "Vistel/Views/GradientView.h"
#include "platform/ui/Controls.h"
#include "platform/ui/Window.h"

namespace Vistel {

class GradientDialogViewController : public platform::ViewController {
 public:
  // Outlets of the scene; null once their view is gone.
  QPointer<platform::TextField> titleLabel;
  QPointer<platform::TextField> subtitleLabel;
  QPointer<platform::TextField> focusLabel;
  QPointer<platform::View> blackContainer;
  QPointer<platform::View> contentContainer;
  QPointer<platform::Button> closeButton;
  // The height of the strip below the content that holds the close button.
  platform::ConstraintRef heightConstraint;
  // How far the header reaches below the gradient band (room for the inset).
  platform::ConstraintRef bottomConstraint;
  QPointer<platform::View> container;
  QPointer<platform::View> headerContainer;
  QPointer<GradientView> gradientView;
  // The gradient band's top, leading and trailing edges in the header.
  platform::ConstraintRef left;
  platform::ConstraintRef top;
  platform::ConstraintRef right;

  // With a focus text that is not empty, shows it; otherwise removes the
  // inset and centres the gradient band in the header.
  void setFocus(const std::optional<std::string>& focus);
  // Hides the close button; hiding also removes it and shrinks its strip to 8.
  void setCloseButtonHidden(bool hidden);
  // The inset black and rounded, the band square-cornered in the custom theme.
  void styleViews();
  // The close button's action: closes the window that shows the view.
  void closeClicked();

  // The controller whose view is shown in the content container; it hears
  // this controller's appearance calls.
  void setContentController(std::weak_ptr<platform::ViewController> content) { content_ = std::move(content); }
  const std::weak_ptr<platform::ViewController>& contentController() const { return content_; }

  void loadView() override;
  void viewDidLoad() override;
  void viewWillAppear() override;
  void viewDidAppear() override;
  void viewWillDisappear() override;
  void viewDidDisappear() override;

 private:
  std::weak_ptr<platform::ViewController> content_;
};

class GradientDialog {
 public:
  static constexpr const char* storyboard = "GradientDialog";

  static GradientDialog& shared();

  platform::Window* window() const { return window_; }
  const std::shared_ptr<platform::ViewController>& viewController() const { return viewController_; }

  // Shows the dialog with the texts and the content, or, when it is open,
  // only brings it to the front (it keeps what it shows; the new content is
  // held until the window closes). With a content size the window's content
  // size and minimum sizes become it.
  void show(const std::string& title, const std::string& subtitle, const std::optional<std::string>& focus,
            std::shared_ptr<platform::ViewController> content, bool allowResize, bool hideCloseButton,
            std::optional<platform::Size> contentSize);
  // The chrome: no title text, a transparent title bar with the content
  // under it, only the close button among the standard buttons.
  void styleWindow();
  // The window closes: the content and the window are let go.
  void windowWillClose();

  // Registers the scene (done by show; tests that clear the registry call it).
  static void registerScene();

 private:
  GradientDialog() = default;
  platform::Window* window_ = nullptr;  // owned; deleted after it closed
  std::shared_ptr<platform::ViewController> viewController_;
};

}  // namespace Vistel
