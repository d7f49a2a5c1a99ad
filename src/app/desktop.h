#pragma once

namespace app {

// Names the application to the desktop, so that its windows go with the menu
// entry, and gives them the icon once the first frame is painted. Call it once
// the application object exists.
void joinDesktop();

} // namespace app
