#include "app/events.h"

#include "app/handlers.h"
#include "controls/graphicalbutton.h"
#include "controls/picturebox.h"
#include "windows/main/form1.h"

namespace app {

void wireEvents(::Form1 &window)
{
    wire(window.Command1[0], &QPushButton::clicked, &window, &::Form1::Command1_Click, 0);
    wire(window.Command2, &QPushButton::clicked, &window, &::Form1::Command2_Click);
    wire(window.Command3, &QPushButton::clicked, &window, &::Form1::Command3_Click);
    wire(window.imgShow, &PictureBox::clicked, &window, &::Form1::imgShow_Click);
}

} // namespace app
