#pragma once

namespace app {

// Starts reading the system's font configuration on a worker thread, so that it
// is done by the time the first window needs a font. Call it before the
// application object is made; it returns at once. The fontconfig version is in
// fonts_fontconfig.cpp; systems without fontconfig build fonts_portable.cpp.
void prepareFonts();

// Fills Qt's font database on a worker thread and resolves the faces that the
// windows ask for (Arial, which is often not installed, and the toolkit's
// default), so that the first window finds both done. Call it once the
// application object exists; it returns at once.
void prepareFontDatabase();

} // namespace app
