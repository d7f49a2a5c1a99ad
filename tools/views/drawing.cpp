// SPDX-FileCopyrightText: 2026 The Quillmark developers
// SPDX-License-Identifier: MIT

#include "drawing.h"

#include "suite.h"

#include "content/legend.h"

#include <QFont>
#include <QFontDatabase>
#include <QFontInfo>
#include <QPainter>

#include <array>
#include <vector>

namespace drawing {

namespace {

// The legend's colours.
constexpr QRgb Level1 = legend::Level1Container;
constexpr QRgb Level2 = legend::Level2Container;
constexpr QRgb Level3 = legend::Level3Container;
constexpr QRgb Failed = legend::FailedTestCase;
constexpr QRgb Inconclusive = legend::InconclusiveTestCase;
constexpr QRgb Passed = legend::PassedTestCase;
// A mark without a verdict.
constexpr QRgb NoVerdict = 0xFFFFFF;

// The ground of the views: light, but not the white of a mark, so a mark never
// merges with it.
constexpr QRgb Paper = 0xF0F0F0;
constexpr QRgb Ink = 0x000000;
constexpr QRgb Rule = 0x808080;
constexpr QRgb HeaderGround = 0xD4D0C8;
constexpr QRgb TableGround = 0xFFFFFF;

// Where the build found the fonts, or else where Debian installs them.
#ifdef QUILLMARK_DEMO_FONTS
constexpr char FontDir[] = QUILLMARK_DEMO_FONTS;
#else
// The file name is appended directly, so the path must end in a slash; the same goes for a path
// set by the build.
constexpr char FontDir[] = "/usr/share/fonts/truetype/liberation/";
#endif
// Set by loadFont() and read by font() on each call. loadFont() must therefore have succeeded
// before structure(), zoom() or table() is called, or the text would be drawn in whatever face Qt
// falls back to.
QString family;

QFont font(int pixels, bool bold)
{
    // The size is set in pixels and not in points, so it does not vary with the screen's
    // resolution. Antialiasing without subpixels keeps coloured fringes off the letters.
    QFont face(family);
    face.setPixelSize(pixels);
    face.setBold(bold);
    // Hinting depends on the machine's font settings; outlines as drawn do not.
    face.setHintingPreference(QFont::PreferNoHinting);
    face.setStyleStrategy(QFont::NoSubpixelAntialias);
    return face;
}

QRgb colourOf(Verdict verdict)
{
    // There is no default label, so a compiler can warn when a new verdict is not handled here.
    // None leaves the switch and gets the white of an unmarked case.
    switch (verdict) {
    case Verdict::Failed:
        return Failed;
    case Verdict::Inconclusive:
        return Inconclusive;
    case Verdict::Passed:
        return Passed;
    case Verdict::None:
        break;
    }
    return NoVerdict;
}

QString wordOf(Verdict verdict)
{
    switch (verdict) {
    case Verdict::Failed:
        return QStringLiteral("Failed");
    case Verdict::Inconclusive:
        return QStringLiteral("Inconclusive");
    case Verdict::Passed:
        return QStringLiteral("Passed");
    case Verdict::None:
        break;
    }
    return QStringLiteral("Not run");
}

QImage canvas(QSize size, QRgb ground)
{
    // QColor(QRgb) ignores the alpha bits and makes the colour opaque, which is why the constants
    // above can be written without them.
    QImage image(size, QImage::Format_RGB32);
    image.fill(QColor(ground));
    return image;
}

// Splits an area into `count` equal parts side by side (or stacked), `gap`
// pixels apart; the last part takes what integer division leaves.
std::vector<QRect> split(const QRect &area, int count, int gap, Qt::Orientation orientation)
{
    // For example, a length of 100 in 3 parts with gaps of 10 gives (100 - 20) / 3 = 26. The parts
    // start at 0, 36 and 72, and the last is 28 long, so the area is filled to its end. The count
    // is a divisor and must be at least 1.
    const bool across = orientation == Qt::Horizontal;
    const int length = across ? area.width() : area.height();
    const int part = (length - gap * (count - 1)) / count;
    std::vector<QRect> parts;
    for (int i = 0; i < count; ++i) {
        const int start = i * (part + gap);
        const int size = i == count - 1 ? length - start : part;
        parts.push_back(across ? QRect(area.left() + start, area.top(), size, area.height())
                               : QRect(area.left(), area.top() + start, area.width(), size));
    }
    return parts;
}

// How a container is drawn: filled in its legend colour, its title in bold in
// a strip at the top, a margin around what it holds.
struct ContainerStyle
{
    // The styles below fill these fields by position, so a change of their order has to be made
    // there too.
    QRgb colour;
    QRgb titleColour;
    int titleHeight;
    int titlePixels;
    // Kept free at the left, the right and the bottom; at the top the title strip takes its place.
    int margin;
};

constexpr QRgb OnBlack = 0xFFFFFF;

// The structure view, where the containers nest three deep in a small space.
constexpr ContainerStyle Level1Style{Level1, OnBlack, 24, 14, 8};
constexpr ContainerStyle Level2Style{Level2, Ink, 21, 13, 6};
constexpr ContainerStyle Level3Style{Level3, Ink, 19, 12, 4};
// The zoom, where one container of each level fills the view.
constexpr ContainerStyle ZoomLevel1Style{Level1, OnBlack, 26, 15, 10};
constexpr ContainerStyle ZoomLevel2Style{Level2, Ink, 26, 15, 10};
constexpr ContainerStyle ZoomLevel3Style{Level3, Ink, 26, 15, 10};

// Draws a container and returns the area left inside it for what it holds.
QRect container(QPainter &painter, const QRect &area, const ContainerStyle &style, const QString &title)
{
    painter.fillRect(area, QColor(style.colour));
    painter.setPen(QColor(style.titleColour));
    painter.setFont(font(style.titlePixels, true));
    painter.drawText(QRect(area.left() + style.margin, area.top(), area.width() - 2 * style.margin, style.titleHeight),
                     Qt::AlignLeft | Qt::AlignVCenter, title);
    // With ZoomLevel1Style, an area of 781 by 769 at (10, 40) leaves 761 by 733 at (20, 66). The
    // painter keeps the title's pen and font, so callers set their own before drawing text.
    return area.adjusted(style.margin, style.titleHeight, -style.margin, -style.margin);
}

// A mark: a square in its verdict's colour inside a black edge.
void mark(QPainter &painter, const QRect &square, Verdict verdict, int edge)
{
    // Two fills instead of a drawn outline, so the edge lies wholly within the square: a side of
    // 20 with an edge of 1 leaves a field of 18.
    painter.fillRect(square, QColor(Ink));
    painter.fillRect(square.adjusted(edge, edge, -edge, -edge), QColor(colourOf(verdict)));
}

void title(QPainter &painter, const QRect &area, const QString &text)
{
    painter.setPen(QColor(Ink));
    painter.setFont(font(14, true));
    painter.drawText(area, Qt::AlignLeft | Qt::AlignVCenter, text);
}

QString summary(const Figures &figures)
{
    // Unmarked cases are not mentioned here; structure() adds them to its heading itself.
    return QStringLiteral("%1 failed, %2 inconclusive, %3 passed")
        .arg(figures.failed)
        .arg(figures.inconclusive)
        .arg(figures.passed);
}

} // namespace

// Returns an empty string on success and otherwise a message saying what went wrong. The font
// database needs a running QGuiApplication.
QString loadFont()
{
    for (const char *file : {"LiberationSans-Regular.ttf", "LiberationSans-Bold.ttf"}) {
        const QString path = QLatin1String(FontDir) + QLatin1String(file);
        const int id = QFontDatabase::addApplicationFont(path);
        // addApplicationFont() returns -1 if the file is missing or is not a usable font.
        if (id < 0)
            return QStringLiteral("cannot load the font %1 (Debian package fonts-liberation)").arg(path);
        // value(0) yields an empty string instead of reading out of range if the file offers no
        // family. Both files write to the same variable, so they are expected to name the same
        // family.
        family = QFontDatabase::applicationFontFamilies(id).value(0);
    }
    // Qt silently substitutes another font when a family cannot be matched. QFontInfo reports the
    // face really used, so a view in the wrong font is refused here.
    if (QFontInfo(font(12, false)).family() != family)
        return QStringLiteral("the font %1 is not used for drawing").arg(family);
    return {};
}

QImage structure(const Suite &suite, bool afterRun)
{
    QImage image = canvas(ViewSize, Paper);
    QPainter painter(&image);

    // Each arg() call replaces the lowest numbered marker left. The summary contains no percent
    // sign, so the second call finds %2 as intended.
    const QString heading = afterRun
                                ? QStringLiteral("H.248 test suite after the run: %1, %2 unmarked")
                                      .arg(summary(suite.run))
                                      .arg(suite.run.unmarked())
                                : QStringLiteral("H.248 test suite: %1 test cases, not yet run").arg(suite.run.total);
    title(painter, QRect(10, 6, 781, 28), heading);

    // The sizes of the lists serve as counts for split() at all three levels, so the suite, each
    // container and each group must hold at least one item.
    const std::vector<QRect> bands =
        split(QRect(10, 40, 781, 769), static_cast<int>(suite.containers.size()), 9, Qt::Vertical);
    for (std::size_t l1 = 0; l1 < suite.containers.size(); ++l1) {
        const Level1Container &level1 = suite.containers[l1];
        // container() paints the box and returns the space inside it, which is split for the next
        // level. Outer boxes are thus painted before what lies on top of them.
        const QRect inside1 = container(painter, bands[l1], Level1Style, QStringLiteral("Level 1: ") + level1.title);
        const std::vector<QRect> columns = split(inside1, static_cast<int>(level1.groups.size()), 9, Qt::Horizontal);
        for (std::size_t l2 = 0; l2 < level1.groups.size(); ++l2) {
            const Level2Container &level2 = level1.groups[l2];
            const QRect inside2 = container(painter, columns[l2], Level2Style, level2.title);
            const std::vector<QRect> boxes = split(inside2, static_cast<int>(level2.boxes.size()), 6, Qt::Horizontal);
            for (std::size_t l3 = 0; l3 < level2.boxes.size(); ++l3) {
                const Level3Box &box = level2.boxes[l3];
                const QRect inside3 = container(painter, boxes[l3], Level3Style, QStringLiteral("Box ") + box.id);
                // Six marks to a row, at most five rows, each mark centred in its cell.
                constexpr int Columns = 6;
                // Fixes the height of a cell at a fifth of the box, however few cases there are.
                // The grid holds 6 * 5 = 30 marks; a further one would land below it, as the row
                // is not checked.
                constexpr int Rows = 5;
                constexpr int Side = 20;
                const int cellWidth = inside3.width() / Columns;
                const int cellHeight = inside3.height() / Rows;
                for (std::size_t c = 0; c < box.cases.size(); ++c) {
                    // Cases run from left to right and then down: the case with index 8 goes to
                    // column 2 of row 1.
                    const int column = static_cast<int>(c) % Columns;
                    const int row = static_cast<int>(c) / Columns;
                    // Half of the spare room goes before the mark: in a cell 30 wide it starts (30
                    // - 20) / 2 = 5 pixels in.
                    const QRect square(inside3.left() + column * cellWidth + (cellWidth - Side) / 2,
                                       inside3.top() + row * cellHeight + (cellHeight - Side) / 2, Side, Side);
                    mark(painter, square, box.cases[c].verdict, 1);
                }
            }
        }
    }
    return image;
}

QImage zoom(const Suite &suite)
{
    QImage image = canvas(ViewSize, Paper);
    QPainter painter(&image);
    const Level3Box &box = suite.zoomedBox();

    title(painter, QRect(10, 6, 781, 28),
          QStringLiteral("Level 3 box %1: %2 test cases, %3")
              .arg(box.id)
              .arg(box.cases.size())
              .arg(summary(suite.zoomed)));

    // The box inside the containers that hold it, as in the structure view.
    QString level1Title;
    // The box does not know its containers, so they are found by its id. The loops run on after a
    // match, so with a repeated id the last one would give the titles; ids have to be unique in
    // the suite.
    QString level2Title;
    for (const Level1Container &level1 : suite.containers) {
        for (const Level2Container &level2 : level1.groups) {
            for (const Level3Box &candidate : level2.boxes) {
                if (candidate.id == box.id) {
                    level1Title = level1.title;
                    level2Title = level2.title;
                }
            }
        }
    }
    const QRect inside1 =
        container(painter, QRect(10, 40, 781, 769), ZoomLevel1Style, QStringLiteral("Level 1: ") + level1Title);
    // Each container fills the space left by the one before. Starting from 781 by 769, the three
    // leave 761 by 733, 741 by 697 and finally 721 by 661 for the marks.
    const QRect inside2 = container(painter, inside1, ZoomLevel2Style, QStringLiteral("Level 2: ") + level2Title);
    const QRect inside3 = container(painter, inside2, ZoomLevel3Style, QStringLiteral("Level 3: box ") + box.id);

    constexpr int Columns = 5;
    // Rounds up, so that a last, partly filled row counts: 12 cases give (12 + 4) / 5 = 3 rows.
    // The zoomed box needs at least one case, because split() cannot divide by zero rows.
    const int rows = (static_cast<int>(box.cases.size()) + Columns - 1) / Columns;
    const std::vector<QRect> lines = split(inside3, rows, 10, Qt::Vertical);
    for (std::size_t c = 0; c < box.cases.size(); ++c) {
        const std::vector<QRect> cells = split(lines[c / Columns], Columns, 10, Qt::Horizontal);
        const QRect square = cells[c % Columns];
        const TestCase &testCase = box.cases[c];
        mark(painter, square, testCase.verdict, 2);
        painter.setPen(QColor(Ink));
        // The id goes into the upper half and the verdict into the lower. In a square 213 high,
        // upper covers the offsets 12 to 105 and lower 108 to 199, so the texts cannot overlap and
        // stay clear of the edge.
        const QRect upper(square.left(), square.top() + 12, square.width(), square.height() / 2 - 12);
        const QRect lower(square.left(), square.center().y() + 2, square.width(), square.height() / 2 - 14);
        painter.setFont(font(16, true));
        painter.drawText(upper, Qt::AlignCenter, testCase.id);
        painter.setFont(font(14, false));
        painter.drawText(lower, Qt::AlignCenter, wordOf(testCase.verdict));
    }
    return image;
}

QImage table(const Suite &suite)
{
    QImage image = canvas(TableSize, TableGround);
    QPainter painter(&image);
    const Level3Box &box = suite.zoomedBox();

    title(painter, QRect(6, 2, 485, 22), QStringLiteral("Test case results, level 3 box %1").arg(box.id));

    // Identifier, short name and verdict columns.
    const std::array<QRect, 3> columns{QRect(4, 0, 90, 0), QRect(94, 0, 250, 0), QRect(344, 0, 149, 0)};
    // The column rectangles carry only a left edge and a width; their top and height of 0 are
    // placeholders that the row supplies here. The columns adjoin: 4 + 90 = 94, 94 + 250 = 344,
    // and 344 + 149 = 493, one past the last rule at 492.
    const auto cell = [&](int column, int top, int height) {
        const QRect &c = columns[static_cast<std::size_t>(column)];
        return QRect(c.left(), top, c.width(), height);
    };

    constexpr int HeaderTop = 26;
    constexpr int HeaderHeight = 18;
    constexpr int RowHeight = 16;
    painter.fillRect(QRect(4, HeaderTop, 489, HeaderHeight), QColor(HeaderGround));
    painter.setPen(QColor(Ink));
    painter.setFont(font(12, true));
    const std::array<QString, 3> headers{QStringLiteral("Identifier"), QStringLiteral("Test case"),
                                         QStringLiteral("Verdict")};
    for (int column = 0; column < 3; ++column)
        painter.drawText(cell(column, HeaderTop, HeaderHeight).adjusted(4, 0, -4, 0), Qt::AlignLeft | Qt::AlignVCenter,
                         headers[static_cast<std::size_t>(column)]);

    // The first row starts at 26 + 18 = 44. From here on top is the upper edge of the next row,
    // and after the loop it is the lower end of the table.
    int top = HeaderTop + HeaderHeight;
    painter.setFont(font(12, false));
    for (const TestCase &testCase : box.cases) {
        // One pixel is left free at the left and the top, so the fill does not cover the rule
        // already drawn under the row above.
        painter.fillRect(cell(2, top, RowHeight).adjusted(1, 1, 0, 0), QColor(colourOf(testCase.verdict)));
        // Needed in each round, because the previous one left the pen in the colour of the rules.
        painter.setPen(QColor(Ink));
        painter.drawText(cell(0, top, RowHeight).adjusted(4, 0, -4, 0), Qt::AlignLeft | Qt::AlignVCenter, testCase.id);
        painter.drawText(cell(1, top, RowHeight).adjusted(4, 0, -4, 0), Qt::AlignLeft | Qt::AlignVCenter,
                         testCase.name);
        painter.drawText(cell(2, top, RowHeight).adjusted(5, 0, -4, 0), Qt::AlignLeft | Qt::AlignVCenter,
                         wordOf(testCase.verdict));
        // Moved on before the line is drawn, so the rule lies on the first pixel line of the next
        // row.
        top += RowHeight;
        painter.setPen(QColor(Rule));
        painter.drawLine(4, top, 492, top);
    }
    // The column rules, from the header down.
    painter.setPen(QColor(Rule));
    // Drawn after the rows, so the verdict fills cannot hide the rule at the right edge; top now
    // says how far down the rules must reach.
    for (const int x : {4, 94, 344, 492})
        painter.drawLine(x, HeaderTop, x, top);
    painter.drawLine(4, HeaderTop, 492, HeaderTop);

    painter.setPen(QColor(Ink));
    painter.setFont(font(12, true));
    // The closing line gets whatever height the rows have left, so more cases leave less room for
    // it.
    painter.drawText(QRect(6, top + 2, 485, TableSize.height() - top - 2), Qt::AlignLeft | Qt::AlignVCenter,
                     QStringLiteral("%1 test cases: %2").arg(box.cases.size()).arg(summary(suite.zoomed)));
    return image;
}

} // namespace drawing
