// SPDX-FileCopyrightText: 2026 The Quillmark developers
// SPDX-License-Identifier: MIT

#pragma once

// The face a widget's text is drawn in, which is what a user reads: a font
// asked for by name is drawn in whatever face the system matches it with, so
// a test that only reads back the name asked for passes with any face.

#include <QFontDatabase>
#include <QFontInfo>
#include <QStringList>
#include <QWidget>

#include <algorithm>

namespace quillmark::test {

// Arial itself, or a face made to its metrics (fonts-liberation's Liberation
// Sans, or Arimo), for which the layout is made.
inline const QStringList &arialsMetrics()
{
    static const QStringList faces{QStringLiteral("Arial"), QStringLiteral("Liberation Sans"), QStringLiteral("Arimo")};
    return faces;
}

[[nodiscard]] inline bool arialsMetricsInstalled()
{
    const QStringList families = QFontDatabase::families();
    return std::ranges::any_of(arialsMetrics(), [&families](const QString &face) { return families.contains(face); });
}

} // namespace quillmark::test

// That widget's text is drawn at points, bold or not, and, when family is
// Arial, in a face of Arial's metrics. Where none is installed the test is
// skipped for want of it (failed on CI), so this is a test's last check.
#define QUILLMARK_VERIFY_DRAWN_FACE(widget_, family_, points_, bold_) \
    do { \
        const QFontInfo drawn_ = (widget_)->fontInfo(); \
        QCOMPARE(drawn_.pointSizeF(), double(points_)); \
        QCOMPARE(drawn_.bold(), bool(bold_)); \
        if ((family_) == QLatin1String("Arial") && !quillmark::test::arialsMetrics().contains(drawn_.family())) { \
            const QByteArray drawnIn_ = \
                QStringLiteral("Arial is drawn in %1, not in its metrics").arg(drawn_.family()).toLocal8Bit(); \
            if (quillmark::test::arialsMetricsInstalled()) \
                QFAIL(drawnIn_.constData()); \
            if (qEnvironmentVariable("CI") == QLatin1String("true")) \
                QFAIL((drawnIn_ + "; CI needs a face in them (fonts-liberation)").constData()); \
            QSKIP((drawnIn_ + ": missing: fonts-liberation").constData()); \
        } \
    } while (false)
