#pragma once

namespace app {

// Loads the image format plugins on a worker thread once the first frame is
// painted, so that the first picture read, a view switch or the style's own
// pictures in the dialog, finds them loaded. Call it once the application
// object exists; it returns at once and nothing waits for the thread.
void prepareImageReaders();

} // namespace app
