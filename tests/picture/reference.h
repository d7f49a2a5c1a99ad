// SPDX-FileCopyrightText: 2026 The Quillmark developers
// SPDX-License-Identifier: MIT

#pragma once

// An independent reference for the pictures the decoder makes: what each
// target pixel must be, computed straight from its definition, target pixel
// by target pixel, over the whole source picture held in memory.

#include <QImage>
#include <QSize>

#include <cmath>
#include <cstdint>
#include <vector>

namespace reference {

__extension__ using Wide = unsigned __int128;

// How much of source pixel j goes into target pixel i along one axis, out of
// total: the overlap of their spans when the axis shrinks (or keeps its size),
// the linear interpolation weight between the two nearest pixel centres when
// it grows. Exact in integers.
struct AxisWeights
{
    std::vector<std::vector<std::pair<int, std::int64_t>>> of; // per target index: (source index, weight)
    std::int64_t total = 1;
};

inline AxisWeights axisWeights(int source, int target)
{
    AxisWeights axis;
    axis.of.resize(static_cast<std::size_t>(target));
    if (target <= source) {
        // Target pixel i spans [i / target, (i + 1) / target) of the axis, and
        // source pixel j spans [j / source, (j + 1) / source): in units of
        // 1 / (source * target) both are whole numbers.
        axis.total = source;
        for (int i = 0; i < target; ++i) {
            for (int j = 0; j < source; ++j) {
                const std::int64_t low = std::max<std::int64_t>(std::int64_t{i} * source, std::int64_t{j} * target);
                const std::int64_t high =
                    std::min<std::int64_t>(std::int64_t{i + 1} * source, std::int64_t{j + 1} * target);
                if (high > low)
                    axis.of[static_cast<std::size_t>(i)].push_back({j, high - low});
            }
        }
        return axis;
    }
    // The centre of target pixel i lies at source coordinate
    // (i + 1/2) * source / target - 1/2; counted in 1 / (2 * target).
    axis.total = 2 * std::int64_t{target};
    for (int i = 0; i < target; ++i) {
        const std::int64_t centre = (2 * std::int64_t{i} + 1) * source - target;
        auto &weights = axis.of[static_cast<std::size_t>(i)];
        if (centre <= 0) {
            weights.push_back({0, axis.total});
        } else if (centre >= (std::int64_t{source} - 1) * axis.total) {
            weights.push_back({source - 1, axis.total});
        } else {
            const auto left = static_cast<int>(centre / axis.total);
            const std::int64_t right = centre - left * axis.total;
            weights.push_back({left, axis.total - right});
            if (right > 0)
                weights.push_back({left + 1, right});
        }
    }
    return axis;
}

// The source picture scaled to target, each channel rounded to the nearest.
inline QImage scaled(const QImage &source, QSize target)
{
    const QImage rgb = source.convertToFormat(QImage::Format_RGB32);
    const AxisWeights columns = axisWeights(rgb.width(), target.width());
    const AxisWeights rows = axisWeights(rgb.height(), target.height());
    const auto total = static_cast<Wide>(columns.total) * static_cast<Wide>(rows.total);
    QImage result(target, QImage::Format_RGB32);
    for (int y = 0; y < target.height(); ++y) {
        for (int x = 0; x < target.width(); ++x) {
            Wide sums[3] = {0, 0, 0};
            for (const auto &[sy, wy] : rows.of[static_cast<std::size_t>(y)]) {
                const auto *line = reinterpret_cast<const QRgb *>(rgb.constScanLine(sy));
                for (const auto &[sx, wx] : columns.of[static_cast<std::size_t>(x)]) {
                    const auto weight = static_cast<Wide>(wx) * static_cast<Wide>(wy);
                    const QRgb pixel = line[sx];
                    sums[0] += weight * static_cast<unsigned>(qRed(pixel));
                    sums[1] += weight * static_cast<unsigned>(qGreen(pixel));
                    sums[2] += weight * static_cast<unsigned>(qBlue(pixel));
                }
            }
            const auto round = [&](Wide sum) { return static_cast<int>((2 * sum + total) / (2 * total)); };
            result.setPixel(x, y, qRgb(round(sums[0]), round(sums[1]), round(sums[2])));
        }
    }
    return result;
}

// The largest difference of any channel of any pixel; -1 when the sizes differ.
inline int largestDifference(const QImage &a, const QImage &b)
{
    if (a.size() != b.size())
        return -1;
    const QImage first = a.convertToFormat(QImage::Format_RGB32);
    const QImage second = b.convertToFormat(QImage::Format_RGB32);
    int largest = 0;
    for (int y = 0; y < first.height(); ++y) {
        for (int x = 0; x < first.width(); ++x) {
            const QRgb p = first.pixel(x, y);
            const QRgb q = second.pixel(x, y);
            largest = std::max(
                {largest, std::abs(qRed(p) - qRed(q)), std::abs(qGreen(p) - qGreen(q)), std::abs(qBlue(p) - qBlue(q))});
        }
    }
    return largest;
}

} // namespace reference
