/*
 * Works out the size a stored picture is decoded at and the memory this takes, makes the zeroed
 * picture, and records how a decoding ends. Boxes apply to the picture as shown, so sizes are
 * turned, fitted and turned back; stored and orientation must therefore be set before target(),
 * judged() or pictureMemory() is called. An ending sets the engine's own flag, and the reason or
 * the success goes to the shared state, where PictureDecoder looks after each run.
 */
#include "PictureEngine.h"

#include "ExifOrientation.h"
#include "RowScaler.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace {

// The size fitted in the box, keeping its shape, never enlarged and within the decoded pixels' bound.
QSize fitted(const QSize& size, const QSize& box)
{
    double ratio = 1;
    if (box.width() > 0)
        ratio = std::min(ratio, double(box.width()) / size.width());
    if (box.height() > 0)
        ratio = std::min(ratio, double(box.height()) / size.height());
    // The ratio counts twice because it shrinks both sides, hence the square root below: 12,000 x
    // 8,000 without a box is 96,000,000 pixels against 50,331,648, a ratio of about 0.724.
    const double pixels = double(size.width()) * size.height() * ratio * ratio;
    if (pixels > double(PictureDecoding::kMaxDecodedPixels))
        ratio *= std::sqrt(double(PictureDecoding::kMaxDecodedPixels) / pixels);
    if (ratio >= 1)
        return size;
    // A thin picture keeps at least one pixel a side: 20,000 x 2 in a box of 200 gives 0.02 rows,
    // which would round to none.
    return QSize(std::max(1, qRound(size.width() * ratio)), std::max(1, qRound(size.height() * ratio)));
}

qint64 bytesPerLine(int width, QImage::Format format)
{
    const int depth = format == QImage::Format_Grayscale8 ? 8 : 32;
    // Rows are padded to whole 32-bit words: 5 grey pixels are 40 bits, so two words, 8 bytes.
    return (qint64(width) * depth + 31) / 32 * 4;
}

// The size of the stored picture fitted in a box of the picture as shown, in the picture as stored.
QSize fittedAsShown(const QSize& stored, int orientation, const QSize& box)
{
    const bool quarter = turnsAQuarter(orientation);
    // With a quarter turn, 4000 x 3000 in a box of 300 x 300 is fitted as 3000 x 4000, giving 225
    // x 300, and returned as 300 x 225.
    const QSize shown = fitted(quarter ? stored.transposed() : stored, box);
    return quarter ? shown.transposed() : shown;
}

} // namespace

QSize PictureState::target() const
{
    return fittedAsShown(stored, orientation, box);
}

QSize PictureState::judged() const
{
    const QSize decoded = target();
    const int side = PictureDecoding::kMaxShownSide;
    const QSize largest = fittedAsShown(stored, orientation, QSize(side, side));
    return qint64(decoded.width()) * decoded.height() > qint64(largest.width()) * largest.height() ? decoded
                                                                                                   : largest;
}

QSize PictureState::shown(const QSize& size) const
{
    return turnsAQuarter(orientation) ? size.transposed() : size;
}

bool PictureState::tooLarge(qint64 width, qint64 height)
{
    if (PictureDecoding::isCameraSized(width, height))
        return false;
    fail(QString("the picture is larger than a camera makes: %1 x %2 pixels").arg(width).arg(height));
    return true;
}

qint64 PictureEngine::pictureBytes(const QSize& size, QImage::Format format)
{
    return bytesPerLine(size.width(), format) * size.height();
}

qint64 PictureEngine::pictureMemory(QImage::Format format, const QSize& rowSize) const
{
    const int bytesPerPixel = format == QImage::Format_Grayscale8 ? 1 : 4;
    qint64 most = 0;
    for (const QSize& size : {shared.target(), shared.judged()}) {
        const bool scaled = !rowSize.isValid() || size != rowSize;
        // The totals are compared, not the sizes, since a size equal to rowSize is counted without
        // sums.
        most = std::max(most, pictureBytes(size, format) + RowScaler::bytesFor(size.width(), bytesPerPixel,
                                                                               scaled, shared.orientation));
    }
    return most;
}

QImage PictureEngine::clearedPicture(const QSize& size, QImage::Format format)
{
    // calloc: a large picture is made of pages the system hands out zeroed, which costs no pass over it.
    void* data = std::calloc(size_t(pictureBytes(size, format)), 1);
    if (!data)
        return QImage();
    // The QImage takes over the block and frees it through std::free; its line length must be the
    // one the block was sized with.
    return QImage(static_cast<uchar*>(data), size.width(), size.height(),
                  qsizetype(bytesPerLine(size.width(), format)), format, std::free, data);
}

void PictureEngine::completed()
{
    over = true;
    shared.done = true;
}

bool PictureEngine::stopped()
{
    over = true;
    return false;
}

void PictureEngine::fail(const QString& why)
{
    // The first reason given is kept, so a later failure does not replace it.
    shared.fail(why);
    over = true;
}

void PictureEngine::failed(const QString& message)
{
    fail(QString("the %1 picture cannot be decoded: %2").arg(QLatin1String(format), message));
}

void PictureEngine::tooMuchMemory(const QString& what, qint64 bytes)
{
    // The megabytes are rounded down, so a picture just over the bound is reported as 256 MB.
    fail(QString("the picture takes too much memory to decode whole: %1, %2 x %3 pixels, %4 MB")
             .arg(what)
             .arg(shared.stored.width())
             .arg(shared.stored.height())
             .arg(bytes / (1024 * 1024)));
}
