#pragma once
// Follows a JPEG or PNG picture through its blocks as they arrive, holding none of it: the header gives
// the picture's size, and the picture must run to its end (the JPEG end marker after the last scan, the
// PNG end chunk after the image data). Bytes after the end are left alone, as readers do. A picture
// larger than a camera makes is refused by its header: a few bytes that would take gigabytes to decode.
// So is one that the reader must decode whole before it can scale it, when that whole would take more
// memory than a picture is allowed, and one whose header does not come within the bytes a camera puts
// before it: the same bounds hold where a picture is downloaded and where it is shown.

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
    // The most memory a picture may take decoded whole. A JPEG whose first scan holds every component
    // of a baseline frame, and a PNG of at most 8 bits a sample, not interlaced, are scaled while they
    // are decoded and never reach it; the others are decoded whole first, then scaled: a 16-bit PNG or a
    // JPEG of one component a scan, of 200 megapixels, would take gigabytes.
    static constexpr qint64 kMaxWholeDecodeBytes = 256LL * 1024 * 1024;
    // The bytes a header is looked for in: a camera's segments before it (its own data, a colour
    // profile, thumbnails) fit in a few megabytes.
    static constexpr qint64 kMaxHeaderBytes = 8LL * 1024 * 1024;
    // The most components in a JPEG frame that the decoder takes.
    static constexpr int kMaxComponents = 10;

    // What a picture's header tells of the memory its decoding takes.
    struct Header
    {
        enum class Format
        {
            Unknown,
            Jpeg,
            Png
        };
        // A JPEG component's sampling factors across and down (1 to 4): it has the picture's samples in the
        // ratio of its factor to the largest one.
        struct Sampling
        {
            int horizontal = 1;
            int vertical = 1;
        };
        Format format = Format::Unknown;
        qint64 width = 0;
        qint64 height = 0;
        int bitsPerSample = 8;    // the PNG bit depth, the JPEG precision
        bool interlaced = false;  // PNG
        bool progressive = false; // JPEG: a progressive frame
        // JPEG: the frame's components, and how many of them its first scan holds. A scan that leaves
        // one out makes the decoder keep every coefficient of the picture until the last scan, as a
        // progressive frame does.
        int components = 0;
        Sampling sampling[kMaxComponents];
        int firstScanComponents = 0;

        // Whether the reader decodes the whole picture before it can scale it.
        bool isDecodedWhole() const;
        // What the decoder holds for the whole picture: a JPEG's coefficients, two bytes for each sample
        // of each component at its own sampling, in whole blocks; a PNG's pixels as the reader decodes
        // them (four samples, of two bytes above 8 bits) and the converted copy it scales from.
        qint64 wholeDecodeBytes() const;
    };
    // Whether a picture so described is within the bounds; otherwise why not, with its size.
    static bool isDecodable(const Header& header, QString* why = nullptr);

    void feed(const char* data, qint64 size);
    // Whether the bytes so far make one whole picture with a size; otherwise why not.
    bool isWhole(QString* why = nullptr) const;
    // Whether the picture's header was read (a JPEG's up to its first scan): header() then describes it,
    // whether it passed or not.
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
    void headerRead();
    bool frameRead();

    State state = State::Signature;
    unsigned char head[8] = {};
    int headSize = 0;
    // The segment or chunk being read: its code, how many of its bytes are still to come, and the
    // first bytes of the ones that carry the picture's header.
    quint32 code = 0;
    quint64 remaining = 0;
    unsigned char fields[6 + 3 * kMaxComponents] = {};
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
