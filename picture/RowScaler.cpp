#include "RowScaler.h"

#include <algorithm>
#include <cstring>
#include <new>

qint64 RowScaler::bytesFor(int outWidth, int bytesPerPixel)
{
    return qint64(outWidth) * (qint64(sizeof(Span)) + 2 * bytesPerPixel * qint64(sizeof(float)));
}

bool RowScaler::start(int inWidth, int inHeight, int bytesPerPixel, QImage& out)
{
    iw = inWidth;
    ih = inHeight;
    channels = bytesPerPixel;
    image = &out;
    ow = out.width();
    oh = out.height();
    inRow = 0;
    outRow = 0;
    if (ow > iw || oh > ih || iw <= 0 || ih <= 0)
        return false;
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
        const qint64 from = qint64(x) * iw;
        const qint64 to = from + iw;
        Span& span = spans[size_t(x)];
        span.first = int(from / ow);
        const int last = int((to - 1) / ow);
        span.count = last - span.first + 1;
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
        std::memcpy(image->scanLine(inRow++), row, size_t(iw) * size_t(channels));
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
    const qint64 boundary = qint64(outRow + 1) * ih;
    if (to <= boundary) {
        const float weight = float(oh) / float(ih);
        for (size_t i = 0; i < sums; ++i)
            down[i] += across[i] * weight;
        if (to == boundary)
            emitRow();
    } else {
        const float first = float(boundary - from) / float(ih);
        for (size_t i = 0; i < sums; ++i)
            down[i] += across[i] * first;
        emitRow();
        const float rest = float(to - boundary) / float(ih);
        for (size_t i = 0; i < sums; ++i)
            down[i] = across[i] * rest;
    }
    ++inRow;
}

void RowScaler::release()
{
    spans.reset();
    across.reset();
    down.reset();
}

template <int C> void RowScaler::sumAcross(const unsigned char* row)
{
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
    unsigned char* out = image->scanLine(outRow++);
    const size_t sums = size_t(ow) * size_t(channels);
    for (size_t i = 0; i < sums; ++i) {
        const int value = int(down[i] + 0.5f);
        out[i] = static_cast<unsigned char>(std::min(255, std::max(0, value)));
        down[i] = 0;
    }
}
