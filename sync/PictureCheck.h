#pragma once
// Follows a JPEG or PNG picture through its blocks as they arrive, holding none of it: the header gives
// the picture's size, and the picture must run to its end (the JPEG end marker after the last scan, the
// PNG end chunk after the image data). Bytes after the end are left alone, as readers do.

#include <QString>
#include <QtGlobal>

class PictureCheck
{
public:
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
    int width = 0;
    int height = 0;
    const char* fault = nullptr;
};
