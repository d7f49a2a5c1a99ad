#pragma once

namespace accessibility {

// Tells screen readers what the program's own kinds of widget are: each
// window a window named by its caption, each picture control a picture. Left
// to the toolkit, both would be anonymous fillers.
void install();

} // namespace accessibility
