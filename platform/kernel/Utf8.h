#pragma once
// Kernel texts (process names, device-tree strings, host names) are bytes;
// this turns them into valid UTF-8 for the rest of the program.

#include <string>
#include <string_view>

namespace platform::kernel {

// The bytes as UTF-8, each invalid sequence replaced by U+FFFD. wasValid (when
// given) tells whether nothing had to be replaced.
std::string toValidUtf8(std::string_view bytes, bool* wasValid = nullptr);

}  // namespace platform::kernel
