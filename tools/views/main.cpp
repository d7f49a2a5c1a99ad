// SPDX-FileCopyrightText: 2026 The Quillmark developers
// SPDX-License-Identifier: MIT

// Draws the view bitmaps of the viewer, every one of data/views.txt, into a folder:
//     quillmark-views DIR
// The same figures as the statistics reports, and the same bytes on every run.

#include "drawing.h"
#include "suite.h"

#include "content/views.h"

#include <QDir>
#include <QGuiApplication>
#include <QImage>

#include <cstdio>
#include <exception>

namespace {

int failWith(const QString &text)
{
    std::fprintf(stderr, "quillmark-views: %s\n", qPrintable(text));
    return 1;
}

// Saved as 24-bit BMP, as the viewer's own view files are.
bool save(const QImage &image, const QDir &folder, ViewPicture view)
{
    return image.convertToFormat(QImage::Format_RGB888)
        .save(folder.filePath(QString::fromLatin1(fileName(view))), "BMP");
}

// Each view's picture; the compiler names a view that has none here (-Wswitch).
QImage draw(ViewPicture view, const Suite &notRun, const Suite &run)
{
    switch (view) {
    case ViewPicture::StructView:
        return drawing::structure(notRun, false);
    case ViewPicture::RanCases:
        return drawing::structure(run, true);
    case ViewPicture::ZoomInBox:
        return drawing::zoom(run);
    case ViewPicture::DynaTable:
        return drawing::table(run);
    }
    return {};
}

} // namespace

int main(int argc, char *argv[])
{
    // Nothing is shown: the pictures are drawn off screen whatever display there is.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication application(argc, argv);
    if (argc != 2)
        return failWith(QStringLiteral("usage: quillmark-views DIR"));

    const QDir folder(QString::fromLocal8Bit(argv[1]));
    if (!folder.mkpath(QStringLiteral(".")))
        return failWith(QStringLiteral("cannot make the folder %1").arg(folder.path()));
    if (const QString error = drawing::loadFont(); !error.isEmpty())
        return failWith(error);

    try {
        const Suite notRun = buildSuite(false);
        const Suite run = buildSuite(true);
        for (const ViewFile &view : ViewFiles) {
            if (!save(draw(view.view, notRun, run), folder, view.view))
                return failWith(QStringLiteral("cannot write the pictures into %1").arg(folder.path()));
        }
    } catch (const std::exception &error) {
        return failWith(QString::fromUtf8(error.what()));
    }
    return 0;
}
