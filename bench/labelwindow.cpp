// SPDX-FileCopyrightText: 2026 The Quillmark developers
// SPDX-License-Identifier: MIT

// The second start-up baseline: a maximized window that shows one label in
// Arial, 12 points, bold. Every Qt program that draws text pays for the font
// database at its first text, so this is the least a window with the viewer's
// first text can cost.

#include <QApplication>
#include <QLabel>
#include <QWidget>

int main(int argc, char *argv[])
{
    QApplication application(argc, argv);
    QWidget window;
    QLabel label(QStringLiteral("Control Pannel:"), &window);
    QFont font(QStringLiteral("Arial"), 12);
    font.setBold(true);
    label.setFont(font);
    label.move(16, 16);
    window.showMaximized();
    return QApplication::exec();
}
