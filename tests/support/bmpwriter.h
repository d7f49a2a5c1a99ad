// SPDX-FileCopyrightText: 2026 The Quillmark developers
// SPDX-License-Identifier: MIT

#pragma once

// Writes small BMP files for tests, field by field, so that a test can set any
// field to a value no ordinary writer would produce.

#include <QByteArray>
#include <QList>
#include <QRgb>
#include <QtEndian>

#include <optional>

struct BmpFile
{
    qint32 width = 4;
    qint32 height = 4; // negative: rows stored top first
    quint16 planes = 1;
    quint16 bitCount = 24;
    quint32 compression = 0;
    quint32 infoBytes = 40;
    QList<QRgb> palette;
    std::optional<quint32> coloursUsed; // default: the palette's size
    QList<quint32> masks;               // red, green, blue and alpha
    std::optional<quint32> pixelOffset; // default: right after the palette
    QByteArray pixels;                  // the pixel data as stored

    [[nodiscard]] QByteArray bytes() const
    {
        QByteArray info(static_cast<qsizetype>(infoBytes), '\0');
        const auto put32 = [](QByteArray &to, qsizetype at, quint32 value) {
            if (at + 4 <= to.size())
                qToLittleEndian(value, to.data() + at);
        };
        const auto put16 = [](QByteArray &to, qsizetype at, quint16 value) {
            if (at + 2 <= to.size())
                qToLittleEndian(value, to.data() + at);
        };
        put32(info, 0, infoBytes);
        if (infoBytes == 12) {
            put16(info, 4, static_cast<quint16>(width));
            put16(info, 6, static_cast<quint16>(height));
            put16(info, 8, planes);
            put16(info, 10, bitCount);
        } else {
            put32(info, 4, static_cast<quint32>(width));
            put32(info, 8, static_cast<quint32>(height));
            put16(info, 12, planes);
            put16(info, 14, bitCount);
            put32(info, 16, compression);
            put32(info, 20, static_cast<quint32>(pixels.size()));
            put32(info, 24, 2835);
            put32(info, 28, 2835);
            put32(info, 32, coloursUsed.value_or(static_cast<quint32>(palette.size())));
        }
        // Windows 4 and 5 headers hold the masks, the 52- and 56-byte forms
        // of the Windows 3 header three and four of them; the rest follow.
        QByteArray extra;
        const qsizetype inside = infoBytes >= 56 ? 4 : infoBytes >= 52 ? 3 : 0;
        for (qsizetype i = 0; i < masks.size(); ++i) {
            if (i < inside && infoBytes != 64) {
                put32(info, 40 + 4 * i, masks[i]);
            } else {
                QByteArray word(4, '\0');
                put32(word, 0, masks[i]);
                extra += word;
            }
        }
        for (const QRgb colour : palette) {
            extra += static_cast<char>(qBlue(colour));
            extra += static_cast<char>(qGreen(colour));
            extra += static_cast<char>(qRed(colour));
            if (infoBytes != 12)
                extra += '\0';
        }
        const auto offset = static_cast<quint32>(14 + info.size() + extra.size());
        QByteArray file("BM");
        file += QByteArray(12, '\0');
        put32(file, 2, static_cast<quint32>(offset + static_cast<quint32>(pixels.size())));
        put32(file, 10, pixelOffset.value_or(offset));
        return file + info + extra + pixels;
    }
};

// An RLE bitmap of width x height pixels whose palette is red, green, blue
// and yellow: RLE8 (compression 1) at 8 bits a pixel, RLE4 (compression 2) at
// 4; stream is its pixel data.
inline QByteArray rleBitmap(quint16 bitCount, const QByteArray &stream, int width, int height)
{
    BmpFile file;
    file.width = width;
    file.height = height;
    file.bitCount = bitCount;
    file.compression = bitCount == 8 ? 1 : 2;
    file.palette = {0xffff0000, 0xff00ff00, 0xff0000ff, 0xffffff00};
    file.pixels = stream;
    return file.bytes();
}

inline QByteArray rle8(const QByteArray &stream, int width = 4, int height = 4)
{
    return rleBitmap(8, stream, width, height);
}

inline QByteArray rle4(const QByteArray &stream, int width = 4, int height = 4)
{
    return rleBitmap(4, stream, width, height);
}

// One row of palette indices or colours as stored, padded to four bytes.
inline QByteArray packRow(const QList<quint32> &row, int bitCount)
{
    QByteArray line;
    if (bitCount < 8) {
        const int perByte = 8 / bitCount;
        for (qsizetype x = 0; x < row.size(); x += perByte) {
            uint byte = 0;
            for (int i = 0; i < perByte; ++i) {
                const quint32 value = x + i < row.size() ? row[x + i] : 0;
                byte |= value << (8 - bitCount * (i + 1));
            }
            line += static_cast<char>(byte);
        }
    } else {
        for (const quint32 value : row)
            for (int i = 0; i < bitCount / 8; ++i)
                line += static_cast<char>((value >> (8 * i)) & 0xff);
    }
    while (line.size() % 4)
        line += '\0';
    return line;
}

// Packs rows given top row first into BMP pixel data, bottom row first
// unless topDown.
inline QByteArray packRows(const QList<QList<quint32>> &rows, int bitCount, bool topDown = false)
{
    QByteArray data;
    for (qsizetype r = 0; r < rows.size(); ++r)
        data += packRow(rows[topDown ? r : rows.size() - 1 - r], bitCount);
    return data;
}
