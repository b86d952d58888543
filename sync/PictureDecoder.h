#pragma once
// Decodes a JPEG or PNG picture with libjpeg-turbo or libpng, fed its bytes as they come (a file read in
// blocks, a download as it arrives), with the bounds set in the libraries themselves, so that no picture
// passes them whatever its header says:
// - JPEG: the memory of the buffers that hold the whole picture (the coefficients of a progressive
//   picture, or of one whose first scan leaves a component out) is libjpeg's own limit, kMaxWholeBytes,
//   which its memory manager refuses to pass; its progress monitor refuses a picture of more than
//   kMaxScans scans, each of which costs a pass over the whole picture; the picture is decoded scaled
//   down by libjpeg to at least the asked size, then scaled smoothly as its rows come.
// - PNG: libpng's limits on width and height (PictureCheck::kMaxSide), on one chunk's memory and on the
//   chunks it keeps; the ancillary chunks other than transparency never reach it, so text chunks are
//   never read, whatever their size. Rows are scaled as they arrive; only an interlaced picture is held
//   whole (at 8 bits a sample), within kMaxWholeBytes. Its time is that of inflating its rows, of at most
//   PictureCheck::kMaxPixels pixels.
// For both, what comes before the image data must come within PictureCheck::kMaxHeaderBytes.
// The libraries get the same limits for every goal. The buffers libjpeg sets up grow with the size it
// decodes at, and count against its memory limit: a check and a header are set up at the picture's full
// size, the most it can take, so that what the download's check (Goal::Check) passes is within every bound
// where it is shown (a picture just past the memory bound at its full size may still fit at a
// thumbnail's). A picture comes out turned as the camera recorded it (the orientation of a JPEG's Exif
// block), fitted in the asked box keeping its shape, never enlarged, at 8 bits a sample. Errors come back
// through setjmp/longjmp, with nothing of C++ alive across the jump, and no exception crosses the
// libraries.

#include <QImage>
#include <QSize>
#include <QString>
#include <atomic>
#include <memory>
#include <vector>

class PictureDecoder
{
public:
    enum class Goal
    {
        Header,  // the size as shown, with what the libraries' set-up refuses; no scan is decoded
        Check,   // every pass that enforces a bound, without the pixels: what a download must pass
        Picture, // the picture, fitted in the box
    };

    // The most memory the libraries may hold for the whole picture at once.
    static constexpr qint64 kMaxWholeBytes = 256LL * 1024 * 1024;
    // Cameras and editors write up to about ten scans (libjpeg's own progressive script writes 10 for a
    // colour picture and 18 for CMYK); each scan is a pass over the whole picture, and 10,000 of them
    // take minutes.
    static constexpr int kMaxScans = 64;
    // The most pixels a picture is decoded at, whatever box is asked for (a 48 MP photo fits whole).
    static constexpr qint64 kMaxDecodedPixels = 64LL * 1024 * 1024;
    // libpng: the memory of one chunk's data, and how many ancillary chunks it may keep. Only the
    // palette and the transparency reach it, of at most 768 bytes.
    static constexpr qint64 kMaxChunkBytes = 64 * 1024;
    static constexpr int kMaxKeptChunks = 8;

    // box is in the picture as shown; a side of 0 or less does not bound. Once cancelled is set, the
    // decoding stops and fails.
    explicit PictureDecoder(Goal goal, const QSize& box = QSize(),
                            const std::atomic_bool* cancelled = nullptr);
    ~PictureDecoder();
    PictureDecoder(const PictureDecoder&) = delete;
    PictureDecoder& operator=(const PictureDecoder&) = delete;

    // The next bytes of the picture; none are wanted once it is done or has failed.
    void feed(const char* data, qint64 size);
    // No more bytes come: whether the goal was reached. A JPEG cut short is decoded as far as it goes
    // (the rest grey), as readers show it; for a check or a header it fails.
    bool finish();

    bool isDone() const { return done; }
    bool hasFailed() const { return !failure.isEmpty(); }
    // Why it failed.
    const QString& errorText() const { return failure; }

    // Once done: the picture's size as shown (turned as the camera recorded it).
    QSize shownSize() const;
    // Once done, for Goal::Picture: the picture, as shown and fitted in the box.
    const QImage& image() const { return picture; }

    // What the format's decoding shares with its decoder.
    struct Shared;
    class Engine;

private:
    void push(const unsigned char* data, size_t size, bool ended);

    std::unique_ptr<Shared> shared;
    std::unique_ptr<Engine> engine;
    // Bytes not handed to the library yet: it gets them in blocks, not byte by byte.
    std::vector<unsigned char> staged;
    qint64 fed = 0;
    bool done = false;
    QString failure;
    QImage picture;
};
