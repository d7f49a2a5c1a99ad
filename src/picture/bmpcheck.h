#pragma once

#include <QString>

#include <array>

class QIODevice;

// Checks a BMP file's headers against the file before any decoder sees it:
// the decoder trusts the header's size, leaves pixels it never reaches
// undefined, and reports a cut file as a success.
namespace bmpcheck {

struct Verdict
{
    enum Kind {
        Fine,
        Invalid,  // a header field out of range, or the data cut short
        TooLarge, // past the size cap, or claiming far more than the file holds
    };
    Kind kind = Fine;
    QString reason;
    // For a fine file: the bits of its red, green, blue and alpha channels
    // where they are fewer than eight, else 0. The decoder shifts such a
    // channel up without filling its low bits, so that 5-bit white comes out
    // as 248; the loader widens these channels to the full range itself.
    std::array<int, 4> narrowChannelBits = {};
};

// Reads the headers (and an RLE stream in full) from the start of device, a
// seekable device holding a file that begins with "BM". maxDecodedBytes caps
// the decoded picture, counted at four bytes per pixel. The device's position
// is left anywhere.
[[nodiscard]] Verdict check(QIODevice &device, qint64 maxDecodedBytes);

} // namespace bmpcheck
