/*
 * Walks a TIFF block's first directory for its orientation entry, in the byte order the block
 * names, falling back to 1.
 */
#include "ExifOrientation.h"

#include <QtGlobal>

int exifOrientation(const unsigned char* tiff, size_t size)
{
    // Every offset is checked against the block's size.
    if (size < 8)
        return 1;
    bool big = false;
    if (tiff[0] == 'M' && tiff[1] == 'M')
        big = true;
    else if (tiff[0] != 'I' || tiff[1] != 'I')
        return 1;
    // Checks no bounds: callers first make sure that both bytes lie within size.
    const auto u16 = [&](size_t at) {
        return big ? unsigned(tiff[at]) << 8 | tiff[at + 1] : unsigned(tiff[at + 1]) << 8 | tiff[at];
    };
    const auto u32 = [&](size_t at) {
        return big ? quint32(u16(at)) << 16 | u16(at + 2) : quint32(u16(at + 2)) << 16 | u16(at);
    };
    if (u16(2) != 42)
        return 1;
    const quint32 directory = u32(4);
    // size is at least 8 here, so size - 2 cannot wrap.
    if (directory < 8 || directory > size - 2)
        return 1;
    const unsigned entries = u16(directory);
    for (unsigned i = 0; i < entries; ++i) {
        const size_t at = size_t(directory) + 2 + size_t(i) * 12;
        if (at + 12 > size)
            break;
        if (u16(at) != 0x0112)
            continue;
        // One short.
        if (u16(at + 2) != 3 || u32(at + 4) < 1)
            return 1;
        // A short sits in the field's first two bytes in either byte order; u32 would read a
        // big-endian 6 as 0x60000.
        const unsigned value = u16(at + 8);
        return value >= 1 && value <= 8 ? int(value) : 1;
    }
    return 1;
}

bool turnsAQuarter(int orientation)
{
    return orientation >= 5 && orientation <= 8;
}
