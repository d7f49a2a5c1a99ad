/*
 * Ends the process at once, running no destructors or atexit handlers.
 */
#include "frame/processend.h"

#include <cstdlib>

namespace app {

void endProcess(int exitStatus)
{
    std::_Exit(exitStatus);
}

} // namespace app
