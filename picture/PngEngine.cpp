#include "PngEngine.h"

#include "RowScaler.h"

#include <QtEndian>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

#include <png.h>

namespace {

using Goal = PictureDecoding::Goal;

constexpr quint32 chunkType(const char (&name)[5])
{
    return quint32(quint8(name[0])) << 24 | quint32(quint8(name[1])) << 16 | quint32(quint8(name[2])) << 8 |
           quint32(quint8(name[3]));
}

// The chunks libpng is told to leave unread, should one reach it: all but the picture's own.
const png_byte kUnusedChunks[] = "bKGD\0cHRM\0cICP\0eXIf\0gAMA\0hIST\0iCCP\0iTXt\0oFFs\0pCAL\0pHYs\0sBIT\0"
                                 "sCAL\0sPLT\0sRGB\0sTER\0tEXt\0tIME\0zTXt";
constexpr int kUnusedChunkCount = 19;

// The seven passes of an interlaced picture: each one's first column and row, and its steps across and
// down.
constexpr int kPasses[7][4] = {{0, 0, 8, 8}, {4, 0, 8, 8}, {0, 4, 4, 8}, {2, 0, 4, 4},
                               {0, 2, 2, 4}, {1, 0, 2, 2}, {0, 1, 1, 2}};

// How many of a side's pixels a pass holds, from its first one and its step.
png_uint_32 passCount(png_uint_32 side, int first, int step)
{
    return side > png_uint_32(first) ? (side - png_uint_32(first) + png_uint_32(step) - 1) / png_uint_32(step)
                                     : 0;
}

#if Q_BYTE_ORDER == Q_LITTLE_ENDIAN
constexpr int kAlphaByte = 3; // a 32-bit pixel in memory: blue, green, red, alpha
#else
constexpr int kAlphaByte = 0; // alpha, red, green, blue
#endif

// Premultiplies a row of 8-bit pixels with alpha, four bytes each, the alpha at `alpha`.
void premultiply(const unsigned char* from, unsigned char* to, int width, int alpha)
{
    for (int x = 0; x < width; ++x, from += 4, to += 4) {
        const unsigned a = from[alpha];
        for (int c = 0; c < 4; ++c)
            to[c] = c == alpha ? from[c] : static_cast<unsigned char>((from[c] * a + 127) / 255);
    }
}

struct FreeMemory
{
    void operator()(unsigned char* p) const { std::free(p); }
};

class PngEngine final : public PictureEngine
{
public:
    explicit PngEngine(PictureState& shared) : PictureEngine(shared, "PNG")
    {
        png = png_create_read_struct(PNG_LIBPNG_VER_STRING, this, onError, onWarning);
        if (png)
            info = png_create_info_struct(png);
        if (!png || !info) {
            fail(QStringLiteral("there is not enough memory for the picture"));
            return;
        }
        png_set_user_limits(png, PictureDecoding::kMaxSide, PictureDecoding::kMaxSide);
        png_set_chunk_cache_max(png, PictureDecoding::kMaxKeptChunks);
        png_set_chunk_malloc_max(png, png_alloc_size_t(PictureDecoding::kMaxChunkBytes));
        png_set_keep_unknown_chunks(png, PNG_HANDLE_CHUNK_NEVER, nullptr, 0);
        png_set_keep_unknown_chunks(png, PNG_HANDLE_CHUNK_NEVER, kUnusedChunks, kUnusedChunkCount);
        png_set_progressive_read_fn(png, this, onInfo, onRow, onEnd);
    }

    ~PngEngine() override
    {
        if (png)
            png_destroy_read_struct(&png, info ? &info : nullptr, nullptr);
    }

    void run(const unsigned char* data, size_t size, bool ended) override
    {
        if (isOver() || !route(data, size))
            return;
        if (endReached) {
            ends();
            return;
        }
        if (ended)
            fail(QStringLiteral("the PNG picture is cut short: no end chunk"));
    }

private:
    // The one walk over the picture's chunks. It hands the chunks libpng needs to it, as they arrive:
    // the header, the palette, the transparency, the image data, the end, and any unknown critical chunk
    // (which libpng refuses). Every other chunk is passed over without being held: libpng would hold an
    // ancillary chunk whole before it looks at it. False once the picture is refused or done with.
    bool route(const unsigned char* p, size_t n)
    {
        while (n > 0 && !afterEnd) {
            if (signatureLeft > 0) {
                const size_t take = std::min(n, signatureLeft);
                if (!hand(p, take))
                    return false;
                p += take;
                n -= take;
                signatureLeft -= take;
                continue;
            }
            if (chunkLeft == 0) {
                const size_t take = std::min(n, size_t(8 - headerBytes));
                std::memcpy(chunkHeader + headerBytes, p, take);
                headerBytes += int(take);
                p += take;
                n -= take;
                if (headerBytes < 8)
                    return true;
                headerBytes = 0;
                const quint32 length = quint32(chunkHeader[0]) << 24 | quint32(chunkHeader[1]) << 16 |
                                       quint32(chunkHeader[2]) << 8 | chunkHeader[3];
                const quint32 type = quint32(chunkHeader[4]) << 24 | quint32(chunkHeader[5]) << 16 |
                                     quint32(chunkHeader[6]) << 8 | chunkHeader[7];
                if (length > 0x7FFFFFFF) {
                    fail(QStringLiteral("the PNG picture has a chunk of a wrong length"));
                    return false;
                }
                const bool ancillary = (chunkHeader[4] & 0x20) != 0;
                forwarding = !ancillary || type == chunkType("tRNS");
                if (forwarding && type != chunkType("IDAT") && length > PictureDecoding::kMaxChunkBytes) {
                    fail(QString("the PNG picture has a %1 chunk of %2 bytes")
                             .arg(QString::fromLatin1(reinterpret_cast<const char*>(chunkHeader) + 4, 4))
                             .arg(length));
                    return false;
                }
                endChunk = type == chunkType("IEND");
                sizeBytes = type == chunkType("IHDR") ? 0 : 8;
                chunkLeft = quint64(length) + 4; // the data and its check value
                if (forwarding && !hand(chunkHeader, 8))
                    return false;
                continue;
            }
            const size_t take = size_t(std::min<quint64>(n, chunkLeft));
            // The header's width and height, checked before libpng reads them.
            if (sizeBytes < 8) {
                const size_t field = std::min(take, size_t(8 - sizeBytes));
                std::memcpy(size + sizeBytes, p, field);
                sizeBytes += int(field);
                if (sizeBytes == 8 &&
                    shared.tooLarge(qFromBigEndian<quint32>(size), qFromBigEndian<quint32>(size + 4)))
                    return stopped();
            }
            if (forwarding && !hand(p, take))
                return false;
            p += take;
            n -= take;
            chunkLeft -= take;
            // What follows the end is left alone, as readers do.
            if (chunkLeft == 0 && endChunk)
                afterEnd = true;
        }
        return true;
    }

    // Hands bytes to libpng, and sets up for the rows once it has read the header: false once the
    // picture is refused or done with.
    bool hand(const unsigned char* data, size_t size)
    {
        if (!process(data, size))
            return libraryFailed();
        if (!infoPaused)
            return true;
        infoPaused = false;
        if (!infoTaken() || isOver())
            return false;
        // What libpng kept when it paused after the header.
        if (!process(nullptr, 0))
            return libraryFailed();
        return true;
    }

    // libpng, or this engine through it, stopped: false, for returning.
    bool libraryFailed()
    {
        if (cancelled)
            fail(QStringLiteral("cancelled"));
        else
            failed(QString::fromLatin1(message));
        return false;
    }

    // A cancel stops the decoding at the next row, as a JPEG's does: a block of a few kilobytes can hold
    // the whole picture. True when it did.
    bool stopsForCancel()
    {
        if (!shared.isCancelled())
            return false;
        cancelled = true;
        return true;
    }

    // Runs libpng on bytes: false when it failed. Only plain structures are alive across its jump.
    bool process(const unsigned char* data, size_t size)
    {
        if (setjmp(png_jmpbuf(png)) != 0)
            return false;
        png_process_data(png, info, const_cast<png_bytep>(data), size);
        return true;
    }

    static PngEngine* of(png_structp png) { return static_cast<PngEngine*>(png_get_progressive_ptr(png)); }

    static void onError(png_structp png, png_const_charp text)
    {
        auto* self = static_cast<PngEngine*>(png_get_error_ptr(png));
        std::snprintf(self->message, sizeof self->message, "%s", text);
        png_longjmp(png, 1);
    }

    static void onWarning(png_structp, png_const_charp) {}

    // The header chunks are read, up to the image data: for a picture, libpng is set to give rows of 8
    // bits a sample (grey, or four bytes a pixel in the order of a 32-bit picture); then it is paused, so
    // that what takes memory is set up outside its call. An interlaced picture's rows come as each pass
    // holds them, whatever the goal.
    static void onInfo(png_structp png, png_infop info)
    {
        PngEngine* self = of(png);
        png_uint_32 width = 0;
        png_uint_32 height = 0;
        int depth = 0;
        int colour = 0;
        int interlace = 0;
        png_get_IHDR(png, info, &width, &height, &depth, &colour, &interlace, nullptr, nullptr);
        const bool transparency = png_get_valid(png, info, PNG_INFO_tRNS) != 0;
        const bool grey = (colour & PNG_COLOR_MASK_COLOR) == 0;
        self->alpha = transparency || (colour & PNG_COLOR_MASK_ALPHA) != 0;
        self->channels = grey && !self->alpha ? 1 : 4;
        self->interlaced = interlace != PNG_INTERLACE_NONE;
        self->width = width;
        self->height = height;
        // The rows that must arrive: every row, or every row of the last pass that holds pixels.
        self->lastPass = 0;
        self->rowsDue = height;
        if (self->interlaced) {
            for (int pass = 6; pass >= 0; --pass) {
                const int* p = kPasses[pass];
                const png_uint_32 rows = passCount(height, p[1], p[3]);
                if (rows > 0 && passCount(width, p[0], p[2]) > 0) {
                    self->lastPass = pass;
                    self->rowsDue = rows;
                    break;
                }
            }
        }
        // What the rows come as for a picture; a check takes them in as they are stored.
        self->rowBytes = size_t(width) * size_t(self->channels);
        if (self->shared.goal == Goal::Picture) {
            if (depth == 16)
                png_set_scale_16(png);
            if (colour == PNG_COLOR_TYPE_PALETTE)
                png_set_palette_to_rgb(png);
            if (colour == PNG_COLOR_TYPE_GRAY && depth < 8)
                png_set_expand_gray_1_2_4_to_8(png);
            if (transparency)
                png_set_tRNS_to_alpha(png);
            if (self->channels == 4) {
                if (grey)
                    png_set_gray_to_rgb(png);
#if Q_BYTE_ORDER == Q_LITTLE_ENDIAN
                png_set_bgr(png);
                if (!self->alpha)
                    png_set_filler(png, 0xFF, PNG_FILLER_AFTER);
#else
                if (self->alpha)
                    png_set_swap_alpha(png);
                else
                    png_set_filler(png, 0xFF, PNG_FILLER_BEFORE);
#endif
            }
        }
        png_read_update_info(png, info);
        if (self->shared.goal == Goal::Picture && png_get_rowbytes(png, info) != self->rowBytes)
            self->rowBytes = 0;
        self->infoPaused = true;
        png_process_data_pause(png, 1);
    }

    static void onRow(png_structp png, png_bytep row, png_uint_32 number, int pass)
    {
        PngEngine* self = of(png);
        if (self->stopsForCancel())
            png_error(png, "cancelled");
        if (!row)
            return;
        if (pass == self->lastPass)
            ++self->rowsArrived;
        if (!self->ready)
            return;
        if (self->interlaced)
            self->placeInPass(row, number, pass);
        else if (number < self->height)
            self->rowTaken(row);
    }

    static void onEnd(png_structp png, png_infop)
    {
        of(png)->endReached = true;
    }

    void rowTaken(const unsigned char* row)
    {
        if (alpha) {
            premultiply(row, premultiplied.get(), int(width), kAlphaByte);
            row = premultiplied.get();
        }
        scaler.add(row);
    }

    // A row of a pass, its pixels put where they stand in the picture held whole.
    void placeInPass(const unsigned char* row, png_uint_32 number, int pass)
    {
        if (pass < 0 || pass > 6)
            return;
        const int* p = kPasses[pass];
        const quint64 y = quint64(p[1]) + quint64(number) * quint64(p[3]);
        if (y >= height)
            return;
        unsigned char* out = whole.get() + size_t(y) * rowBytes;
        const size_t step = size_t(p[2]) * size_t(channels);
        out += size_t(p[0]) * size_t(channels);
        for (png_uint_32 n = passCount(width, p[0], p[2]); n > 0; --n, out += step, row += channels)
            std::memcpy(out, row, size_t(channels));
    }

    // After the pause: the header is checked, and what the rows need is made.
    bool infoTaken()
    {
        if (shared.tooLarge(width, height))
            return stopped();
        if (rowBytes == 0) {
            fail(QStringLiteral("the PNG picture cannot be decoded: its rows are not of 8 bits a sample"));
            return false;
        }
        shared.stored = QSize(int(width), int(height));
        shared.headerRead = true;
        // What a picture holds at once, counted alike whatever the goal and the box (for the largest
        // picture a screen asks for at least): an interlaced picture whole, the picture fitted in its box,
        // the sums of its scaling and a premultiplied row.
        const QSize target = shared.target();
        const QImage::Format format = channels == 1 ? QImage::Format_Grayscale8
                                      : alpha       ? QImage::Format_ARGB32_Premultiplied
                                                    : QImage::Format_RGB32;
        const qint64 wholeBytes = interlaced ? qint64(rowBytes) * height : 0;
        const qint64 bytes =
            wholeBytes + pictureMemory(format, shared.stored) + (alpha ? qint64(rowBytes) : 0);
        if (bytes > PictureDecoding::kMaxWholeBytes) {
            tooMuchMemory(interlaced ? QStringLiteral("interlaced PNG") : QStringLiteral("PNG"), bytes);
            return false;
        }
        if (shared.goal == Goal::Header) {
            completed();
            return true;
        }
        // A check takes every row in and keeps none.
        if (shared.goal == Goal::Check)
            return true;
        shared.image = clearedPicture(target, format);
        if (shared.image.isNull() || !scaler.start(int(width), int(height), channels, shared.image)) {
            fail(QStringLiteral("there is not enough memory for the picture"));
            return false;
        }
        if (alpha) {
            premultiplied.reset(new (std::nothrow) unsigned char[rowBytes]);
            if (!premultiplied) {
                fail(QStringLiteral("there is not enough memory for the picture"));
                return false;
            }
        }
        // An interlaced picture comes in seven passes over the whole of it; what is shown of it is only
        // what the passes wrote, over zeros.
        if (interlaced) {
            whole.reset(static_cast<unsigned char*>(std::calloc(size_t(wholeBytes), 1)));
            if (!whole) {
                fail(QStringLiteral("there is not enough memory for the picture"));
                return false;
            }
        }
        ready = true;
        return true;
    }

    // The end chunk came: the picture is whole only when every row arrived before it.
    void ends()
    {
        if (rowsArrived < rowsDue) {
            fail(QStringLiteral("the PNG picture is cut short: its image data ends before its last row"));
            return;
        }
        if (shared.goal == Goal::Picture && interlaced) {
            for (png_uint_32 y = 0; y < height; ++y) {
                if (stopsForCancel()) {
                    fail(QStringLiteral("cancelled"));
                    return;
                }
                rowTaken(whole.get() + size_t(y) * rowBytes);
            }
            whole.reset();
        }
        scaler.release();
        completed();
    }

    png_structp png = nullptr;
    png_infop info = nullptr;
    char message[256] = {};
    bool cancelled = false;

    // Where the bytes stand among the chunks.
    size_t signatureLeft = 8;
    unsigned char chunkHeader[8] = {};
    int headerBytes = 0;
    quint64 chunkLeft = 0;
    bool forwarding = false;
    bool endChunk = false;
    bool afterEnd = false;
    // The header chunk's width and height, as they pass.
    unsigned char size[8] = {};
    int sizeBytes = 8;

    // What the header said, and what libpng has done.
    bool infoPaused = false;
    bool endReached = false;
    png_uint_32 width = 0;
    png_uint_32 height = 0;
    int channels = 1;
    bool alpha = false;
    bool interlaced = false;
    size_t rowBytes = 0;
    // The pass whose rows end the picture, how many rows it has, and how many of them arrived.
    int lastPass = 0;
    png_uint_32 rowsDue = 0;
    png_uint_32 rowsArrived = 0;

    // The rows' way to the picture.
    bool ready = false;
    RowScaler scaler;
    std::unique_ptr<unsigned char[]> premultiplied;
    std::unique_ptr<unsigned char, FreeMemory> whole;
};

} // namespace

std::unique_ptr<PictureEngine> makePngEngine(PictureState& shared)
{
    return std::make_unique<PngEngine>(shared);
}
