#include "app/events.h"

#include "app/handlers.h"
#include "controls/graphicalbutton.h"
#include "controls/picturebox.h"
#include "windows/main/form1.h"
#include "windows/results/form2.h"
#include "windows/selection/form3.h"

#include <QPushButton>

namespace app {

void wireEvents(::Form1 &window)
{
    wire(window.Command1[0], &QPushButton::clicked, &window, &::Form1::Command1_Click, 0);
    wire(window.Command2, &QPushButton::clicked, &window, &::Form1::Command2_Click);
    wire(window.Command3, &QPushButton::clicked, &window, &::Form1::Command3_Click);
    wire(window.imgShow, &PictureBox::clicked, &window, &::Form1::imgShow_Click);
    wire(window.cmdLoad[0], &QPushButton::clicked, &window, &::Form1::cmdLoad_Click, 0);
    wire(window.imgShow, &PictureBox::doubleClicked, &window, &::Form1::imgShow_DblClick);
    // No handler, but closing the main window ends the application, so that
    // it never runs on without a window the user can see.
    QObject::connect(&window, &Form::closed, &window, [] { endApplication(); });
}

void wireEvents(::form3 &window)
{
    wire(window.cmdSelect.get(), &QPushButton::clicked, &window, &::form3::cmdSelect_Click);
    wire(window.cmdQuit.get(), &QPushButton::clicked, &window, &::form3::cmdQuit_Click);
}

// The results window and its picture have no handlers.
void wireEvents(::Form2 & /*window*/)
{
}

} // namespace app
