#include "Vistel/Dialogs/About.h"

#include "Baselith/Foundation/Support.h"
#include "Vistel/Controls/LinkButton.h"
#include "Vistel/Dialogs/GradientDialog.h"
#include "Vistel/Look/Resources.h"

namespace Vistel {

using platform::Rect;
using platform::View;

namespace {

// The cast matches std::string exactly: an entry that holds a const char* or a number yields
// nullopt, just as a missing key does.
std::optional<std::string> text(const Baselith::InfoDictionary& info, const char* key) {
  auto it = info.find(key);
  if (it == info.end()) return std::nullopt;
  if (auto* s = std::any_cast<std::string>(&it->second)) return *s;
  return std::nullopt;
}

}  // namespace

void AboutViewController::loadView() {
  auto* root = new platform::FlippedView(Rect::make(0, 0, 400, 220));
  setView(root);

  auto* copyright = new platform::TextField(Rect::make(0, 0, 10, 10));
  copyright->setFont(platform::Font::system(12, platform::Font::Weight::Medium));
  copyright->setTextColor(platform::Color::system("secondaryLabelColor"));
  copyright->setAlignment(platform::TextAlignment::Center);
  platform::addConstrainedSubview(*root, copyright, {.top = 8, .leading = 24, .trailing = -24, .height = 18});
  lblCopyright = copyright;

  auto* privacy = new platform::TextField(Rect::make(0, 0, 10, 10));
  privacy->setFont(platform::Font::system(12));
  privacy->setWraps(true);
  privacy->setAlignment(platform::TextAlignment::Center);
  // The bottom inset of 40 clears the button below, which takes 24 plus its margin of 8. At the
  // root's initial height of 220 the text gets 220 - 36 - 40 = 144.
  platform::addConstrainedSubview(*root, privacy, {.top = 36, .leading = 24, .bottom = -40, .trailing = -24});
  lblPrivacy = privacy;

  auto* homepage = new LinkButton(Rect::make(0, 0, 10, 10), bundle().localizedString("HOMEPAGE"));
  platform::addConstrainedSubview(*root, homepage, {.bottom = -8, .centerX = 0, .width = 200, .height = 24});
  homepage->action = [this](platform::Button&) { homepageClicked(); };
}

void AboutViewController::homepageClicked() { Baselith::Support::open(std::string(Baselith::Support::site) + "/"); }

void About::registerScene() { platform::Storyboard::registerSingleScene<AboutViewController>(storyboard); }

void About::show(const std::optional<Baselith::InfoDictionary>& info, const std::string& privacyText) {
  if (!info) return;
  auto name = text(*info, Baselith::BundleKeys::name);
  auto version = text(*info, Baselith::BundleKeys::shortVersion);
  auto copyright = text(*info, Baselith::BundleKeys::copyright);
  if (!name || !version || !copyright) return;

  registerScene();
  std::shared_ptr<AboutViewController> controller =
      platform::Storyboard::instantiateInitialControllerAs<AboutViewController>(storyboard);
  if (!controller) return;

  // The labels are null until loadView has run, so the view is asked for before they are filled.
  controller->view()->layout();
  if (controller->lblPrivacy) controller->lblPrivacy->setStringValue(privacyText);
  if (controller->lblCopyright) controller->lblCopyright->setStringValue(*copyright);
  GradientDialog::shared().show(bundle().localizedString("ABOUT"), *name, *version, controller, false, false,
                                std::nullopt);
}

}  // namespace Vistel
