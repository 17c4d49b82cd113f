#pragma once
// A check of property-list bytes before libplist reads them. libplist 2.2
// stops the program (a failed assertion) on text holding a NUL character, so
// anything read from a file or a peer goes through this first.

#include <string_view>

namespace platform {

enum class PlistPrecheck { ok, nulText, malformed };

// Binary lists: every object offset and text length must lie inside the data
// and no text may hold NUL. XML and other text: no NUL byte anywhere.
PlistPrecheck precheckPropertyList(std::string_view bytes);

}  // namespace platform
