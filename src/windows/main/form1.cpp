// SPDX-FileCopyrightText: 2026 The Quillmark developers
// SPDX-License-Identifier: MIT

#include "windows/main/form1.h"

#include "content/legend.h"
#include "content/reports.h"
#include "content/views.h"
#include "controls/frame.h"
#include "controls/graphicalbutton.h"
#include "controls/layout.h"
#include "controls/listbox.h"
#include "controls/picturebox.h"
#include "runtime/application.h"

#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QShortcut>

#include <algorithm>
#include <array>

namespace {

// The picture area runs from 4200 to 4200 + 12015 = 16215 twips across, so at this size only its
// first 480 twips fit into the window.
constexpr TwipsSize RestoredClientSize{4680, 3195};

constexpr FontSpec ListFont{"Arial", 8.25, false};
constexpr FontSpec LegendTextFont{"Arial", 8.25, true};

// The faces of the action buttons.
constexpr QRgb LoadTestSuiteYellow = 0xFFFF00;
constexpr QRgb QuitRed = 0xFF0000;
constexpr QRgb RunTestsGreen = 0x00C000;
constexpr QRgb ShowStatsPink = 0xFF80FF;

// The legend, top row first: a colour swatch (an element of Label1) and a text
// box (an element of Text1) side by side on the white legend label.
struct LegendRow
{
    int top;
    int swatch;
    QRgb colour;
    int textBox;
    const char *text;
    // Used only in the swatch's accessible name, so it has to be changed together with colour.
    const char *colourName;
};

// The control indices do not follow the rows: text boxes run 0, 6, 5, 4, 3, 2, with no 1. A new
// row therefore needs its indices in both stacking arrays as well, or describeControls would ask
// for elements that were never placed.
constexpr std::array<LegendRow, 6> Legend{{
    {840, 0, legend::Level1Container, 0, "Level 1 Container", "black"},
    {1200, 4, legend::Level2Container, 6, "Level 2 Container", "yellow"},
    {1560, 3, legend::Level3Container, 5, "Level 3 Container", "cyan"},
    {1920, 2, legend::FailedTestCase, 4, "Failed Test Case", "red"},
    {2280, 1, legend::InconclusiveTestCase, 3, "Inconclusive Test Case", "purple"},
    {2640, 5, legend::PassedTestCase, 2, "Passed Test Case", "green"},
}};

constexpr int SwatchLeft = 360;
constexpr int TextBoxLeft = 960;

// The stacking order of the legend's controls, topmost first.
constexpr std::array TextBoxStacking{6, 5, 4, 3, 2, 0};
constexpr std::array SwatchStacking{5, 4, 3, 2, 1, 0};

QString elementName(const char *array, int index)
{
    return QStringLiteral("%1(%2)").arg(QLatin1String(array)).arg(index);
}

// The index must be a textBox value of the table, since the search result is dereferenced as it
// is. Index 6, for example, finds the second row, at 1200.
const LegendRow &rowOfTextBox(int index)
{
    return *std::find_if(Legend.begin(), Legend.end(), [index](const LegendRow &row) { return row.textBox == index; });
}

const LegendRow &rowOfSwatch(int index)
{
    return *std::find_if(Legend.begin(), Legend.end(), [index](const LegendRow &row) { return row.swatch == index; });
}

} // namespace

Form1::Form1(Openings &openings, Opening opening)
    : Form(QString::fromLatin1(runtime::appTitle), RestoredClientSize, Placement::System)
    , m_openings(openings)
{
    load(opening);
    // No handler, but closing the main window ends the application, so that it
    // never runs on without a window the user can see.
    connect(this, &Form::closed, this, [] { runtime::endApplication(); });
}

void Form1::createControls()
{
    using layout::place;

    // The layout table: one row per control, topmost first.
    // clang-format off
    Stats = place<ListBox>(this, {"Stats", {600, 7920, 2895, 3000}, ListFont});
    frmCtrlPannel = place<Frame>(this, {"frmCtrlPannel", {240, 240, 3855, 12135}, Arial12Bold, "Control Pannel:"});
    imgShow = place<PictureBox>(this, {"imgShow", {4200, 120, 12015, 12255}});

    cmdLoad.add(0, place<GraphicalButton>(frmCtrlPannel, {elementName("cmdLoad", 0), {720, 4080, 2295, 615}, Arial12Bold, "Load Test Suite", LoadTestSuiteYellow}));
    Command1.add(0, place<GraphicalButton>(frmCtrlPannel, {elementName("Command1", 0), {720, 11280, 2295, 615}, Arial12Bold, "Quit", QuitRed}));
    for (const int index : TextBoxStacking) {
        const LegendRow &row = rowOfTextBox(index);
        Text1.add(index, place<QLineEdit>(frmCtrlPannel, {elementName("Text1", index), {TextBoxLeft, row.top, 1935, 285}, LegendTextFont, row.text}));
        layout::keepLegible(Text1[index], {{QPalette::Base, QPalette::Text}});
    }
    Frame1 = place<Frame>(frmCtrlPannel, {"Frame1", {120, 3600, 3495, 3135}, Arial12Bold, "Action:"});
    Frame2 = place<Frame>(frmCtrlPannel, {"Frame2", {240, 7200, 3255, 3855}, Arial12Bold, "Stats:"});
    for (const int index : SwatchStacking) {
        const LegendRow &row = rowOfSwatch(index);
        Label1.add(index, place<QLabel>(frmCtrlPannel, {elementName("Label1", index), {SwatchLeft, row.top, 375, 255}, {}, {}, row.colour}));
    }
    lblLegend = place<QLabel>(frmCtrlPannel, {"lblLegend", {240, 480, 3375, 2655}, Arial12Bold, "Legend:", White});

    Command3 = place<GraphicalButton>(Frame1, {"Command3", {600, 1440, 2295, 615}, Arial12Bold, "Run Tests", RunTestsGreen});
    Command2 = place<GraphicalButton>(Frame1, {"Command2", {600, 2280, 2295, 615}, Arial12Bold, "Show Stats", ShowStatsPink});
    // clang-format on

    Stats->setEnabled(false);
    Stats->setSortingEnabled(false);
    lblLegend->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    setTabOrder();
    describeControls();
    wireEvents();
    createPictureKeys();
}

// The events that have handlers; every other event stays unhandled.
void Form1::wireEvents()
{
    runtime::wire(Command1[0], &QPushButton::clicked, this, [this] { Command1_Click(0); });
    runtime::wire(Command2, &QPushButton::clicked, this, [this] { Command2_Click(); });
    runtime::wire(Command3, &QPushButton::clicked, this, [this] { Command3_Click(); });
    runtime::wire(imgShow, &PictureBox::clicked, this, [this] { imgShow_Click(); });
    runtime::wire(cmdLoad[0], &QPushButton::clicked, this, [this] { cmdLoad_Click(0); });
    runtime::wire(imgShow, &PictureBox::doubleClicked, this, [this] { imgShow_DblClick(); });
}

// The picture takes no focus and is no tab stop, so a keyboard reaches its
// click and double-click through keys of the whole window instead, which no
// control uses. They deliver the gestures as the mouse does, to the same
// handlers, and like the mouse they do nothing while a modal box is up.
void Form1::createPictureKeys()
{
    const QKeySequence zoom(Qt::Key_F6);
    const QKeySequence results(Qt::SHIFT | Qt::Key_F6);
    // Shortcuts of the window the picture is in, as a new shortcut is.
    auto *zoomKey = new QShortcut(zoom, imgShow);
    auto *resultsKey = new QShortcut(results, imgShow);
    connect(zoomKey, &QShortcut::activated, imgShow, &PictureBox::performClick);
    connect(resultsKey, &QShortcut::activated, imgShow, &PictureBox::performDoubleClick);
    imgShow->setGestureKeys(zoom, results);
}

void Form1::setTabOrder()
{
    layout::chainTabOrder({Text1[0], Text1[2], Text1[3], Text1[4], Text1[5], Text1[6], Command1[0], cmdLoad[0], Stats,
                           Command2, Command3});
    Text1[0]->setFocus();
}

// What a screen reader says of each control. Left to themselves, the legend's
// text boxes would be named after the frame that holds them, and the swatches
// would say nothing at all.
void Form1::describeControls()
{
    frmCtrlPannel->setAccessibleName(QStringLiteral("Control Pannel"));
    Frame1->setAccessibleName(QStringLiteral("Action"));
    Frame2->setAccessibleName(QStringLiteral("Stats"));
    lblLegend->setAccessibleName(QStringLiteral("Legend"));
    for (GraphicalButton *button : {cmdLoad[0], Command1[0], Command2, Command3})
        button->setAccessibleName(button->text());

    for (std::size_t i = 0; i < Legend.size(); ++i) {
        const LegendRow &row = Legend[i];
        const QString meaning = QLatin1String(row.text);
        const QString place = QStringLiteral("Legend row %1").arg(i + 1);
        // Both controls are looked up through the same row, so the text and the colour spoken for
        // a line belong together, as in "Level 3 Container colour: cyan".
        Text1[row.textBox]->setAccessibleName(QStringLiteral("Legend text: %1").arg(meaning));
        Text1[row.textBox]->setAccessibleDescription(place);
        Label1[row.swatch]->setAccessibleName(
            QStringLiteral("%1 colour: %2").arg(meaning, QLatin1String(row.colourName)));
        Label1[row.swatch]->setAccessibleDescription(place);
    }

    Stats->setAccessibleName(QStringLiteral("Statistics"));
    Stats->setAccessibleDescription(QStringLiteral("The statistics report, one line per item"));
    imgShow->setAccessibleName(QStringLiteral("Test suite view picture"));
    imgShow->setAccessibleDescription(QStringLiteral("No view shown yet"));
    imgShow->setGestureNames(QStringLiteral("Zoom into the level 3 box"), QStringLiteral("Open the test case results"));
}

void Form1::Command1_Click(int /*index*/)
{
    runtime::endApplication();
}

void Form1::Command2_Click()
{
    showReport(*Stats, rptSuiteNotRun);
}

void Form1::Command3_Click()
{
    runtime::message(QStringLiteral("Loading, Please Wait!"));
    showView(*imgShow, ViewPicture::RanCases);
    showReport(*Stats, rptSuiteRun);
}

void Form1::imgShow_Click()
{
    // Neither the position of the click nor the picture now shown is looked at, so the outcome is
    // the same wherever the user clicks.
    showView(*imgShow, ViewPicture::ZoomInBox);
    showReport(*Stats, rptLevel3Box);
}

void Form1::cmdLoad_Click(int /*index*/)
{
    m_openings.showSelection();
}

void Form1::imgShow_DblClick()
{
    showView(m_openings.showResults(), ViewPicture::DynaTable);
}
