#pragma once

namespace app {

// Starts reading the system's font configuration on a worker thread, so that it
// is done by the time the first window needs a font. Call it before the
// application object is made; it returns at once. The fontconfig version is in
// fonts_fontconfig.cpp; systems without fontconfig build fonts_portable.cpp.
void prepareFonts();

} // namespace app
