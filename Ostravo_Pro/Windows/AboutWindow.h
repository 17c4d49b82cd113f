#pragma once
// The About window: the library's About page in the gradient dialog.

#include "Ostravo_Pro/Windows/WindowInterfaces.h"

namespace Ostravo {

class AboutWindow final : public IAboutWindow {
 public:
  void show(const Baselith::InfoDictionary* info, const std::string& privacyText) override;
};

}  // namespace Ostravo
