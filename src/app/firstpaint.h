#pragma once

#include <functional>

namespace app {

// Runs a task on the main thread once the application has painted its first
// frame, for work that the first frame does not need. Call it once the
// application object exists.
void afterFirstPaint(std::function<void()> task);

} // namespace app
