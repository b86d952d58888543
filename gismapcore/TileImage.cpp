/*
 * Reads a tile in two steps, first the size from the header and then the pixels. A failure of
 * either step leaves the output image null.
 */
#include "TileImage.h"

#include <QBuffer>
#include <QImageReader>

namespace kpx {

bool decodeTileImage(const QByteArray& bytes, QImage& image, QString* why)
{
    image = QImage();
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    const QSize size = reader.size();
    // An invalid size means an unknown format or a header that tells no size.
    if (!size.isValid()) {
        if (why)
            *why = QStringLiteral("not an image");
        return false;
    }
    if (size != QSize(kTileSide, kTileSide)) {
        if (why)
            *why =
                QStringLiteral("an image of %1 x %2 pixels, not a tile").arg(size.width()).arg(size.height());
        return false;
    }
    if (!reader.read(&image) || image.isNull()) {
        if (why)
            *why = QStringLiteral("not an image: %1").arg(reader.errorString());
        // Drops whatever a failed read may have left behind.
        image = QImage();
        return false;
    }
    return true;
}

} // namespace kpx
