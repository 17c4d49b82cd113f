#pragma once
// Checks text that comes from outside (the kernel, a peer) before it is
// shown or used as a name.

#include <string_view>

namespace platform {

// True when the bytes are well-formed UTF-8: shortest forms only, no
// surrogates, nothing above U+10FFFF.
bool isValidUtf8(std::string_view text);

}  // namespace platform
