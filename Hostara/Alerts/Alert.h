#pragma once
// Alerts: a message with one button, a yes/no question answered modally or
// as a sheet on a window, and a request for one line of text. Each call
// makes a new message box and lets it go when it is answered.
//
// - Button titles "NO", "YES", "OK" and "CANCEL" are looked up in Hostara's
//   bundle (the key itself when it has no text); the message's "OK" is the
//   literal text.
// - The first button added is the default (Return): "NO" of the questions,
//   "OK" of the text request. Escape and closing the box answer as the
//   cancelling button: "NO" of the questions, "CANCEL" of the text request. The buttons are named
//   "alertButton0", "alertButton1" in the order added (and the text field
//   "alertTextField"), so a test or an accessibility client can find them.
// - Only the "YES" button answers true; closing the box any other way
//   answers false.
// - A box has the palette of the application's appearance, as the windows
//   do: dark on a dark desktop also where Qt's own palette is light.
// - A box without a window (all but the sheet) stays above the program's
//   floating windows.
// Main thread only.

#include <QPointer>
#include <QWidget>
#include <functional>
#include <optional>
#include <string>
#include <vector>

class QAbstractButton;
class QMessageBox;

namespace Hostara {

class Alert {
 public:
  Alert() = delete;

  // Warning style, the one literal "OK" button; returns when answered.
  static void showInformation(const std::string& message, const std::string& information);
  // Warning style, "NO" then "YES"; true exactly for "YES".
  static bool confirm(const std::string& message, const std::string& information);
  // Informational style, "NO" then "YES", modal to the window only; returns
  // at once. The completion runs exactly once, after the sheet has ended:
  // true for "YES"; false for "NO", for a sheet closed otherwise, and for a
  // window that goes away before the answer (or is absent).
  static void confirmSheet(QWidget* window, const std::string& message, const std::string& information,
                           std::function<void(bool)> completion);
  // Informational style, the buttons with the titles given, in their order
  // (at least one): the first is the default, the last the answer of Escape
  // and of closing the box. Returns the index of the button that ended it
  // (the last one's when the box was closed otherwise).
  static std::size_t choose(const std::string& message, const std::string& information,
                            const std::vector<std::string>& titles);
  // "OK" then "CANCEL" with a text field (192 by 21 points, the default text
  // or empty); the completion runs before the call returns, with the text as
  // typed and true exactly for "OK".
  static void requestText(const std::string& message, const std::string& information,
                          const std::optional<std::string>& defaultText,
                          const std::function<void(const std::string&, bool)>& completion);

  // The message box on screen now, if any (the last one shown), and its n-th
  // button in the order added.
  static QMessageBox* current();
  static QAbstractButton* currentButton(int n);
};

}  // namespace Hostara
