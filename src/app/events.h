#pragma once

class Form1;

namespace app {

// Connects the events that have handlers to those handlers; every other event
// of the window and its controls stays unhandled.
void wireEvents(::Form1 &window);

} // namespace app
