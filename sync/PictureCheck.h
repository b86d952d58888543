#pragma once
// Follows a JPEG or PNG picture through its blocks as they arrive, holding none of it: the header gives
// the picture's size, and the picture must run to its end (the JPEG end marker after the last scan, the
// PNG end chunk after the image data). Bytes after the end are left alone, as readers do. A picture
// larger than a camera makes is refused by its header: a few bytes that would take gigabytes to decode.
// So is one whose header does not come within the bytes a camera puts before it, and a JPEG with a
// second frame header. What decoding takes beyond its size (memory, scans, chunks) is bounded by the
// decoder itself (PictureDecoder), which the download and the screens run on the same bytes.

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
    // The bytes a header is looked for in: a camera's segments before it (its own data, a colour
    // profile, thumbnails) fit in a few megabytes.
    static constexpr qint64 kMaxHeaderBytes = 8LL * 1024 * 1024;

    // What a picture's header tells.
    struct Header
    {
        enum class Format
        {
            Unknown,
            Jpeg,
            Png
        };
        Format format = Format::Unknown;
        qint64 width = 0;
        qint64 height = 0;
    };

    void feed(const char* data, qint64 size);
    // Whether the bytes so far make one whole picture with a size; otherwise why not.
    bool isWhole(QString* why = nullptr) const;
    // Whether the bytes so far can make no picture, whatever follows (a picture cut short is not refused
    // by this); why, when so.
    bool isRefused(QString* why = nullptr) const;
    // Whether the picture's end was reached: what follows is left alone.
    bool isDone() const { return state == State::Done; }
    // Whether the picture's header was read (a JPEG's frame header, a PNG's header chunk) and passed:
    // header() then describes it.
    bool hasHeader() const { return sawHeader; }
    // Whether more bytes could still bring the header: none was read and nothing went wrong yet.
    bool awaitsHeader() const { return !sawHeader && state != State::Broken && state != State::Done; }
    const Header& header() const { return description; }

private:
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

    // Follows the bytes from p to end.
    void run(const unsigned char* p, const unsigned char* end);
    void jpegByte(unsigned char c);
    void jpegMarker(unsigned char code);
    void pngByte(unsigned char c);
    void pngChunkStarts();
    void broken(const char* why);
    // The header's size, checked before it is kept.
    void headerRead(qint64 width, qint64 height);
    bool frameRead();

    State state = State::Signature;
    unsigned char head[8] = {};
    int headSize = 0;
    // The segment or chunk being read: its code, its length, how many of its bytes are still to come,
    // and the first bytes of the ones that carry the picture's header.
    quint32 code = 0;
    quint64 length = 0;
    quint64 remaining = 0;
    unsigned char fields[13] = {};
    int fieldCount = 0;
    int lengthBytes = 0;
    // The bytes read before the header.
    qint64 beforeHeader = 0;
    bool sawFrame = false;
    bool sawHeader = false;
    bool sawScan = false;
    bool sawImageData = false;
    Header description;
    const char* fault = nullptr;
    // Why the header was refused.
    QString refusal;
};
