// SPDX-FileCopyrightText: 2026 The Quillmark developers
// SPDX-License-Identifier: MIT

#include "windows/selection/form3.h"

#include "content/reports.h"
#include "content/views.h"
#include "controls/drivelist.h"
#include "controls/folderlist.h"
#include "controls/frame.h"
#include "controls/layout.h"
#include "controls/listbox.h"
#include "runtime/application.h"

#include <QLabel>
#include <QPushButton>

namespace {

constexpr TwipsSize ClientSize{6390, 4050};

constexpr FontSpec FolderListFont{"MS Sans Serif", 8.25, false};

QPushButton *placeButton(QWidget *container, const ControlSpec &row)
{
    auto *button = layout::place<QPushButton>(container, row);
    // Enter presses the button that has the focus, as Space does; neither
    // button is a default or a cancel button.
    button->setAutoDefault(true);
    return button;
}

QLabel *placeLabel(QWidget *container, const ControlSpec &row)
{
    auto *label = layout::place<QLabel>(container, row);
    label->setFrameStyle(QFrame::Box | QFrame::Plain);
    label->setLineWidth(1);
    label->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    return label;
}

} // namespace

form3::form3(SuiteDisplay display)
    : Form(QStringLiteral("Test Suite Selection"), ClientSize, Placement::CentreScreen)
    , m_display(display)
{
    setFont(Arial12Bold.toFont());
    load();
}

void form3::createControls()
{
    using layout::place;

    cmdSelect = placeButton(this, {"cmdSelect", {3960, 3480, 1455, 495}, {}, "Select"});
    cmdQuit = placeButton(this, {"cmdQuit", {600, 3480, 1455, 495}, {}, "Cancel"});
    Frame1 = place<Frame>(this, {"Frame1", {120, 240, 6135, 3015}, {}, "Test Suite Selection"});

    Drive1 = place<DriveList>(Frame1, {"Drive1", {1440, 360, 4575, 405}});
    Dir1 = place<FolderList>(Frame1, {"Dir1", {1440, 960, 4575, 1890}, FolderListFont});
    Label2 = placeLabel(Frame1, {"Label2", {120, 1320, 1215, 375}, {}, "Test File:", White});
    Label1 = placeLabel(Frame1, {"Label1", {120, 360, 1215, 375}, {}, "Look In:", White});

    setTabOrder();
    describeControls();
    wireEvents();
}

// The events that have handlers; every other event stays unhandled.
void form3::wireEvents()
{
    runtime::wire(cmdSelect.get(), &QPushButton::clicked, this, [this] { cmdSelect_Click(); });
    runtime::wire(cmdQuit.get(), &QPushButton::clicked, this, [this] { cmdQuit_Click(); });
}

void form3::setTabOrder()
{
    layout::chainTabOrder({Dir1, Drive1, cmdQuit, cmdSelect});
    Dir1->setFocus();
}

// What a screen reader says of each control; left alone, the lists would be
// named after the frame around them. On Linux a drop-down list is spoken by
// its choice and by the label whose buddy it is, so "Look In:" names it.
void form3::describeControls()
{
    Frame1->setAccessibleName(QStringLiteral("Test Suite Selection"));
    Label1->setBuddy(Drive1);
    Drive1->setAccessibleName(QStringLiteral("Drive"));
    Dir1->setAccessibleName(QStringLiteral("Folder"));
    Label1->setAccessibleName(QStringLiteral("Look In:"));
    Label2->setAccessibleName(QStringLiteral("Test File:"));
    cmdSelect->setAccessibleName(QStringLiteral("Select"));
    cmdQuit->setAccessibleName(QStringLiteral("Cancel"));
}

void form3::cmdSelect_Click()
{
    hide();
    showView(m_display.picture, ViewPicture::StructView);
    showReport(m_display.statistics, rptSuiteNotRun);
}

void form3::cmdQuit_Click()
{
    runtime::endApplication();
}
