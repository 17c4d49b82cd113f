#pragma once
// The About page: the application's copyright line, a privacy text and a
// link button (pointing-hand cursor) to the maker's home page, shown in the gradient dialog under the
// header "About" with the application's name and version. Its scene is
// "About" of the library's scene registry (built in code).

#include <QPointer>
#include <optional>
#include <string>

#include "Baselith/Foundation/BundleInfo.h"
#include "platform/ui/Controls.h"
#include "platform/ui/Window.h"

namespace Vistel {

class AboutViewController : public platform::ViewController {
 public:
  QPointer<platform::TextField> lblCopyright;
  QPointer<platform::TextField> lblPrivacy;

  // Opens the maker's home page in the default browser.
  void homepageClicked();

  void loadView() override;
};

class About {
 public:
  static constexpr const char* storyboard = "About";

  About() = delete;

  // Shows the page with the dictionary's name ("CFBundleName"), version
  // ("CFBundleShortVersionString") and copyright line; shows nothing when
  // the dictionary is absent or one of the three is missing or not text.
  // While the gradient dialog is open it only comes to the front.
  static void show(const std::optional<Baselith::InfoDictionary>& info, const std::string& privacyText);

  // Registers the scene (done by show; tests that clear the registry call it).
  static void registerScene();
};

}  // namespace Vistel
