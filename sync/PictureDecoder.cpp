#include "PictureDecoder.h"

#include "PictureCheck.h"

#include <QTransform>
#include <algorithm>
#include <cmath>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <new>

// clang-format off
#include <jpeglib.h>
#include <jerror.h>
// clang-format on
#include <png.h>

namespace {

using Goal = PictureDecoder::Goal;

// The bytes handed to a library at once: a block arriving byte by byte would make it start a segment
// again for each byte.
constexpr size_t kStep = 16 * 1024;

// Whether a camera's orientation (Exif, 1 to 8) turns the picture a quarter.
bool turnsAQuarter(int orientation)
{
    return orientation >= 5 && orientation <= 8;
}

// The size fitted in the box, keeping its shape, never enlarged and within the decoded pixels' bound.
QSize fitted(const QSize& size, const QSize& box)
{
    double ratio = 1;
    if (box.width() > 0)
        ratio = std::min(ratio, double(box.width()) / size.width());
    if (box.height() > 0)
        ratio = std::min(ratio, double(box.height()) / size.height());
    const double pixels = double(size.width()) * size.height() * ratio * ratio;
    if (pixels > double(PictureDecoder::kMaxDecodedPixels))
        ratio *= std::sqrt(double(PictureDecoder::kMaxDecodedPixels) / pixels);
    if (ratio >= 1)
        return size;
    return QSize(std::max(1, qRound(size.width() * ratio)), std::max(1, qRound(size.height() * ratio)));
}

// The picture turned as the camera's orientation says.
QImage turned(const QImage& image, int orientation)
{
    switch (orientation) {
    case 2:
        return image.mirrored(true, false);
    case 3:
        return image.mirrored(true, true);
    case 4:
        return image.mirrored(false, true);
    case 5:
        return image.mirrored(false, true).transformed(QTransform().rotate(90));
    case 6:
        return image.transformed(QTransform().rotate(90));
    case 7:
        return image.mirrored(true, false).transformed(QTransform().rotate(90));
    case 8:
        return image.transformed(QTransform().rotate(270));
    default:
        return image;
    }
}

// The orientation in an Exif block (a TIFF header and its first directory), 1 when it has none: every
// offset is checked against the block's size.
int exifOrientation(const unsigned char* tiff, size_t size)
{
    if (size < 8)
        return 1;
    bool big = false;
    if (tiff[0] == 'M' && tiff[1] == 'M')
        big = true;
    else if (tiff[0] != 'I' || tiff[1] != 'I')
        return 1;
    const auto u16 = [&](size_t at) {
        return big ? unsigned(tiff[at]) << 8 | tiff[at + 1] : unsigned(tiff[at + 1]) << 8 | tiff[at];
    };
    const auto u32 = [&](size_t at) {
        return big ? quint32(u16(at)) << 16 | u16(at + 2) : quint32(u16(at + 2)) << 16 | u16(at);
    };
    if (u16(2) != 42)
        return 1;
    const quint32 directory = u32(4);
    if (directory < 8 || directory > size - 2)
        return 1;
    const unsigned entries = u16(directory);
    for (unsigned i = 0; i < entries; ++i) {
        const size_t at = size_t(directory) + 2 + size_t(i) * 12;
        if (at + 12 > size)
            break;
        if (u16(at) != 0x0112)
            continue;
        // One short.
        if (u16(at + 2) != 3 || u32(at + 4) < 1)
            return 1;
        const unsigned value = u16(at + 8);
        return value >= 1 && value <= 8 ? int(value) : 1;
    }
    return 1;
}

// Premultiplies a row of 8-bit pixels with alpha, four bytes each, the alpha at `alpha`.
void premultiply(const unsigned char* from, unsigned char* to, int width, int alpha)
{
    for (int x = 0; x < width; ++x, from += 4, to += 4) {
        const unsigned a = from[alpha];
        for (int c = 0; c < 4; ++c)
            to[c] = c == alpha ? from[c] : static_cast<unsigned char>((from[c] * a + 127) / 255);
    }
}

#if Q_BYTE_ORDER == Q_LITTLE_ENDIAN
constexpr int kAlphaByte = 3; // a 32-bit pixel in memory: blue, green, red, alpha
#else
constexpr int kAlphaByte = 0; // alpha, red, green, blue
#endif

// Scales rows of one or four bytes a pixel down to an image's size as they come, each pixel the mean of
// the area it covers; an image of the rows' own size takes them as they are. Nothing of it throws, as it
// runs inside libpng's callbacks.
class RowScaler
{
public:
    // False when the image is larger than the rows or there is no memory for the sums.
    bool start(int inWidth, int inHeight, int bytesPerPixel, QImage& out)
    {
        iw = inWidth;
        ih = inHeight;
        channels = bytesPerPixel;
        image = &out;
        ow = out.width();
        oh = out.height();
        inRow = 0;
        outRow = 0;
        if (ow > iw || oh > ih || iw <= 0 || ih <= 0)
            return false;
        if (ow == iw && oh == ih)
            return true;
        const size_t sums = size_t(ow) * size_t(channels);
        spans.reset(new (std::nothrow) Span[size_t(ow)]);
        across.reset(new (std::nothrow) float[sums]);
        down.reset(new (std::nothrow) float[sums]());
        if (!spans || !across || !down)
            return false;
        // An input pixel spans ow units and an output pixel iw of them.
        for (int x = 0; x < ow; ++x) {
            const qint64 from = qint64(x) * iw;
            const qint64 to = from + iw;
            Span& span = spans[size_t(x)];
            span.first = int(from / ow);
            const int last = int((to - 1) / ow);
            span.count = last - span.first + 1;
            span.head = float(qint64(span.first + 1) * ow - from) / float(iw);
            span.middle = float(ow) / float(iw);
            span.tail = float(to - qint64(last) * ow) / float(iw);
        }
        return true;
    }

    // The next row of the input, in order.
    void add(const unsigned char* row)
    {
        if (inRow >= ih)
            return;
        if (ow == iw && oh == ih) {
            std::memcpy(image->scanLine(inRow++), row, size_t(iw) * size_t(channels));
            return;
        }
        if (channels == 1)
            sumAcross<1>(row);
        else
            sumAcross<4>(row);
        const size_t sums = size_t(ow) * size_t(channels);
        // An input row spans oh units and an output row ih of them: it ends one output row, or two.
        const qint64 from = qint64(inRow) * oh;
        const qint64 to = from + oh;
        const qint64 boundary = qint64(outRow + 1) * ih;
        if (to <= boundary) {
            const float weight = float(oh) / float(ih);
            for (size_t i = 0; i < sums; ++i)
                down[i] += across[i] * weight;
            if (to == boundary)
                emitRow();
        } else {
            const float first = float(boundary - from) / float(ih);
            for (size_t i = 0; i < sums; ++i)
                down[i] += across[i] * first;
            emitRow();
            const float rest = float(to - boundary) / float(ih);
            for (size_t i = 0; i < sums; ++i)
                down[i] = across[i] * rest;
        }
        ++inRow;
    }

private:
    struct Span
    {
        int first = 0;
        int count = 1;
        float head = 1, middle = 1, tail = 1;
    };

    template <int C> void sumAcross(const unsigned char* row)
    {
        if (ow == iw) {
            for (size_t i = 0; i < size_t(iw) * C; ++i)
                across[i] = row[i];
            return;
        }
        for (int x = 0; x < ow; ++x) {
            const Span& span = spans[size_t(x)];
            const unsigned char* p = row + size_t(span.first) * C;
            float* out = &across[size_t(x) * C];
            if (span.count == 1) {
                for (int c = 0; c < C; ++c)
                    out[c] = p[c];
                continue;
            }
            unsigned middle[C] = {};
            for (int k = 1; k < span.count - 1; ++k) {
                for (int c = 0; c < C; ++c)
                    middle[c] += p[k * C + c];
            }
            const unsigned char* last = p + size_t(span.count - 1) * C;
            for (int c = 0; c < C; ++c)
                out[c] = p[c] * span.head + float(middle[c]) * span.middle + last[c] * span.tail;
        }
    }

    // The output row is complete.
    void emitRow()
    {
        if (outRow >= oh)
            return;
        unsigned char* out = image->scanLine(outRow++);
        const size_t sums = size_t(ow) * size_t(channels);
        for (size_t i = 0; i < sums; ++i) {
            const int value = int(down[i] + 0.5f);
            out[i] = static_cast<unsigned char>(std::min(255, std::max(0, value)));
            down[i] = 0;
        }
    }

    QImage* image = nullptr;
    int iw = 0, ih = 0, ow = 0, oh = 0, channels = 1;
    int inRow = 0, outRow = 0;
    std::unique_ptr<Span[]> spans;
    std::unique_ptr<float[]> across;
    std::unique_ptr<float[]> down;
};

} // namespace

struct PictureDecoder::Shared
{
    Goal goal = Goal::Picture;
    QSize box;
    const std::atomic_bool* cancelled = nullptr;

    bool headerRead = false;
    QSize stored;
    int orientation = 1;
    bool done = false;
    QString failure;
    // The picture as it is decoded: as stored, then turned as shown once whole.
    QImage image;

    bool isCancelled() const { return cancelled && cancelled->load(); }
    // The size it is decoded at, in the picture as stored.
    QSize target() const
    {
        const bool quarter = turnsAQuarter(orientation);
        const QSize shown = fitted(quarter ? stored.transposed() : stored, box);
        return quarter ? shown.transposed() : shown;
    }
    void fail(const QString& why)
    {
        if (failure.isEmpty())
            failure = why;
    }
    bool tooLarge(qint64 width, qint64 height)
    {
        if (PictureCheck::isCameraSized(width, height))
            return false;
        fail(QString("the picture is larger than a camera makes: %1 x %2 pixels").arg(width).arg(height));
        return true;
    }
};

class PictureDecoder::Engine
{
public:
    explicit Engine(Shared& shared) : shared(shared) {}
    virtual ~Engine() = default;
    Engine(const Engine&) = delete;
    Engine& operator=(const Engine&) = delete;
    // Takes size more bytes; ended: none come after them.
    virtual void run(const unsigned char* data, size_t size, bool ended) = 0;

protected:
    Shared& shared;
};

namespace {

// ---- JPEG ----

// libjpeg's error manager and where its errors jump to.
struct JpegTrap
{
    jpeg_error_mgr manager; // first: libjpeg hands this back
    std::jmp_buf jump;
};

void jpegErrorExit(j_common_ptr common)
{
    std::longjmp(reinterpret_cast<JpegTrap*>(common->err)->jump, 1);
}

// Warnings (data cut short, a bad code) are counted and the picture shown as far as it goes, as readers do.
void jpegEmitMessage(j_common_ptr common, int level)
{
    if (level < 0)
        ++common->err->num_warnings;
}

void jpegOutputMessage(j_common_ptr) {}

class JpegEngine final : public PictureDecoder::Engine
{
public:
    explicit JpegEngine(PictureDecoder::Shared& shared) : Engine(shared)
    {
        info.err = jpeg_std_error(&trap.manager);
        trap.manager.error_exit = jpegErrorExit;
        trap.manager.emit_message = jpegEmitMessage;
        trap.manager.output_message = jpegOutputMessage;
        if (!trapped([this] { jpeg_create_decompress(&info); })) {
            failed();
            return;
        }
        created = true;
        info.client_data = this;
        // libjpeg-turbo refuses to set up whole-picture buffers beyond this (it has no backing store).
        info.mem->max_memory_to_use = long(PictureDecoder::kMaxWholeBytes);
        source.init_source = noSource;
        source.fill_input_buffer = fill;
        source.skip_input_data = skip;
        source.resync_to_restart = jpeg_resync_to_restart;
        source.term_source = noSource;
        source.next_input_byte = nullptr;
        source.bytes_in_buffer = 0;
        info.src = &source;
        progress.progress_monitor = onProgress;
        info.progress = &progress;
        // The camera's Exif block, for its orientation; a segment holds at most 64 KB.
        if (!trapped([this] { jpeg_save_markers(&info, JPEG_APP0 + 1, 0xFFFF); }))
            failed();
    }

    ~JpegEngine() override
    {
        if (created)
            jpeg_destroy_decompress(&info);
    }

    void run(const unsigned char* data, size_t size, bool end) override
    {
        if (step == Step::Done || step == Step::Failed)
            return;
        ended = end;
        const size_t dropped = std::min(toSkip, size);
        data += dropped;
        size -= dropped;
        toSkip -= dropped;
        // What libjpeg has not taken yet goes first: it starts again from there. With nothing left over,
        // it reads the block where it is, and what it leaves of it is kept.
        const size_t kept = source.bytes_in_buffer;
        if (kept == 0) {
            source.next_input_byte = data;
            source.bytes_in_buffer = size;
            advance();
            if (step == Step::Done || step == Step::Failed || source.bytes_in_buffer == 0) {
                held.clear();
                source.bytes_in_buffer = 0;
                return;
            }
            held.assign(source.next_input_byte, source.next_input_byte + source.bytes_in_buffer);
        } else {
            if (source.next_input_byte != held.data())
                std::memmove(held.data(), source.next_input_byte, kept);
            held.resize(kept);
            held.insert(held.end(), data, data + size);
        }
        source.next_input_byte = held.data();
        source.bytes_in_buffer = held.size();
        if (kept > 0)
            advance();
    }

private:
    enum class Step
    {
        Header,
        Start,
        Rows,
        Done,
        Failed
    };
    // Why decoding was stopped by this decoder rather than by libjpeg.
    enum class Stop
    {
        None,
        Scans,
        CutShort,
        Cancelled
    };

    // Runs one call into libjpeg: false when it failed. Only the plain structures of libjpeg and of this
    // engine are alive across the jump; the call's own frames are libjpeg's and the callbacks'.
    template <class Call> bool trapped(const Call& call)
    {
        if (setjmp(trap.jump) != 0)
            return false;
        call();
        return true;
    }

    static JpegEngine* of(j_common_ptr common) { return static_cast<JpegEngine*>(common->client_data); }

    static void noSource(j_decompress_ptr) {}

    // No more bytes for now: libjpeg suspends and takes up again from where it last stood. Once the
    // bytes have ended, a picture is decoded as far as it goes; a check or a header is cut short.
    static boolean fill(j_decompress_ptr decompress)
    {
        JpegEngine* self = of(reinterpret_cast<j_common_ptr>(decompress));
        if (self->starving || !self->ended)
            return FALSE;
        if (self->shared.goal != Goal::Picture) {
            self->stop = Stop::CutShort;
            std::longjmp(self->trap.jump, 1);
        }
        static const JOCTET end[2] = {0xFF, JPEG_EOI};
        WARNMS(decompress, JWRN_JPEG_EOF);
        decompress->src->next_input_byte = end;
        decompress->src->bytes_in_buffer = 2;
        return TRUE;
    }

    // A segment passed over: what has not arrived yet is dropped as it comes.
    static void skip(j_decompress_ptr decompress, long count)
    {
        if (count <= 0)
            return;
        jpeg_source_mgr* src = decompress->src;
        if (size_t(count) <= src->bytes_in_buffer) {
            src->next_input_byte += count;
            src->bytes_in_buffer -= size_t(count);
            return;
        }
        of(reinterpret_cast<j_common_ptr>(decompress))->toSkip += size_t(count) - src->bytes_in_buffer;
        src->next_input_byte += src->bytes_in_buffer;
        src->bytes_in_buffer = 0;
    }

    // Called as libjpeg takes in each scan and each row: too many scans, or a cancel, stop it.
    static void onProgress(j_common_ptr common)
    {
        JpegEngine* self = of(common);
        if (reinterpret_cast<j_decompress_ptr>(common)->input_scan_number > PictureDecoder::kMaxScans)
            self->stop = Stop::Scans;
        else if (self->shared.isCancelled())
            self->stop = Stop::Cancelled;
        else
            return;
        std::longjmp(self->trap.jump, 1);
    }

    void advance()
    {
        for (;;) {
            switch (step) {
            case Step::Header: {
                int read = JPEG_SUSPENDED;
                if (!trapped([&] { read = jpeg_read_header(&info, TRUE); }))
                    return failed();
                if (read == JPEG_SUSPENDED)
                    return;
                if (!headerRead())
                    return;
                step = Step::Start;
                break;
            }
            case Step::Start: {
                // A header needs no scan: libjpeg sets up (and refuses what it cannot hold) without one.
                if (shared.goal == Goal::Header) {
                    starving = true;
                    source.next_input_byte += source.bytes_in_buffer;
                    source.bytes_in_buffer = 0;
                }
                // A picture of several scans is taken in whole here, every scan of it.
                boolean started = FALSE;
                if (!trapped([&] { started = jpeg_start_decompress(&info); }))
                    return failed();
                if (!started && !starving)
                    return;
                if (shared.goal != Goal::Picture) {
                    step = Step::Done;
                    shared.done = true;
                    return;
                }
                if (!rowsStart())
                    return;
                step = Step::Rows;
                break;
            }
            case Step::Rows: {
                if (direct) {
                    for (size_t i = 0; i < rowPointers.size(); ++i) {
                        const int y = std::min(int(info.output_scanline + i), shared.image.height() - 1);
                        rowPointers[i] = shared.image.scanLine(y);
                    }
                }
                JDIMENSION count = 0;
                if (!trapped([&] {
                        count =
                            jpeg_read_scanlines(&info, rowPointers.data(), JDIMENSION(rowPointers.size()));
                    }))
                    return failed();
                if (count == 0) {
                    if (ended)
                        fail(QStringLiteral("the JPEG picture cannot be decoded: its rows do not come"));
                    return;
                }
                rowsRead(int(count));
                if (info.output_scanline >= info.output_height) {
                    step = Step::Done;
                    shared.image = turned(shared.image, shared.orientation);
                    shared.done = true;
                    return;
                }
                break;
            }
            case Step::Done:
            case Step::Failed:
                return;
            }
        }
    }

    // The header is read: the size, the kind of colour, the camera's turn and the scale to decode at.
    bool headerRead()
    {
        const qint64 width = info.image_width;
        const qint64 height = info.image_height;
        if (shared.tooLarge(width, height))
            return stopped();
        switch (info.num_components) {
        case 1:
            info.out_color_space = JCS_GRAYSCALE;
            channels = 1;
            break;
        case 3:
#if Q_BYTE_ORDER == Q_LITTLE_ENDIAN
            info.out_color_space = JCS_EXT_BGRX;
#else
            info.out_color_space = JCS_EXT_XRGB;
#endif
            channels = 4;
            break;
        case 4:
            info.out_color_space = JCS_CMYK;
            cmyk = true;
            channels = 4;
            break;
        default:
            fail(QString("the JPEG picture has %1 components: it is neither grey, colour nor CMYK")
                     .arg(info.num_components));
            return false;
        }
        shared.stored = QSize(int(width), int(height));
        for (jpeg_saved_marker_ptr marker = info.marker_list; marker; marker = marker->next) {
            if (marker->marker == JPEG_APP0 + 1 && marker->data_length >= 6 &&
                std::memcmp(marker->data, "Exif\0\0", 6) == 0) {
                shared.orientation = exifOrientation(marker->data + 6, marker->data_length - 6);
                break;
            }
        }
        shared.headerRead = true;
        // A check and a header are set up at the full size, the most memory libjpeg sets up for a picture;
        // the picture at the smallest of 1/8, 1/4, 1/2 and 1 that is not below the box (the fastest
        // scales), then scaled down smoothly.
        if (shared.goal == Goal::Picture) {
            const QSize target = shared.target();
            int eighths = 8;
            for (const int m : {1, 2, 4}) {
                if ((width * m + 7) / 8 >= target.width() && (height * m + 7) / 8 >= target.height()) {
                    eighths = m;
                    break;
                }
            }
            info.scale_num = unsigned(eighths);
            info.scale_denom = 8;
        }
        return true;
    }

    // libjpeg has set up for the rows: the picture and where the rows go.
    bool rowsStart()
    {
        const int width = int(info.output_width);
        const int height = int(info.output_height);
        const QSize target = shared.target();
        shared.image = QImage(target, channels == 1 ? QImage::Format_Grayscale8 : QImage::Format_RGB32);
        if (shared.image.isNull()) {
            fail(QStringLiteral("there is not enough memory for the picture"));
            return false;
        }
        direct = !cmyk && width == target.width() && height == target.height();
        rowPointers.resize(size_t(std::max(1, info.rec_outbuf_height)));
        if (direct)
            return true;
        const size_t rowBytes = size_t(width) * size_t(channels);
        rows.resize(rowPointers.size() * rowBytes);
        for (size_t i = 0; i < rowPointers.size(); ++i)
            rowPointers[i] = rows.data() + i * rowBytes;
        if (!scaler.start(width, height, channels, shared.image)) {
            fail(QStringLiteral("there is not enough memory for the picture"));
            return false;
        }
        return true;
    }

    void rowsRead(int count)
    {
        if (direct)
            return;
        const int width = int(info.output_width);
        for (int i = 0; i < count; ++i) {
            JSAMPROW row = rowPointers[size_t(i)];
            // CMYK as most writers store it, inverted: each colour times its black.
            if (cmyk) {
                auto* pixel = reinterpret_cast<QRgb*>(row);
                for (int x = 0; x < width; ++x) {
                    const unsigned char* p = row + 4 * x;
                    const unsigned k = p[3];
                    pixel[x] = qRgb(int(k * p[0] / 255), int(k * p[1] / 255), int(k * p[2] / 255));
                }
            }
            scaler.add(row);
        }
    }

    bool stopped()
    {
        step = Step::Failed;
        return false;
    }

    void fail(const QString& why)
    {
        shared.fail(why);
        step = Step::Failed;
    }

    // libjpeg, or this decoder through it, stopped.
    void failed()
    {
        switch (stop) {
        case Stop::Scans:
            fail(QString("the JPEG picture has more than %1 scans").arg(PictureDecoder::kMaxScans));
            return;
        case Stop::CutShort:
            fail(QStringLiteral("the JPEG picture is cut short"));
            return;
        case Stop::Cancelled:
            fail(QStringLiteral("cancelled"));
            return;
        case Stop::None:
            break;
        }
        if (trap.manager.msg_code == JERR_NO_BACKING_STORE) {
            fail(tooMuchMemory());
            return;
        }
        char message[JMSG_LENGTH_MAX] = {};
        (*trap.manager.format_message)(reinterpret_cast<j_common_ptr>(&info), message);
        fail(QStringLiteral("the JPEG picture cannot be decoded: ") + QString::fromLatin1(message));
    }

    // What libjpeg would hold for the whole picture: each component's coefficients, two bytes each, in
    // whole groups of its blocks.
    QString tooMuchMemory() const
    {
        qint64 bytes = 0;
        for (int c = 0; c < info.num_components; ++c) {
            const jpeg_component_info& component = info.comp_info[c];
            const auto whole = [](qint64 blocks, qint64 group) {
                return (blocks + group - 1) / group * group;
            };
            bytes += whole(component.width_in_blocks, std::max(1, component.h_samp_factor)) *
                     whole(component.height_in_blocks, std::max(1, component.v_samp_factor)) *
                     qint64(sizeof(JBLOCK));
        }
        const QString what = info.progressive_mode
                                 ? QStringLiteral("progressive JPEG")
                                 : QString("JPEG whose first scan holds %1 of its %2 components")
                                       .arg(info.comps_in_scan)
                                       .arg(info.num_components);
        return QString("the picture takes too much memory to decode whole: %1, %2 x %3 pixels, %4 MB")
            .arg(what)
            .arg(info.image_width)
            .arg(info.image_height)
            .arg(bytes / (1024 * 1024));
    }

    jpeg_decompress_struct info{};
    JpegTrap trap{};
    jpeg_source_mgr source{};
    jpeg_progress_mgr progress{};
    bool created = false;
    Step step = Step::Header;
    Stop stop = Stop::None;
    // The bytes libjpeg has not taken yet, and how many it asked to pass over that have not come.
    std::vector<JOCTET> held;
    size_t toSkip = 0;
    bool ended = false;
    // A header's reading takes no byte after it.
    bool starving = false;

    int channels = 0;
    bool cmyk = false;
    // The rows are decoded straight into the picture.
    bool direct = false;
    std::vector<JSAMPROW> rowPointers;
    std::vector<unsigned char> rows;
    RowScaler scaler;
};

// ---- PNG ----

constexpr quint32 chunkType(const char (&name)[5])
{
    return quint32(quint8(name[0])) << 24 | quint32(quint8(name[1])) << 16 | quint32(quint8(name[2])) << 8 |
           quint32(quint8(name[3]));
}

// The chunks libpng is told to leave unread, should one reach it: all but the picture's own.
const png_byte kUnusedChunks[] = "bKGD\0cHRM\0cICP\0eXIf\0gAMA\0hIST\0iCCP\0iTXt\0oFFs\0pCAL\0pHYs\0sBIT\0"
                                 "sCAL\0sPLT\0sRGB\0sTER\0tEXt\0tIME\0zTXt";
constexpr int kUnusedChunkCount = 19;

class PngEngine final : public PictureDecoder::Engine
{
public:
    explicit PngEngine(PictureDecoder::Shared& shared) : Engine(shared)
    {
        png = png_create_read_struct(PNG_LIBPNG_VER_STRING, this, onError, onWarning);
        if (png)
            info = png_create_info_struct(png);
        if (!png || !info) {
            fail(QStringLiteral("there is not enough memory for the picture"));
            return;
        }
        png_set_user_limits(png, PictureCheck::kMaxSide, PictureCheck::kMaxSide);
        png_set_chunk_cache_max(png, PictureDecoder::kMaxKeptChunks);
        png_set_chunk_malloc_max(png, png_alloc_size_t(PictureDecoder::kMaxChunkBytes));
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
        if (step != Step::Chunks)
            return;
        forward.clear();
        if (!route(data, size))
            return;
        if (!forward.empty()) {
            if (!process(forward.data(), forward.size()))
                return failed();
            if (infoPaused) {
                infoPaused = false;
                if (!infoTaken() || step != Step::Chunks)
                    return;
                // What libpng kept when it paused after the header.
                if (!process(nullptr, 0))
                    return failed();
            }
        }
        if (endReached) {
            completed();
            return;
        }
        if (ended)
            fail(QStringLiteral("the PNG picture is cut short"));
    }

private:
    enum class Step
    {
        Chunks,
        Done,
        Failed
    };

    // Hands the chunks libpng needs to it, as they arrive: the header, the palette, the transparency, the
    // image data, the end, and any unknown critical chunk (which libpng refuses). Every other chunk is
    // passed over without being held: libpng would hold an ancillary chunk whole before it looks at it.
    bool route(const unsigned char* p, size_t n)
    {
        while (n > 0 && !afterEnd) {
            if (signatureLeft > 0) {
                const size_t take = std::min(n, signatureLeft);
                forward.insert(forward.end(), p, p + take);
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
                if (forwarding && type != chunkType("IDAT") && length > PictureDecoder::kMaxChunkBytes) {
                    fail(QString("the PNG picture has a %1 chunk of %2 bytes")
                             .arg(QString::fromLatin1(reinterpret_cast<const char*>(chunkHeader) + 4, 4))
                             .arg(length));
                    return false;
                }
                endChunk = type == chunkType("IEND");
                chunkLeft = quint64(length) + 4; // the data and its check value
                if (forwarding)
                    forward.insert(forward.end(), chunkHeader, chunkHeader + 8);
                continue;
            }
            const size_t take = size_t(std::min<quint64>(n, chunkLeft));
            if (forwarding)
                forward.insert(forward.end(), p, p + take);
            p += take;
            n -= take;
            chunkLeft -= take;
            // What follows the end is left alone, as readers do.
            if (chunkLeft == 0 && endChunk)
                afterEnd = true;
        }
        return true;
    }

    // Hands bytes to libpng: false when it failed. Only plain structures are alive across its jump.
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
    // that what takes memory is set up outside its call.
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
            if (self->interlaced)
                png_set_interlace_handling(png);
        }
        png_read_update_info(png, info);
        if (self->shared.goal == Goal::Picture && png_get_rowbytes(png, info) != self->rowBytes)
            self->rowBytes = 0;
        self->infoPaused = true;
        png_process_data_pause(png, 1);
    }

    static void onRow(png_structp png, png_bytep row, png_uint_32 number, int)
    {
        PngEngine* self = of(png);
        if (!self->ready || !row || number >= self->height)
            return;
        if (self->interlaced)
            png_progressive_combine_row(png, self->whole.get() + size_t(number) * self->rowBytes, row);
        else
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
        // What an interlaced picture is held whole in, whatever the goal: a check refuses what the screens
        // would refuse.
        const qint64 wholeBytes = qint64(rowBytes) * height;
        if (interlaced && wholeBytes > PictureDecoder::kMaxWholeBytes) {
            fail(QString("the picture takes too much memory to decode whole: interlaced PNG, %1 x %2 pixels, "
                         "%3 MB")
                     .arg(width)
                     .arg(height)
                     .arg(wholeBytes / (1024 * 1024)));
            return false;
        }
        if (shared.goal == Goal::Header) {
            step = Step::Done;
            shared.done = true;
            return true;
        }
        // A check takes every row in and keeps none.
        if (shared.goal == Goal::Check)
            return true;
        const QSize target = shared.target();
        shared.image = QImage(target, channels == 1 ? QImage::Format_Grayscale8
                                      : alpha       ? QImage::Format_ARGB32_Premultiplied
                                                    : QImage::Format_RGB32);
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
        // An interlaced picture comes in seven passes over the whole of it.
        if (interlaced) {
            whole.reset(new (std::nothrow) unsigned char[size_t(wholeBytes)]);
            if (!whole) {
                fail(QStringLiteral("there is not enough memory for the picture"));
                return false;
            }
        }
        ready = true;
        return true;
    }

    void completed()
    {
        if (shared.goal == Goal::Picture) {
            if (interlaced) {
                for (png_uint_32 y = 0; y < height; ++y)
                    rowTaken(whole.get() + size_t(y) * rowBytes);
                whole.reset();
            }
        }
        step = Step::Done;
        shared.done = true;
    }

    bool stopped()
    {
        step = Step::Failed;
        return false;
    }

    void fail(const QString& why)
    {
        shared.fail(why);
        step = Step::Failed;
    }

    void failed()
    {
        fail(QStringLiteral("the PNG picture cannot be decoded: ") + QString::fromLatin1(message));
    }

    png_structp png = nullptr;
    png_infop info = nullptr;
    char message[256] = {};
    Step step = Step::Chunks;

    // Where the bytes stand among the chunks.
    size_t signatureLeft = 8;
    unsigned char chunkHeader[8] = {};
    int headerBytes = 0;
    quint64 chunkLeft = 0;
    bool forwarding = false;
    bool endChunk = false;
    bool afterEnd = false;
    std::vector<unsigned char> forward;

    // What the header said, and what libpng has done.
    bool infoPaused = false;
    bool endReached = false;
    png_uint_32 width = 0;
    png_uint_32 height = 0;
    int channels = 1;
    bool alpha = false;
    bool interlaced = false;
    size_t rowBytes = 0;

    // The rows' way to the picture.
    bool ready = false;
    RowScaler scaler;
    std::unique_ptr<unsigned char[]> premultiplied;
    std::unique_ptr<unsigned char[]> whole;
};

} // namespace

PictureDecoder::PictureDecoder(Goal goal, const QSize& box, const std::atomic_bool* cancelled)
    : shared(std::make_unique<Shared>())
{
    shared->goal = goal;
    shared->box = box;
    shared->cancelled = cancelled;
}

PictureDecoder::~PictureDecoder() = default;

void PictureDecoder::feed(const char* data, qint64 size)
{
    if (done || hasFailed() || size <= 0)
        return;
    fed += size;
    const auto* bytes = reinterpret_cast<const unsigned char*>(data);
    // A block large enough goes to the library as it is.
    if (staged.empty() && size_t(size) >= kStep) {
        push(bytes, size_t(size), false);
        return;
    }
    staged.insert(staged.end(), bytes, bytes + size);
    if (staged.size() >= kStep) {
        push(staged.data(), staged.size(), false);
        staged.clear();
    }
}

bool PictureDecoder::finish()
{
    if (!done && !hasFailed()) {
        push(staged.data(), staged.size(), true);
        staged.clear();
    }
    if (!done && failure.isEmpty())
        failure = QStringLiteral("the picture cannot be decoded");
    return done && failure.isEmpty();
}

void PictureDecoder::push(const unsigned char* data, size_t size, bool ended)
{
    if (!engine) {
        static const unsigned char png[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
        if (size >= 2 && data[0] == 0xFF && data[1] == 0xD8) {
            engine = std::make_unique<JpegEngine>(*shared);
        } else if (size >= 8 && std::memcmp(data, png, 8) == 0) {
            engine = std::make_unique<PngEngine>(*shared);
        } else {
            failure = QStringLiteral("the content is not a JPEG or PNG picture");
            return;
        }
    }
    if (shared->isCancelled())
        shared->fail(QStringLiteral("cancelled"));
    else
        engine->run(data, size, ended);
    if (!shared->failure.isEmpty()) {
        failure = shared->failure;
        return;
    }
    if (shared->done) {
        done = true;
        picture = shared->image;
        shared->image = QImage();
        return;
    }
    if (!shared->headerRead && fed >= PictureCheck::kMaxHeaderBytes)
        failure = QString("the picture has no header within %1 bytes").arg(PictureCheck::kMaxHeaderBytes);
}

QSize PictureDecoder::shownSize() const
{
    if (!done)
        return QSize();
    return turnsAQuarter(shared->orientation) ? shared->stored.transposed() : shared->stored;
}
