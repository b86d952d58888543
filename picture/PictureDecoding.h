#pragma once
// What decoding a picture is asked for and bounded by, shared by the decoder (PictureDecoder) and its
// engines: the goals, and the bounds no picture passes whatever its header says.

#include <QtGlobal>

class PictureDecoding
{
public:
    enum class Goal
    {
        Header,  // the size as shown, with what the libraries' set-up refuses; no scan is decoded
        Check,   // every pass that enforces a bound, to the picture's end, without the pixels
        Picture, // the picture, fitted in the box
    };

    // The largest picture kept and shown: above the largest camera sensors (about 16,000 x 12,000).
    static constexpr int kMaxSide = 20000;
    static constexpr qint64 kMaxPixels = 200LL * 1000 * 1000;
    // Whether a picture of this size is within those bounds.
    static bool isCameraSized(qint64 width, qint64 height)
    {
        return width <= kMaxSide && height <= kMaxSide && width * height <= kMaxPixels;
    }
    // The bytes a header is looked for in: a camera's segments before it (its own data, a colour
    // profile, thumbnails) fit in a few megabytes.
    static constexpr qint64 kMaxHeaderBytes = 8LL * 1024 * 1024;
    // The most memory decoding one picture holds at once.
    static constexpr qint64 kMaxWholeBytes = 256LL * 1024 * 1024;
    // Cameras and editors write up to about ten scans (libjpeg's own progressive script writes 10 for a
    // colour picture and 18 for CMYK); each scan is a pass over the whole picture, and 10,000 of them
    // take minutes.
    static constexpr int kMaxScans = 64;
    // The most pixels a picture is decoded at, whatever box is asked for (a 48 MP photo fits whole): at
    // four bytes a pixel, three quarters of the memory bound, the rest left to decoding it.
    static constexpr qint64 kMaxDecodedPixels = 48LL * 1024 * 1024;
    // The largest box the screens ask a picture for: the preview's, on either side.
    static constexpr int kMaxShownSide = 4096;
    // libpng: the memory of one chunk's data, and how many ancillary chunks it may keep. Only the
    // palette and the transparency reach it, of at most 768 bytes.
    static constexpr qint64 kMaxChunkBytes = 64 * 1024;
    static constexpr int kMaxKeptChunks = 8;
};
