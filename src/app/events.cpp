#include "app/events.h"

#include "app/handlers.h"
#include "controls/graphicalbutton.h"
#include "windows/main/form1.h"

namespace app {

void wireEvents(::Form1 &window)
{
    wire(window.Command1[0], &QPushButton::clicked, &window, &::Form1::Command1_Click, 0);
}

} // namespace app
