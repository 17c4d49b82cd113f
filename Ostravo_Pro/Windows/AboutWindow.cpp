/*
 * Passes the info on as a copy, or as an empty optional when the pointer is null.
 */
#include "Ostravo_Pro/Windows/AboutWindow.h"

#include <optional>

#include "Vistel/Dialogs/About.h"

namespace Ostravo {

void AboutWindow::show(const Baselith::InfoDictionary* info, const std::string& privacyText) {
  Vistel::About::show(info ? std::optional<Baselith::InfoDictionary>(*info) : std::nullopt, privacyText);
}

}  // namespace Ostravo
