#pragma once
// Pictures of any declared size made without holding their pixels: a picture bomb (a few bytes that a
// reader decodes to gigabytes) costs the test nothing to make. A test that includes this links zlib.

#include "TestUtils.h"

#include <QByteArray>
#include <QtEndian>
#include <zlib.h>

namespace testutils {

// A whole JPEG whose frame header says width x height: the 137-byte picture of jpeg(), whose one scan
// codes a single grey block (a reader decodes the rest as grey too).
inline QByteArray jpegOfSize(int width, int height)
{
    QByteArray bytes = jpeg(137, 's');
    const int frame = bytes.indexOf("\xFF\xC0");
    // After the marker: the length (2 bytes), the precision (1), the height (2) and the width (2).
    qToBigEndian<quint16>(quint16(height), bytes.data() + frame + 5);
    qToBigEndian<quint16>(quint16(width), bytes.data() + frame + 7);
    return bytes;
}

// A JPEG with the camera's orientation tag put in front of its first segment: 6 is turned a quarter
// clockwise, 8 a quarter the other way.
inline QByteArray withOrientation(const QByteArray& jpegBytes, quint16 orientation)
{
    // "Exif", a big-endian TIFF header, one directory of one entry (tag 0x0112, a short), no next one.
    QByteArray exif("Exif\0\0MM\0\x2A\0\0\0\x08\0\x01\x01\x12\0\x03\0\0\0\x01", 24);
    exif += char(orientation >> 8);
    exif += char(orientation & 0xFF);
    exif += QByteArray(6, '\0');
    QByteArray segment("\xFF\xE1", 2);
    segment += char((exif.size() + 2) >> 8);
    segment += char((exif.size() + 2) & 0xFF);
    return jpegBytes.left(2) + segment + exif + jpegBytes.mid(2);
}

// A whole PNG of width x height black pixels of one bit each. Its image data is every row deflated, so
// a reader really decodes that many pixels; 60,000 x 60,000 makes about 440 KB.
inline QByteArray pngOfSize(int width, int height)
{
    const auto chunk = [](const char* type, const QByteArray& data) {
        const QByteArray typed = QByteArray(type, 4) + data;
        QByteArray out(4, '\0');
        qToBigEndian<quint32>(quint32(data.size()), out.data());
        out += typed;
        QByteArray crc(4, '\0');
        qToBigEndian<quint32>(
            quint32(crc32(0, reinterpret_cast<const Bytef*>(typed.constData()), uInt(typed.size()))),
            crc.data());
        return out + crc;
    };
    QByteArray header(13, '\0');
    qToBigEndian<quint32>(quint32(width), header.data());
    qToBigEndian<quint32>(quint32(height), header.data() + 4);
    header[8] = 1; // one bit, grey, deflated, no filter, not interlaced

    // Each row: its filter byte (none) and its pixels, all zero.
    const QByteArray row(1 + (width + 7) / 8, '\0');
    QByteArray data;
    z_stream z = {};
    deflateInit(&z, Z_BEST_COMPRESSION);
    char out[65536];
    for (int y = 0; y <= height; ++y) {
        const bool last = y == height;
        z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(row.constData()));
        z.avail_in = last ? 0 : uInt(row.size());
        do {
            z.next_out = reinterpret_cast<Bytef*>(out);
            z.avail_out = sizeof out;
            deflate(&z, last ? Z_FINISH : Z_NO_FLUSH);
            data.append(out, int(sizeof out - z.avail_out));
        } while (z.avail_out == 0);
    }
    deflateEnd(&z);

    return QByteArray("\x89PNG\r\n\x1A\n", 8) + chunk("IHDR", header) + chunk("IDAT", data) +
           chunk("IEND", QByteArray());
}

} // namespace testutils
