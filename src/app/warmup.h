#pragma once

namespace app {

// Work that the first paint and the first picture need but that needs no
// display, started on worker threads so that the window shows sooner. Each
// returns at once; nothing ever waits for the threads.

// Reads the system's font configuration. Call it before the application object
// is made. Where Qt reads fonts through fontconfig this is fonts_fontconfig.cpp;
// elsewhere fonts_portable.cpp does nothing.
void prepareFonts();

// Loads the image format plugins, which the first picture read, the style's
// own frame pictures included, would otherwise load. Call it once the
// application object exists.
void prepareImageReaders();

} // namespace app
