#pragma once

namespace app {

// Loads the image format plugins on a worker thread, which the first picture
// read would otherwise load, the style's own frame pictures in the first paint
// included. Call it once the application object exists; it returns at once and
// nothing waits for the thread.
void prepareImageReaders();

} // namespace app
