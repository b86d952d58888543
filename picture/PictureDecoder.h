#pragma once
// Decodes a JPEG or PNG picture with libjpeg-turbo or libpng, fed its bytes as they come (a file read in
// blocks, a download as it arrives). It is the one reader of a picture's bytes: it tells the picture's
// size, its end (the JPEG end marker read by libjpeg, the PNG end chunk), and why it is refused, with the
// bounds set in the libraries themselves, so that no picture passes them whatever its header says:
// - Size: a picture larger than a camera makes (kMaxSide, kMaxPixels) is refused by its header, before
//   anything of it is decoded; so is one whose header does not come within kMaxHeaderBytes.
// - Memory: what decoding one picture holds at once, the picture kept (fitted in its box), the sums of
//   its scaling, the rows gathered for its turn and what the library holds of the whole picture (a
//   progressive JPEG's coefficients, an interlaced PNG's pixels), counts under one bound, kMaxWholeBytes.
//   The engine's own part is counted for the largest picture a screen asks for (in a box of
//   kMaxShownSide) whatever the goal and the box, or for the asked one when it is larger: a thumbnail is
//   decoded small, but refused or passed as the preview and the download's check (Goal::Check) are.
//   libjpeg gets what is left of the bound as its own memory limit, which its memory manager refuses to
//   pass.
// - JPEG: its progress monitor refuses a picture of more than kMaxScans scans, each a pass over the
//   whole picture. A second frame header is refused: by libjpeg where it reads on after a scan, by the
//   engine where a check has passed over the scan. libjpeg keeps the APP1 segments that come before the
//   first scan (within the header's bytes, in its own memory), for the camera's Exif block among them;
//   those after it are passed over, not held. An arithmetic-coded JPEG is refused at its header: libjpeg
//   cannot decode one as its bytes arrive, and no picture is held whole in memory to decode it at once. A
//   check of a JPEG of one scan without restart intervals passes over its coded data to the next marker,
//   where decoding its rows would stop too, and libjpeg reads on from there; so does a picture's decoding,
//   for a progressive scan of coefficients that a component decoded at one pixel a block (at an eighth of its
//   size, as a thumbnail) does not use.
// - PNG: libpng's limits on width and height, on one chunk's memory and on the chunks it keeps; the
//   decoder's walk over the chunks hands it only the picture's own (no text chunk is ever read).
// A picture is kept and shown only when every row arrived: one whose bytes end before its end, or whose
// image data ends before its last row, is refused as cut short, and no row of a picture is memory the
// decoder did not write. The goals differ only in what they keep: a header and a check are set up as the
// largest picture a screen asks for (in a box of kMaxShownSide), so that what the download's check
// (Goal::Check) passes is within every bound where it is shown. A picture comes out turned as the camera
// recorded it (the orientation of a JPEG's Exif block), each row put where the turn takes it as it is
// decoded (never a turned copy beside it), fitted in the asked box keeping its shape, never enlarged, at
// 8 bits a sample. A cancel stops either library at its next row. Errors come back through setjmp/longjmp,
// with nothing of C++ alive across the jump, and no exception crosses the libraries.

#include "PictureDecoding.h"

#include <QImage>
#include <QSize>
#include <QString>
#include <atomic>
#include <memory>
#include <vector>

class PictureEngine;
struct PictureState;

class PictureDecoder : public PictureDecoding
{
public:
    // box is in the picture as shown, for Goal::Picture; a side of 0 or less does not bound. Once
    // cancelled is set, the decoding stops at the next row and fails.
    explicit PictureDecoder(Goal goal, const QSize& box = QSize(),
                            const std::atomic_bool* cancelled = nullptr);
    ~PictureDecoder();
    PictureDecoder(const PictureDecoder&) = delete;
    PictureDecoder& operator=(const PictureDecoder&) = delete;

    // The next bytes of the picture; none are wanted once it is done or has failed.
    void feed(const char* data, qint64 size);
    // No more bytes come: whether the goal was reached.
    bool finish();

    // Whether the goal was reached: what follows is left alone.
    bool isDone() const { return done; }
    bool hasFailed() const { return !failure.isEmpty(); }
    // Why it failed.
    const QString& errorText() const { return failure; }

    // Once done: the picture's size as shown (turned as the camera recorded it).
    QSize shownSize() const;
    // Once done, for Goal::Picture: the picture, as shown and fitted in the box.
    const QImage& image() const { return picture; }

private:
    void push(const unsigned char* data, size_t size, bool ended);

    std::unique_ptr<PictureState> shared;
    std::unique_ptr<PictureEngine> engine;
    // Bytes not handed to the library yet: it gets them in blocks, not byte by byte.
    std::vector<unsigned char> staged;
    qint64 fed = 0;
    bool done = false;
    QString failure;
    QImage picture;
};
