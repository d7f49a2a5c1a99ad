#pragma once

// Work moved off the path to the main window's first frame; docs/performance.md
// has what each step saves and how it was measured.
namespace app::startup {

// Starts reading the system's font configuration on a worker thread. Call it
// before the application object is made; it returns at once.
void beforeApplication();

// Names the application to the desktop, so that its windows go with the menu
// entry, and leaves the window icon and the image format plugins until the
// first frame is painted. Call it once the application object exists.
void afterApplication();

} // namespace app::startup
