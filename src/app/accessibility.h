#pragma once

namespace app {

// Tells screen readers what the application's own kinds of widget are: each
// window a window named by its caption, each picture control a picture. Left
// to the toolkit, both would be anonymous fillers. Part of the start.
void installAccessibility();

} // namespace app
