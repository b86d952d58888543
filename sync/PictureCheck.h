#pragma once
// Follows a JPEG or PNG picture through its blocks as they arrive, holding none of it: the header gives
// the picture's size, and the picture must run to its end (the JPEG end marker after the last scan, the
// PNG end chunk after the image data). Bytes after the end are left alone, as readers do. A picture
// larger than a camera makes is refused by its header: a few bytes that would take gigabytes to decode.

#include <QString>
#include <QtGlobal>

class PictureCheck
{
public:
    // The largest picture kept and shown: above the largest camera sensors (about 16,000 x 12,000).
    static constexpr int kMaxSide = 20000;
    static constexpr qint64 kMaxPixels = 200LL * 1000 * 1000;
    // Whether a picture of this size is within those bounds.
    static bool isCameraSized(qint64 width, qint64 height);

    void feed(const char* data, qint64 size);
    // Whether the bytes so far make one whole picture with a size; otherwise why not.
    bool isWhole(QString* why = nullptr) const;

private:
    enum class Kind
    {
        Unknown,
        Jpeg,
        Png,
        Other
    };
    enum class State
    {
        Signature,
        // JPEG
        MarkerStart,
        MarkerCode,
        SegmentLength,
        SegmentBody,
        Entropy,
        EntropyFF,
        // PNG
        ChunkHeader,
        ChunkBody,
        // both
        Done,
        Broken
    };

    void jpegByte(unsigned char c);
    void jpegMarker(unsigned char code);
    void pngByte(unsigned char c);
    void pngChunkStarts();
    void broken(const char* why);
    void sizeRead(quint32 pictureWidth, quint32 pictureHeight);

    Kind kind = Kind::Unknown;
    State state = State::Signature;
    unsigned char head[8] = {};
    int headSize = 0;
    // The segment or chunk being read: its code, how many of its bytes are still to come, and the
    // first bytes of the ones that carry the picture's size.
    quint32 code = 0;
    quint64 remaining = 0;
    unsigned char fields[13] = {};
    int fieldCount = 0;
    int lengthBytes = 0;
    bool sawFrame = false;
    bool sawScan = false;
    bool sawImageData = false;
    quint32 width = 0;
    quint32 height = 0;
    bool oversized = false;
    const char* fault = nullptr;
};
