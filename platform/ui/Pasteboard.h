#pragma once
// The desktop's clipboard, for plain text.

#include <optional>
#include <string>

namespace platform {

// Puts the text on the clipboard (replacing what was there); nothing
// without a display application.
void setPasteboardString(const std::string& text);
// The clipboard's text; absent when it holds none or there is no display application.
std::optional<std::string> pasteboardString();

}  // namespace platform
