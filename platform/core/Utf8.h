#pragma once
// Text from outside (the kernel, the name service, a peer, a file) is bytes:
// these check it, or make it valid, before it is shown or used as a name.
// Well-formed means RFC 3629: shortest forms only, no surrogates, nothing
// above U+10FFFF.

#include <string>
#include <string_view>

namespace platform {

// True when the bytes are well-formed UTF-8.
bool isValidUtf8(std::string_view text);

// The bytes as UTF-8, each byte that does not start a well-formed sequence
// replaced by U+FFFD. wasValid (when given) tells whether nothing had to be
// replaced.
std::string toValidUtf8(std::string_view bytes, bool* wasValid = nullptr);

// The bytes as a text to show (a process, host or interface name): valid
// UTF-8 as toValidUtf8 makes it, without the characters that would change
// how it or the text around it is shown: control characters (U+0000 to
// U+001F, U+007F to U+009F), the line and paragraph separators (U+2028,
// U+2029) and the bidirectional controls (U+061C, U+200E, U+200F, U+202A to
// U+202E, U+2066 to U+2069), which could show a name reversed.
std::string toDisplayableText(std::string_view bytes);

// How many bytes at the end begin a character that the bytes cut off (0 to
// 3): held back when text arrives in pieces, so that a character split
// between two pieces is kept whole.
size_t incompleteUtf8Tail(std::string_view bytes);

}  // namespace platform
