#include "app/warmup.h"

#include <fontconfig/fontconfig.h>

#include <thread>

namespace app {

void prepareFonts()
{
    // Parsing the font configuration is the largest single cost of the first
    // paint, and it needs no display: it runs while the toolkit connects to
    // one. The toolkit's own later call finds it done (or, if it comes first,
    // simply loads its own copy), so nothing waits for this thread.
    std::thread([] { FcInit(); }).detach();
}

} // namespace app
