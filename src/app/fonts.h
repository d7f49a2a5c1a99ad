#pragma once

namespace app {

// Starts reading the system's font configuration on a worker thread, so that it
// is done by the time the first window needs a font. Call it before the
// application object is made; it returns at once.
void prepareFonts();

} // namespace app
