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
// (baseline, 4:2:0 as the writer samples it), "progressive JPEG" (likewise), "PNG" (8 bits a sample),
// "16-bit PNG", or "grey PNG" (8 bits, light grey with its top left quarter dark).
inline QByteArray cameraPhoto(int width, int height, const QString& kind)
{
    const bool grey = kind == "grey PNG";
    QImage image(width, height,
                 kind == "16-bit PNG" ? QImage::Format_RGBA64
                 : grey               ? QImage::Format_Grayscale8
                                      : QImage::Format_RGB32);
    image.fill(grey ? QColor(200, 200, 200) : QColor(30, 160, 40));
    QPainter(&image).fillRect(0, 0, width / 2, height / 2, grey ? QColor(30, 30, 30) : QColor(220, 20, 20));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    QImageWriter writer(&buffer, kind.endsWith("PNG") ? "PNG" : "JPG");
    writer.setQuality(90);
    writer.setProgressiveScanWrite(kind == "progressive JPEG");
    writer.write(image);
    return bytes;
}

} // namespace testutils
