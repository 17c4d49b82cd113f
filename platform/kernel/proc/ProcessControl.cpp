/*
 * Signals one process, never a group: kill treats zero and negative pids as groups.
 */
#include "platform/kernel/proc/ProcessControl.h"

#include <signal.h>

namespace platform::kernel {

bool askProcessToEnd(std::int32_t pid) { return pid > 0 && ::kill(pid, SIGTERM) == 0; }

}  // namespace platform::kernel
