#pragma once
// Pictures as a camera's own writer makes them, of a real size: their pixels are held while they are
// made, so they stay camera-sized.

#include <QBuffer>
#include <QByteArray>
#include <QColor>
#include <QImage>
#include <QImageWriter>
#include <QPainter>
#include <QString>

namespace testutils {

// Green, with its top left quarter red, so that a turn shows where that corner went. Of a kind: "JPEG"
// (baseline, 4:2:0 as the writer samples it), "progressive JPEG" (likewise), "PNG" (8 bits a sample) or
// "16-bit PNG".
inline QByteArray cameraPhoto(int width, int height, const QString& kind)
{
    QImage image(width, height, kind == "16-bit PNG" ? QImage::Format_RGBA64 : QImage::Format_RGB32);
    image.fill(QColor(30, 160, 40));
    QPainter(&image).fillRect(0, 0, width / 2, height / 2, QColor(220, 20, 20));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    QImageWriter writer(&buffer, kind.endsWith("PNG") ? "PNG" : "JPG");
    writer.setQuality(90);
    writer.setProgressiveScanWrite(kind == "progressive JPEG");
    writer.write(image);
    return bytes;
}

} // namespace testutils
