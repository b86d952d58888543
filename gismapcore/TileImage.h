#pragma once

#include <QByteArray>
#include <QImage>
#include <QString>

namespace kpx {

// The side of every base-map provider's tiles, in pixels.
constexpr int kTileSide = 256;

// Decodes a tile's image bytes. The size is read from the image's header first: an image that is not
// kTileSide x kTileSide is refused before any of it is decoded, so that a server's oversized image
// never costs its full decoded size. False, with the reason, for such an image and for bytes that do
// not decode.
bool decodeTileImage(const QByteArray& bytes, QImage& image, QString* why = nullptr);

} // namespace kpx
