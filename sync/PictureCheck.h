#pragma once
// Follows a JPEG or PNG picture through its blocks as they arrive, holding none of it: the header gives
// the picture's size, and the picture must run to its end (the JPEG end marker after the last scan, the
// PNG end chunk after the image data). Bytes after the end are left alone, as readers do. A picture
// larger than a camera makes is refused by its header: a few bytes that would take gigabytes to decode.
// So is one that the reader must decode whole before it can scale it, when that whole would take more
// memory than a picture is allowed: the same bounds hold where a picture is downloaded and where it is
// shown.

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
    // The most memory a picture may take decoded whole. A baseline JPEG and a PNG of at most 8 bits a
    // sample, not interlaced, are scaled while they are decoded and never reach it; the others are
    // decoded whole first, then scaled: a 16-bit PNG of 200 megapixels would take gigabytes.
    static constexpr qint64 kMaxWholeDecodeBytes = 256LL * 1024 * 1024;

    // What a picture's header tells of the memory its decoding takes.
    struct Header
    {
        enum class Format
        {
            Unknown,
            Jpeg,
            Png,
            Other // read by some other reader, which is taken to decode the whole picture first
        };
        Format format = Format::Unknown;
        qint64 width = 0;
        qint64 height = 0;
        int bitsPerSample = 8;    // the PNG bit depth, the JPEG precision
        bool interlaced = false;  // PNG
        bool progressive = false; // JPEG: a progressive frame, kept whole in the decoder's buffers

        // Whether the reader decodes the whole picture before it can scale it.
        bool isDecodedWhole() const;
        // What the whole picture is counted at: four samples a pixel, of two bytes above 8 bits.
        qint64 wholeDecodeBytes() const;
    };
    // Whether a picture so described is within the bounds; otherwise why not, with its size.
    static bool isDecodable(const Header& header, QString* why = nullptr);

    void feed(const char* data, qint64 size);
    // Whether the bytes so far make one whole picture with a size; otherwise why not.
    bool isWhole(QString* why = nullptr) const;
    // Whether the picture's header was read: header() then describes it, whether it passed or not.
    bool hasHeader() const { return sawFrame; }
    // Whether more bytes could still bring the header: none was read and nothing went wrong yet.
    bool awaitsHeader() const { return !sawFrame && state != State::Broken && state != State::Done; }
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

    void jpegByte(unsigned char c);
    void jpegMarker(unsigned char code);
    void pngByte(unsigned char c);
    void pngChunkStarts();
    void broken(const char* why);
    void headerRead();

    State state = State::Signature;
    unsigned char head[8] = {};
    int headSize = 0;
    // The segment or chunk being read: its code, how many of its bytes are still to come, and the
    // first bytes of the ones that carry the picture's header.
    quint32 code = 0;
    quint64 remaining = 0;
    unsigned char fields[13] = {};
    int fieldCount = 0;
    int lengthBytes = 0;
    bool sawFrame = false;
    bool sawScan = false;
    bool sawImageData = false;
    Header description;
    const char* fault = nullptr;
    // Why the header was refused.
    QString refusal;
};
