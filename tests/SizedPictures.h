#pragma once
// Pictures of any declared size made without holding their pixels: a picture bomb (a few bytes that a
// reader decodes to gigabytes) costs the test nothing to make. A test that includes this links zlib.

#include "TestUtils.h"

#include <QByteArray>
#include <QtEndian>
#include <algorithm>
#include <zlib.h>

namespace testutils {

// A whole JPEG whose frame header says width x height: the 137-byte picture of jpeg(), whose one scan
// codes a single grey block (a reader decodes the rest as grey too). A progressive one has the
// progressive frame marker, and its scan codes the first coefficient only, as a progressive first scan
// does.
inline QByteArray jpegOfSize(int width, int height, bool progressive = false)
{
    QByteArray bytes = jpeg(137, 's');
    const int frame = bytes.indexOf("\xFF\xC0");
    // After the marker: the length (2 bytes), the precision (1), the height (2) and the width (2).
    qToBigEndian<quint16>(quint16(height), bytes.data() + frame + 5);
    qToBigEndian<quint16>(quint16(width), bytes.data() + frame + 7);
    if (progressive) {
        bytes[frame + 1] = char(0xC2);
        // The scan header: marker, length, one component and its tables, then the first coefficient,
        // the last one, and the approximation.
        const int scan = bytes.indexOf("\xFF\xDA");
        bytes[scan + 8] = 0;
    }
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

// The header of a PNG: its size, its bits a sample, its colour type (0 grey, 2 RGB, 3 palette, 4 grey
// and alpha, 6 RGBA), and whether it is interlaced (in seven passes).
struct PngShape
{
    int width = 0;
    int height = 0;
    int bitDepth = 8;
    int colourType = 6;
    bool interlaced = false;
};

// A whole PNG of that shape, every pixel zero (black, or the palette's one black entry). Its image data
// is every row of every pass, each with its filter byte, so a reader really decodes that many pixels.
// Those bytes being all zeros, a block of 16 MB of them is deflated once and repeated: a 16-bit RGBA
// picture of 20,000 x 10,000 pixels (1.6 GB of rows) takes a fraction of a second to make and 1.5 MB.
inline QByteArray pngOf(const PngShape& shape)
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
    qToBigEndian<quint32>(quint32(shape.width), header.data());
    qToBigEndian<quint32>(quint32(shape.height), header.data() + 4);
    header[8] = char(shape.bitDepth);
    header[9] = char(shape.colourType);
    header[12] = char(shape.interlaced ? 1 : 0); // deflated, no filter, before it

    // The bytes of the rows: a filter byte and the pixels of each row of each pass.
    const int samples = shape.colourType == 2 ? 3 : shape.colourType == 4 ? 2 : shape.colourType == 6 ? 4 : 1;
    const auto rowBytes = [&](qint64 width) { return 1 + (width * shape.bitDepth * samples + 7) / 8; };
    qint64 total = 0;
    if (!shape.interlaced) {
        total = shape.height * rowBytes(shape.width);
    } else {
        // Each pass: its first column and row, and its steps across and down.
        const int passes[7][4] = {{0, 0, 8, 8}, {4, 0, 8, 8}, {0, 4, 4, 8}, {2, 0, 4, 4},
                                  {0, 2, 2, 4}, {1, 0, 2, 2}, {0, 1, 1, 2}};
        for (const auto& pass : passes) {
            const qint64 columns =
                shape.width > pass[0] ? (shape.width - pass[0] + pass[2] - 1) / pass[2] : 0;
            const qint64 rows = shape.height > pass[1] ? (shape.height - pass[1] + pass[3] - 1) / pass[3] : 0;
            if (columns > 0 && rows > 0)
                total += rows * rowBytes(columns);
        }
    }

    // Raw deflate of `size` zeros; a full flush ends the output on a byte with nothing referring back,
    // so that it can be repeated, and a finish ends the stream.
    const auto deflated = [](const QByteArray& zeros, qint64 size, bool finish) {
        z_stream z = {};
        deflateInit2(&z, Z_BEST_COMPRESSION, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY);
        z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(zeros.constData()));
        z.avail_in = uInt(size);
        QByteArray out;
        char buffer[65536];
        int result = Z_OK;
        do {
            z.next_out = reinterpret_cast<Bytef*>(buffer);
            z.avail_out = sizeof buffer;
            result = deflate(&z, finish ? Z_FINISH : Z_FULL_FLUSH);
            out.append(buffer, int(sizeof buffer - z.avail_out));
        } while (z.avail_out == 0 || (finish && result != Z_STREAM_END));
        deflateEnd(&z);
        return out;
    };
    const qint64 blockSize = std::min<qint64>(total, 16 * 1024 * 1024);
    const QByteArray zeros(int(blockSize), '\0');
    const QByteArray block = deflated(zeros, blockSize, false);
    const qint64 rest = blockSize > 0 ? total % blockSize : 0;
    const uLong blockSum =
        adler32(adler32(0, nullptr, 0), reinterpret_cast<const Bytef*>(zeros.constData()), uInt(blockSize));
    QByteArray data("\x78\xDA", 2); // deflate, 32 KB window, best compression
    uLong sum = adler32(0, nullptr, 0);
    for (qint64 n = blockSize > 0 ? total / blockSize : 0; n > 0; --n) {
        data += block;
        sum = adler32_combine(sum, blockSum, z_off_t(blockSize));
    }
    data += deflated(zeros, rest, true);
    sum = adler32_combine(
        sum, adler32(adler32(0, nullptr, 0), reinterpret_cast<const Bytef*>(zeros.constData()), uInt(rest)),
        z_off_t(rest));
    QByteArray check(4, '\0');
    qToBigEndian<quint32>(quint32(sum), check.data());
    data += check;

    QByteArray png = QByteArray("\x89PNG\r\n\x1A\n", 8) + chunk("IHDR", header);
    if (shape.colourType == 3)
        png += chunk("PLTE", QByteArray(3, '\0'));
    return png + chunk("IDAT", data) + chunk("IEND", QByteArray());
}

// A whole PNG of width x height black pixels of one bit each, grey; 60,000 x 60,000 makes about 440 KB.
inline QByteArray pngOfSize(int width, int height)
{
    return pngOf({width, height, 1, 0, false});
}

} // namespace testutils
