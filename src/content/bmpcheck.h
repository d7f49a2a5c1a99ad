#pragma once

#include <QString>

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
};

// Reads the headers (and an RLE stream in full) from the start of device, a
// seekable device holding a file that begins with "BM". maxDecodedBytes caps
// the decoded picture, counted at four bytes per pixel. The device's position
// is left anywhere.
[[nodiscard]] Verdict check(QIODevice &device, qint64 maxDecodedBytes);

} // namespace bmpcheck
