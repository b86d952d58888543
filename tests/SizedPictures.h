#pragma once
// Pictures of any declared size made without holding their pixels: a picture bomb (a few bytes that a
// reader decodes to gigabytes) costs the test nothing to make. A test that includes this links zlib.

#include "TestUtils.h"

#include <QByteArray>
#include <QPair>
#include <QVector>
#include <QtEndian>
#include <algorithm>
#include <limits>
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

// The frame and first scan of a JPEG: its size, each component's sampling factors (horizontal,
// vertical), and how it is coded.
struct JpegShape
{
    int width = 0;
    int height = 0;
    QVector<QPair<int, int>> sampling{{1, 1}};
    bool progressive = false;
    // Baseline only: one scan for each component, in place of one scan holding them all.
    bool scanPerComponent = false;
    // Progressive only: how many times its first scan is written, each a pass over the whole picture
    // for a decoder (a repeated scan is a warning to it, not an error).
    int scans = 1;
};

// A whole JPEG of that shape of a few hundred bytes, whatever its size. Each scan codes its first
// blocks as flat ones and a reader decodes the rest as flat too, so a reader that takes it really
// decodes that many pixels. A progressive one has the first scan an encoder writes: the first
// coefficient of every component.
inline QByteArray jpegOf(const JpegShape& shape)
{
    const auto segment = [](unsigned char marker, const QByteArray& body) {
        QByteArray out(4, '\0');
        out[0] = char(0xFF);
        out[1] = char(marker);
        qToBigEndian<quint16>(quint16(body.size() + 2), out.data() + 2);
        return out + body;
    };
    const int count = shape.sampling.size();
    QByteArray bytes("\xFF\xD8", 2);
    bytes += segment(0xDB, QByteArray(1, '\0') + QByteArray(64, '\1')); // a quantiser of ones
    QByteArray frame(6, '\0');
    frame[0] = 8;
    qToBigEndian<quint16>(quint16(shape.height), frame.data() + 1);
    qToBigEndian<quint16>(quint16(shape.width), frame.data() + 3);
    frame[5] = char(count);
    for (int c = 0; c < count; ++c) {
        frame += char(c + 1);
        frame += char(shape.sampling.at(c).first << 4 | shape.sampling.at(c).second);
        frame += '\0';
    }
    bytes += segment(shape.progressive ? 0xC2 : 0xC0, frame);
    // One code in each table, "0": no difference of the first coefficient, and the end of the block.
    QByteArray table(17, '\0');
    table[1] = 1;
    bytes += segment(0xC4, table + QByteArray(1, '\0') + QByteArray(1, '\x10') + table.mid(1) +
                               QByteArray(1, '\0'));
    const auto scan = [&](int first, int n) {
        QByteArray header(1, char(n));
        for (int c = first; c < first + n; ++c)
            header += QByteArray(1, char(c + 1)) + QByteArray(1, '\0');
        header += '\0';                                     // from the first coefficient
        header += char(shape.progressive ? 0 : 63);         // to the first, or the last
        header += '\0';                                     // no approximation
        return segment(0xDA, header) + QByteArray(2, '\0'); // blocks of zeros
    };
    if (shape.scanPerComponent && !shape.progressive) {
        for (int c = 0; c < count; ++c)
            bytes += scan(c, 1);
    } else {
        const QByteArray first = scan(0, count);
        for (int n = shape.progressive ? shape.scans : 1; n > 0; --n)
            bytes += first;
    }
    return bytes + QByteArray("\xFF\xD9", 2);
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
// and alpha, 6 RGBA), and whether it is interlaced (in seven passes); and how many rows its image data
// holds, counted over the passes in order (-1: all of them; fewer make a picture cut short, whose image
// data ends before its last row and is followed by its end chunk all the same).
struct PngShape
{
    int width = 0;
    int height = 0;
    int bitDepth = 8;
    int colourType = 6;
    bool interlaced = false;
    qint64 heldRows = -1;
};

// A PNG chunk of that type and data, with its length and check value.
inline QByteArray pngChunk(const char* type, const QByteArray& data)
{
    const QByteArray typed = QByteArray(type, 4) + data;
    QByteArray out(4, '\0');
    qToBigEndian<quint32>(quint32(data.size()), out.data());
    out += typed;
    QByteArray crc(4, '\0');
    qToBigEndian<quint32>(
        quint32(crc32(0, reinterpret_cast<const Bytef*>(typed.constData()), uInt(typed.size()))), crc.data());
    return out + crc;
}

// A whole PNG of that shape, every pixel zero (black, or the palette's one black entry). Its image data
// is every row of every pass it holds, each with its filter byte, so a reader really decodes that many
// pixels.
// Those bytes being all zeros, a block of 16 MB of them is deflated once and repeated: a 16-bit RGBA
// picture of 20,000 x 10,000 pixels (1.6 GB of rows) takes a fraction of a second to make and 1.5 MB.
// Text chunks (zTXt) of textBytes each, a few KB deflated, come before the image data: a reader that
// reads them inflates all of them.
inline QByteArray pngOf(const PngShape& shape, int textChunks = 0, int textBytes = 0)
{
    const auto chunk = pngChunk;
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
    qint64 rowsLeft = shape.heldRows < 0 ? std::numeric_limits<qint64>::max() : shape.heldRows;
    if (!shape.interlaced) {
        total = std::min<qint64>(shape.height, rowsLeft) * rowBytes(shape.width);
    } else {
        // Each pass: its first column and row, and its steps across and down.
        const int passes[7][4] = {{0, 0, 8, 8}, {4, 0, 8, 8}, {0, 4, 4, 8}, {2, 0, 4, 4},
                                  {0, 2, 2, 4}, {1, 0, 2, 2}, {0, 1, 1, 2}};
        for (const auto& pass : passes) {
            const qint64 columns =
                shape.width > pass[0] ? (shape.width - pass[0] + pass[2] - 1) / pass[2] : 0;
            const qint64 rows = shape.height > pass[1] ? (shape.height - pass[1] + pass[3] - 1) / pass[3] : 0;
            if (columns > 0 && rows > 0) {
                total += std::min(rows, rowsLeft) * rowBytes(columns);
                rowsLeft -= std::min(rows, rowsLeft);
            }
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
    if (textChunks > 0) {
        // A keyword, its end, the method (deflate), and the text deflated as a zlib stream.
        const QByteArray text(textBytes, 'x');
        uLongf size = compressBound(uLong(text.size()));
        QByteArray packed(int(size), Qt::Uninitialized);
        compress2(reinterpret_cast<Bytef*>(packed.data()), &size,
                  reinterpret_cast<const Bytef*>(text.constData()), uLong(text.size()), Z_BEST_COMPRESSION);
        packed.resize(int(size));
        const QByteArray zText = QByteArray("Comment\0\0", 9) + packed;
        for (int n = 0; n < textChunks; ++n)
            png += chunk("zTXt", zText);
    }
    return png + chunk("IDAT", data) + chunk("IEND", QByteArray());
}

// A whole PNG of width x height black pixels of one bit each, grey; 60,000 x 60,000 makes about 440 KB.
inline QByteArray pngOfSize(int width, int height)
{
    return pngOf({width, height, 1, 0, false});
}

// An icon file of one 256 x 256 entry that holds these PNG bytes, whatever size they are of: an icon
// reader says 256 x 256 and decodes the PNG whole.
inline QByteArray icoHolding(const QByteArray& png)
{
    QByteArray bytes(22, '\0');
    bytes[2] = 1; // an icon
    bytes[4] = 1; // of one entry: 256 x 256 (as 0, 0), 32 bits a pixel
    bytes[10] = 1;
    bytes[12] = 32;
    qToLittleEndian<quint32>(quint32(png.size()), bytes.data() + 14);
    qToLittleEndian<quint32>(22, bytes.data() + 18);
    return bytes + png;
}

// A 256 x 256 SVG picture of about size bytes: a reader must parse all of it to tell its size.
inline QByteArray svgOfSize(int size)
{
    QByteArray bytes("<?xml version=\"1.0\"?>\n<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"256\" "
                     "height=\"256\">\n");
    const QByteArray shape("<rect x=\"1\" y=\"2\" width=\"3\" height=\"4\" fill=\"#123456\"/>\n");
    bytes.reserve(size + shape.size() + 8);
    while (bytes.size() + shape.size() + 7 < size)
        bytes += shape;
    return bytes + "</svg>\n";
}

} // namespace testutils
