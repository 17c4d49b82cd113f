/*
 * Gives each new process record a random UUID as its identity.
 */
#include "Sondex/System/Process.h"

#include "Baselith/Foundation/String.h"

namespace Sondex {

SDProcess::SDProcess(std::int32_t pid, std::int32_t ppid) : id(Baselith::newUUID()), pid(pid), ppid(ppid) {}

}  // namespace Sondex
