#pragma once
// Asking another process of the user to end.

#include <cstdint>

namespace platform::kernel {

// Sends the process SIGTERM, the polite request to end (it may save first).
// False when there is no such process or it is not the user's.
bool askProcessToEnd(std::int32_t pid);

}  // namespace platform::kernel
