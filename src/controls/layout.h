// SPDX-FileCopyrightText: 2026 The Quillmark developers
// SPDX-License-Identifier: MIT

#pragma once

#include "controls/twips.h"

#include <QColor>
#include <QFont>
#include <QPalette>
#include <QWidget>

#include <initializer_list>
#include <optional>

// A font as a window's layout gives it: face, size in points, weight.
struct FontSpec
{
    const char *face;
    double points;
    bool bold;

    [[nodiscard]] QFont toFont() const;
};

// Settings that the layout tables of several windows share.
inline constexpr FontSpec Arial12Bold{"Arial", 12, true};
inline constexpr QRgb White = 0xFFFFFF;

// One row of a layout table: a control's name, place and size inside its
// container, and the settings that differ from the toolkit's defaults.
struct ControlSpec
{
    QString name;
    TwipsRect rect;
    std::optional<FontSpec> font = {};
    QString caption = {};
    std::optional<QRgb> background = {};
};

namespace layout {

// A ground that a control draws and the text it draws on it, as roles of its
// palette.
struct TextOnGround
{
    QPalette::ColorRole ground;
    QPalette::ColorRole text;
};

// Keeps a control's text legible on its grounds: now and whenever its palette
// changes (a style sheet sets every control's text colour, whatever its
// ground; the application's palette changes), each text colour that would
// stand at less than 4.5:1 on its ground becomes black or white, whichever
// stands out more. A colour that reads is left as it is. Under a style sheet
// the correction goes into a sheet of the control's own, a moment after the
// application's sheet has set the colour.
void keepLegible(QWidget *control, std::initializer_list<TextOnGround> texts);

// Names, places and dresses a control per its row and puts it below its
// siblings created before it, so that a table written topmost first gives the
// stacking order it lists. A control given a ground of its own keeps the
// palette's or the style sheet's text colour only where it reads on that
// ground.
void apply(QWidget *control, const ControlSpec &row);

// Sets the order in which Tab moves the focus through the controls, first to
// last; from the last it goes back to the first.
void chainTabOrder(std::initializer_list<QWidget *> order);

template <class Control>
Control *place(QWidget *container, const ControlSpec &row)
{
    auto *control = new Control(container);
    // The font comes before the caption, so that the caption is measured and
    // laid out once, in its own font.
    apply(control, row);
    if constexpr (requires { control->setTitle(row.caption); })
        control->setTitle(row.caption);
    else if constexpr (requires { control->setText(row.caption); })
        control->setText(row.caption);
    // A control added to a container that is already on screen shows at once,
    // as it would have shown with its container.
    if (container->isVisible())
        control->show();
    return control;
}

} // namespace layout
