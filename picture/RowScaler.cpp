/*
 * Shrinks a picture row by row through area averaging and puts the result into a QImage with its
 * turn already applied. start() fixes the sizes and allocates the buffers, then add() takes the
 * input rows from top to bottom. A scaled row is averaged across its width first, then weighted
 * into a running sum that emitRow() rounds to bytes once an output row is covered. Scaled or not,
 * each output row passes through nextRow() and rowMade(), which share outRow and bandFirst and
 * decide where its pixels land.
 */
#include "RowScaler.h"

#include "ExifOrientation.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace {

// Whether the orientation mirrors each row, or puts the rows bottom up, without a quarter turn.
bool mirrorsRows(int orientation)
{
    return orientation == 2 || orientation == 3;
}

bool bottomUp(int orientation)
{
    return orientation == 3 || orientation == 4;
}

} // namespace

qint64 RowScaler::bytesFor(int outWidth, int bytesPerPixel, bool scaled, int orientation)
{
    // Per output column: one Span, plus one float per channel in each of the two sum buffers,
    // across and down.
    const qint64 sums =
        scaled ? qint64(outWidth) * (qint64(sizeof(Span)) + 2 * bytesPerPixel * qint64(sizeof(float))) : 0;
    const qint64 rows = turnsAQuarter(orientation) ? kBand : mirrorsRows(orientation) ? 1 : 0;
    return sums + rows * outWidth * bytesPerPixel;
}

bool RowScaler::start(int inWidth, int inHeight, int bytesPerPixel, QImage& out, int turn)
{
    iw = inWidth;
    ih = inHeight;
    channels = bytesPerPixel;
    // A value outside 1 to 8 counts as upright.
    orientation = turn >= 1 && turn <= 8 ? turn : 1;
    // Scaling works on the picture as stored, so a quarter turn swaps the shown width and height:
    // shown 30 x 40 is made as 40 columns by 30 rows.
    const QSize stored = turnsAQuarter(orientation) ? out.size().transposed() : out.size();
    ow = stored.width();
    oh = stored.height();
    inRow = 0;
    outRow = 0;
    bandFirst = 0;
    if (ow > iw || oh > ih || iw <= 0 || ih <= 0 || ow <= 0 || oh <= 0)
        return false;
    // The raw pointer is kept for the later add() calls, so the image has to outlive them and keep
    // its buffer.
    bits = out.bits();
    bytesPerLine = out.bytesPerLine();
    const qint64 turned = bytesFor(ow, channels, false, orientation);
    if (turned > 0) {
        turning.reset(new (std::nothrow) unsigned char[size_t(turned)]);
        if (!turning)
            return false;
    }
    // At equal size add() copies rows straight through, so no sums are needed.
    if (ow == iw && oh == ih)
        return true;
    const size_t sums = size_t(ow) * size_t(channels);
    spans.reset(new (std::nothrow) Span[size_t(ow)]);
    across.reset(new (std::nothrow) float[sums]);
    down.reset(new (std::nothrow) float[sums]());
    if (!spans || !across || !down)
        return false;
    // An input pixel spans ow units and an output pixel iw of them.
    for (int x = 0; x < ow; ++x) {
        // Both widths are measured on a line of iw * ow units, which keeps the edges exact
        // integers; 64 bits because the product can outgrow an int.
        const qint64 from = qint64(x) * iw;
        const qint64 to = from + iw;
        Span& span = spans[size_t(x)];
        span.first = int(from / ow);
        // The end is exclusive: without the -1, a span ending on a pixel edge would take in one
        // pixel too many, in the last column one beyond the row.
        const int last = int((to - 1) / ow);
        span.count = last - span.first + 1;
        // The weights of a span add up to 1. With iw 5 and ow 2, column 0 covers units 0 to 5:
        // pixels 0 and 1 weigh 0.4 each, pixel 2 weighs 0.2. Column 1 takes the other 0.2 of pixel
        // 2.
        span.head = float(qint64(span.first + 1) * ow - from) / float(iw);
        span.middle = float(ow) / float(iw);
        span.tail = float(to - qint64(last) * ow) / float(iw);
    }
    return true;
}

void RowScaler::add(const unsigned char* row)
{
    if (inRow >= ih)
        return;
    if (ow == iw && oh == ih) {
        std::memcpy(nextRow(), row, size_t(iw) * size_t(channels));
        rowMade();
        ++inRow;
        return;
    }
    if (channels == 1)
        sumAcross<1>(row);
    else
        sumAcross<4>(row);
    const size_t sums = size_t(ow) * size_t(channels);
    // An input row spans oh units and an output row ih of them: it ends one output row, or two.
    const qint64 from = qint64(inRow) * oh;
    const qint64 to = from + oh;
    // Taken before emitRow() moves outRow on, as the remainder below is measured from the same
    // edge.
    const qint64 boundary = qint64(outRow + 1) * ih;
    if (to <= boundary) {
        const float weight = float(oh) / float(ih);
        for (size_t i = 0; i < sums; ++i)
            down[i] += across[i] * weight;
        if (to == boundary)
            emitRow();
    } else {
        // The row straddles two output rows and is split by overlap. With ih 5 and oh 2, input row
        // 2 covers units 4 to 6 around the boundary 5, so each side gets 0.2.
        const float first = float(boundary - from) / float(ih);
        for (size_t i = 0; i < sums; ++i)
            down[i] += across[i] * first;
        emitRow();
        const float rest = float(to - boundary) / float(ih);
        // Assigned, not added: this starts the sum of the next output row.
        for (size_t i = 0; i < sums; ++i)
            down[i] = across[i] * rest;
    }
    ++inRow;
}

void RowScaler::release()
{
    // Sizes and counters stay as they are, so a scaled or turned picture needs start() again
    // before more rows.
    spans.reset();
    across.reset();
    down.reset();
    turning.reset();
}

template <int C> void RowScaler::sumAcross(const unsigned char* row)
{
    // Only the height shrinks here, so the bytes are just widened to floats.
    if (ow == iw) {
        for (size_t i = 0; i < size_t(iw) * C; ++i)
            across[i] = row[i];
        return;
    }
    for (int x = 0; x < ow; ++x) {
        const Span& span = spans[size_t(x)];
        const unsigned char* p = row + size_t(span.first) * C;
        float* out = &across[size_t(x) * C];
        if (span.count == 1) {
            for (int c = 0; c < C; ++c)
                out[c] = p[c];
            continue;
        }
        // Inner pixels share one weight, so they are summed as integers and multiplied once.
        unsigned middle[C] = {};
        for (int k = 1; k < span.count - 1; ++k) {
            for (int c = 0; c < C; ++c)
                middle[c] += p[k * C + c];
        }
        const unsigned char* last = p + size_t(span.count - 1) * C;
        for (int c = 0; c < C; ++c)
            out[c] = p[c] * span.head + float(middle[c]) * span.middle + last[c] * span.tail;
    }
}

void RowScaler::emitRow()
{
    if (outRow >= oh)
        return;
    unsigned char* out = nextRow();
    const size_t sums = size_t(ow) * size_t(channels);
    for (size_t i = 0; i < sums; ++i) {
        // Adding 0.5 rounds to nearest; the clamp catches float error at the ends of the byte
        // range.
        const int value = int(down[i] + 0.5f);
        out[i] = static_cast<unsigned char>(std::min(255, std::max(0, value)));
        // Cleared for the next output row, which adds to it when this one ended exactly on an
        // input row's edge.
        down[i] = 0;
    }
    rowMade();
}

unsigned char* RowScaler::nextRow()
{
    // A quarter turn fills the band from its start, a mirrored row goes through the one-row
    // buffer, and the rest is made directly in the picture.
    if (turnsAQuarter(orientation))
        return turning.get() + size_t(outRow - bandFirst) * size_t(ow) * size_t(channels);
    if (mirrorsRows(orientation))
        return turning.get();
    return bits + qsizetype(bottomUp(orientation) ? oh - 1 - outRow : outRow) * bytesPerLine;
}

void RowScaler::rowMade()
{
    if (mirrorsRows(orientation)) {
        unsigned char* to = bits + qsizetype(bottomUp(orientation) ? oh - 1 - outRow : outRow) * bytesPerLine;
        if (channels == 1)
            mirrorRow<1>(turning.get(), to);
        else
            mirrorRow<4>(turning.get(), to);
    }
    ++outRow;
    // The band is written when full or at the last row, so the last one may be short: 40 rows go
    // out as 16, 16 and 8.
    if (!turnsAQuarter(orientation) || (outRow - bandFirst < kBand && outRow < oh))
        return;
    if (channels == 1)
        turnBand<1>();
    else
        turnBand<4>();
    // Moved only after turnBand(), which takes the band's position and row count from it.
    bandFirst = outRow;
}

template <int C> void RowScaler::mirrorRow(const unsigned char* from, unsigned char* to) const
{
    for (int x = 0; x < ow; ++x)
        std::memcpy(to + size_t(ow - 1 - x) * C, from + size_t(x) * C, C);
}

// The band's rows, as stored, written across the picture as shown: a pixel of the band's row y and
// column x goes to the shown row x (or, turned the other way, the last but x), column y (or the last but
// y).
template <int C> void RowScaler::turnBand() const
{
    const bool rowIsX = orientation == 5 || orientation == 6;
    const bool columnIsY = orientation == 5 || orientation == 8;
    const int rows = outRow - bandFirst;
    const size_t stride = size_t(ow) * C;
    for (int x = 0; x < ow; ++x) {
        unsigned char* line = bits + qsizetype(rowIsX ? x : ow - 1 - x) * bytesPerLine;
        const unsigned char* from = turning.get() + size_t(x) * C;
        if (columnIsY) {
            unsigned char* to = line + size_t(bandFirst) * C;
            for (int k = 0; k < rows; ++k)
                std::memcpy(to + size_t(k) * C, from + size_t(k) * stride, C);
        } else {
            // Stored row y lands in column oh - 1 - y. With oh 40 and a band of rows 16 to 31, the
            // block starts at column 8 and row 16 goes to column 23.
            unsigned char* to = line + size_t(oh - rows - bandFirst) * C;
            for (int k = 0; k < rows; ++k)
                std::memcpy(to + size_t(rows - 1 - k) * C, from + size_t(k) * stride, C);
        }
    }
}
