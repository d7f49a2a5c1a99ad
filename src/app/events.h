#pragma once

class Form1;
class form3;
class Form2;

namespace app {

// Connects the events that have handlers to those handlers; every other event
// of the window and its controls stays unhandled.
void wireEvents(::Form1 &window);
void wireEvents(::form3 &window);
void wireEvents(::Form2 &window);

} // namespace app
