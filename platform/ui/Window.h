#pragma once
// Windows, view controllers and window controllers, and the scene registry
// that stands in for interface files: code registers a builder per
// (storyboard, scene identifier) and callers instantiate scenes by name.

#include <QPointer>
#include <QWidget>
#include <any>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/ui/Geometry.h"
#include "platform/ui/View.h"

namespace platform {

// Whatever a scene builds: a view controller or a window controller.
class Controller {
 public:
  virtual ~Controller() = default;
};

class ViewController : public Controller {
 public:
  ViewController() = default;
  ~ViewController() override;

  // Loads the view on first use: loadView, then awakeViewTree on the view
  // (every view of the scene gets awakeFromLayout once), then viewDidLoad.
  View* view();
  bool isViewLoaded() const { return !view_.isNull(); }
  void setView(View* view);
  virtual void loadView();
  virtual void viewDidLoad() {}
  virtual void viewWillAppear() {}
  virtual void viewDidAppear() {}
  virtual void viewWillDisappear() {}
  virtual void viewDidDisappear() {}

  std::string title;
  std::any representedObject;

 private:
  QPointer<View> view_;
};

class TitlebarButtons;

// A top-level window with a content view.
// - A window with the full-size content style and a transparent title bar
//   has no frame from the window manager: its content fills it, and the
//   window draws its own small close, miniaturize and zoom buttons at the
//   top left (those not hidden). Dragging its top 28 points moves it.
// - Movable by its background: a press on any view that lets the mouse move
//   the window (mouseDownCanMoveWindow) and a move past the drag distance
//   with the button down drag the window; a click without such a move stays
//   a click and never moves it.
// - Wherever a window is placed by the program (centred, restored from its
//   autosave name, or where it was made), it comes on screen the first time
//   wholly on the usable area of a screen (frameOnScreen, Screen.h).
// - Floating and higher levels stay above normal windows.
// - A frame autosave name keeps the frame in the standard defaults under
//   "NSWindow Frame <name>" ("x y width height", screen points, y down: the
//   top-left corner of the frame the window manager draws, and the size of
//   the content inside it), restored when the name is set (kept on a
//   screen) and saved whenever the window moves or is resized. Position and
//   size are saved as Qt moves and resizes a window, so what is restored is
//   what was saved, whether or not the window manager's frame is known yet.
// - The window's background and the palette of the Qt widgets in it come
//   from its content's appearance (the application's unless set), and follow
//   every change of it.
// - Keyboard: Escape closes a window that closesOnEscape (a dialog), as its
//   cancel button would; Return and Enter run its defaultAction; both only
//   when the focused control did not take the key for itself. Ctrl+W closes
//   a closable window. The application's key equivalents
//   (setApplicationKeyEquivalents) work in every window that has the focus.
// - A normal window that comes on screen the first time where a floating
//   window (an overlay) would cover it moves to the nearest place beside,
//   above or below that window that lies on the screen, if there is one.
class Window : public QWidget {
 public:
  enum StyleMask : unsigned {
    Borderless = 0,
    Titled = 1 << 0,
    Closable = 1 << 1,
    Miniaturizable = 1 << 2,
    Resizable = 1 << 3,
    FullSizeContentView = 1 << 15,
  };
  enum class Level { Normal, Floating, StatusBar, Maximum };
  enum class ButtonKind { Close, Miniaturize, Zoom };
  enum class TitleVisibility { Visible, Hidden };
  // The height of the title bar a frameless full-size window draws over its content.
  static constexpr double kTitlebarAreaHeight = 28;

  explicit Window(const Rect& contentRect = Rect::make(0, 0, 480, 320),
                  unsigned styleMask = Titled | Closable | Miniaturizable | Resizable);
  ~Window() override;

  View* contentView() const { return content_; }
  // The window owns its content view; a previous one is deleted.
  void setContentView(View* view);
  ViewController* contentViewController() const { return controller_.get(); }
  void setContentViewController(std::unique_ptr<ViewController> controller);

  const std::string& title() const { return title_; }
  void setTitle(std::string title);
  unsigned styleMask() const { return styleMask_; }
  void setStyleMask(unsigned mask);
  Level level() const { return level_; }
  void setLevel(Level level);
  void setAppearance(std::optional<std::string> name);

  bool titlebarAppearsTransparent() const { return titlebarTransparent_; }
  void setTitlebarAppearsTransparent(bool transparent);
  TitleVisibility titleVisibility() const { return titleVisibility_; }
  void setTitleVisibility(TitleVisibility visibility);
  // True when the window manager draws no frame (see the class comment).
  bool drawsOwnTitlebar() const;
  bool isStandardButtonHidden(ButtonKind kind) const;
  void setStandardButtonHidden(ButtonKind kind, bool hidden);
  bool isMovableByWindowBackground() const { return movableByBackground_; }
  void setMovableByWindowBackground(bool movable) { movableByBackground_ = movable; }

  // Smallest sizes the user can resize to: of the content, and of the frame.
  Size contentMinSize() const { return contentMinSize_; }
  void setContentMinSize(Size size);
  Size minSize() const { return minSize_; }
  void setMinSize(Size size);

  const std::string& frameAutosaveName() const { return autosaveName_; }
  // Sets the name and moves the window to the frame saved under it, if any,
  // fitted into the usable area of the screen that shows most of it
  // (frameOnScreen): a resizable window takes the saved size (at most the
  // area's), any other keeps its own. False for an empty name.
  bool setFrameAutosaveName(const std::string& name);
  void saveFrameUsingName(const std::string& name) const;
  // Lays the content view out now.
  void layoutIfNeeded();
  // Rebuilds the view's cursor rectangles now (see View::resetCursorRects);
  // nothing for a view of another window. A change of the window's size
  // rebuilds those of every view in it.
  void invalidateCursorRectsForView(View* view);

  // Moving by dragging: called by views on a press, a move and a release
  // (screen coordinates). The move starts when the pointer has gone the
  // drag distance (QStyleHints::startDragDistance) from the press: on X the
  // window then follows the pointer itself, keeping the place under the
  // pointer where the press was; on Wayland the compositor moves it. A
  // press without such a move never moves the window. isDragging is true
  // from the press to the release while the window does not leave the move
  // to the compositor: moves then go to continueDrag rather than to the view.
  void beginDrag(Point screenLocation);
  void continueDrag(Point screenLocation);
  void endDrag();
  bool isDragging() const { return pressed_ || dragging_; }

  // The frame on the screen (y down), title bar included where the window
  // manager draws one.
  Rect frame() const;
  void setFrame(const Rect& frame);
  Rect contentRect() const;
  void setContentSize(Size size);
  // Height of the frame above the content (0 without decorations).
  double titlebarHeight() const;
  // Centred across the usable area of its screen, a third of the free
  // height above it.
  void center();

  void makeKeyAndOrderFront();
  void orderOut();
  void performClose();
  bool isVisibleOnScreen() const { return isVisible(); }

  // Called when the window is about to close.
  std::function<void()> onWillClose;
  // Escape closes the window (see the class comment).
  bool closesOnEscape = false;
  // What Return and Enter do; nothing when empty.
  std::function<void()> defaultAction;

  // Keys that act in every window of the application ("Ctrl+Q" and what it
  // does), as the status menu shows them. Replaces the previous ones.
  struct KeyEquivalent {
    std::string keys;
    std::function<void()> action;
  };
  static void setApplicationKeyEquivalents(std::vector<KeyEquivalent> keys);

 protected:
  void closeEvent(QCloseEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void moveEvent(QMoveEvent* event) override;
  void hideEvent(QHideEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  void appearanceChanged();
  void installKeyEquivalents();
  // Moves a normal window that would open under a floating one beside it,
  // where the screen has room.
  void keepClearOfFloatingWindows();
  // Moves the window (and sizes a resizable one) to the frame, made to lie
  // wholly on a screen.
  void placeFrame(const Rect& wanted);

  // Hands a drag to the window manager where only it may move windows
  // (Wayland); false where the window follows the pointer itself (X).
  static bool startWindowManagerMove(QWidget& window);
  void applyFlags();
  void applySizeLimits();
  void resizeContent(int width, int height);
  void frameChanged();
  void placeTitlebarButtons();

  View* content_ = nullptr;
  std::unique_ptr<ViewController> controller_;
  std::string title_;
  unsigned styleMask_;
  Level level_ = Level::Normal;
  bool titlebarTransparent_ = false;
  TitleVisibility titleVisibility_ = TitleVisibility::Visible;
  bool hiddenButtons_[3] = {false, false, false};
  bool movableByBackground_ = false;
  Size contentMinSize_;
  Size minSize_;
  std::string autosaveName_;
  bool restoringFrame_ = false;
  bool saveScheduled_ = false;
  bool pressed_ = false;
  bool dragging_ = false;
  QPoint pressPoint_;
  QPoint dragOffset_;
  TitlebarButtons* buttons_ = nullptr;
  int appearanceObservation_ = 0;
  bool hasAppeared_ = false;
  std::vector<QObject*> keyShortcuts_;
};

class WindowController : public Controller {
 public:
  WindowController() = default;
  explicit WindowController(std::unique_ptr<Window> window) : window_(std::move(window)) {}
  ~WindowController() override;
  Window* window() const { return window_.get(); }
  void setWindow(std::unique_ptr<Window> window) { window_ = std::move(window); }
  ViewController* contentViewController() const { return window_ ? window_->contentViewController() : nullptr; }
  void showWindow();
  void close();

 private:
  std::unique_ptr<Window> window_;
};

class Storyboard {
 public:
  using Builder = std::function<std::unique_ptr<Controller>()>;
  // Registers a scene; the first scene of a storyboard, or the one marked
  // initial, is what instantiateInitialController builds.
  static void registerScene(const std::string& storyboard, const std::string& identifier, Builder builder,
                            bool initial = false);
  static bool hasStoryboard(const std::string& storyboard);
  static bool hasScene(const std::string& storyboard, const std::string& identifier);
  // A new controller, or null (logged) when the storyboard or scene is unknown.
  // The views of a window scene get awakeViewTree here; those of a view
  // controller when its view loads.
  static std::unique_ptr<Controller> instantiateInitialController(const std::string& storyboard);
  static std::unique_ptr<Controller> instantiateController(const std::string& storyboard,
                                                           const std::string& identifier);
  // The initial controller as a T; null when there is none or it is of another class.
  template <typename T>
  static std::unique_ptr<T> instantiateInitialControllerAs(const std::string& storyboard) {
    auto controller = instantiateInitialController(storyboard);
    auto* typed = dynamic_cast<T*>(controller.get());
    if (!typed) return nullptr;
    controller.release();
    return std::unique_ptr<T>(typed);
  }
  // Registers a storyboard of one scene, named like it, that builds a T;
  // nothing when that scene is there already.
  template <typename T>
  static void registerSingleScene(const std::string& storyboard) {
    if (hasScene(storyboard, storyboard)) return;
    registerScene(
        storyboard, storyboard, [] { return std::make_unique<T>(); }, true);
  }
  // Forgets every registration (tests).
  static void clear();
};

}  // namespace platform
