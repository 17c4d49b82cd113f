#pragma once
// Kernel texts (process names, device-tree strings, host names) are bytes;
// this turns them into valid UTF-8 for the rest of the program.

#include <string>
#include <string_view>

namespace platform::kernel {

// The bytes as UTF-8, each invalid sequence replaced by U+FFFD. wasValid (when
// given) tells whether nothing had to be replaced.
std::string toValidUtf8(std::string_view bytes, bool* wasValid = nullptr);

// How many bytes at the end begin a character that the bytes cut off (0 to
// 3): held back when text arrives in pieces, so that a character split
// between two pieces is kept whole.
size_t incompleteUtf8Tail(std::string_view bytes);

}  // namespace platform::kernel
