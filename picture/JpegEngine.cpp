#include "JpegEngine.h"

#include "ExifOrientation.h"
#include "RowScaler.h"

#include <algorithm>
#include <atomic>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <functional>
#include <vector>

// clang-format off
#include <jpeglib.h>
#include <jerror.h>
// clang-format on

namespace {

using Goal = PictureDecoding::Goal;

// What every engine has handed to libjpeg: jpegBytesHanded.
std::atomic<qint64> bytesHanded{0};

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

// Warnings (a bad code, a segment of coded data that ends before its blocks) are counted and the picture
// decoded on, as readers do: libjpeg decodes the blocks such a segment leaves out as flat. Bytes that end
// before the picture's end never come here: that picture is cut short.
void jpegEmitMessage(j_common_ptr common, int level)
{
    if (level < 0)
        ++common->err->num_warnings;
}

void jpegOutputMessage(j_common_ptr) {}

class JpegEngine final : public PictureEngine
{
public:
    explicit JpegEngine(PictureState& shared) : PictureEngine(shared, "JPEG")
    {
        // Only fills the manager in: nothing in it can fail.
        info.err = jpeg_std_error(&trap.manager);
        trap.manager.error_exit = jpegErrorExit;
        trap.manager.emit_message = jpegEmitMessage;
        trap.manager.output_message = jpegOutputMessage;
        if (!trapped([this] { jpeg_create_decompress(&info); })) {
            libraryFailed();
            return;
        }
        created = true;
        info.client_data = this;
        // Set again once the header tells what the picture itself takes: libjpeg-turbo refuses to set up
        // whole-picture buffers beyond this (it has no backing store).
        info.mem->max_memory_to_use = long(PictureDecoding::kMaxWholeBytes);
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
        // The camera's Exif block, for its orientation: a segment holds at most 64 KB, and those before
        // the first scan come within the header's bytes. Saving stops once the header is read.
        if (!trapped([this] { jpeg_save_markers(&info, JPEG_APP0 + 1, 0xFFFF); }))
            libraryFailed();
    }

    ~JpegEngine() override
    {
        if (created)
            trapped([this] { jpeg_destroy_decompress(&info); });
    }

    void run(const unsigned char* data, size_t size, bool end) override
    {
        if (isOver())
            return;
        ended = end;
        // What libjpeg asked to pass over goes first; then the fill bytes that go on with a run whose
        // first 0xFF is held: libjpeg reads any number of them as that one.
        size_t from = std::min(toSkip, size);
        toSkip -= from;
        if (inRun)
            from += fillBytes(data + from, size - from);
        // Nothing new for libjpeg: it would stop where it stands, waiting for more. Once none come, and it
        // has nothing left to read, the picture ends there.
        if (from == size) {
            if (!ended)
                return;
            if (held.empty()) {
                stop = Stop::CutShort;
                return libraryFailed();
            }
        }
        // What libjpeg has not taken yet goes first: it starts again from there. With nothing left over,
        // it reads the block where it is.
        if (held.empty()) {
            source.next_input_byte = data + from;
            source.bytes_in_buffer = size - from;
        } else {
            if (from < size)
                held.insert(held.end(), data + from, data + size);
            source.next_input_byte = held.data();
            source.bytes_in_buffer = held.size();
        }
        bytesHanded.fetch_add(qint64(source.bytes_in_buffer), std::memory_order_relaxed);
        advance();
        keepLeft();
    }

private:
    enum class Step
    {
        Header,
        Start,
        Rows,
        PassScan,
        AfterScan,
        Finish
    };
    static constexpr JDIMENSION kNoFrame = 0xFFFFFFFF;
    static constexpr JOCTET kStartOfImage = 0xD8;
    // The lowest marker code with a segment, the first frame header's. libjpeg refuses a code below it
    // where it reads markers, and passes over one where it looks for a restart marker.
    static constexpr int kFirstFrame = 0xC0;
    // The most bytes libjpeg may leave unread while it waits for more: a segment is at most 65535 bytes
    // after its marker, and what one group of blocks codes is far less.
    static constexpr size_t kMostHeld = 2 * (0xFFFF + 2);
    // Why decoding was stopped by this engine rather than by libjpeg.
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

    // No more bytes for now: libjpeg suspends and takes up again from where it last stood. Once the bytes
    // have ended before the picture did, it is cut short.
    static boolean fill(j_decompress_ptr decompress)
    {
        JpegEngine* self = of(reinterpret_cast<j_common_ptr>(decompress));
        if (self->starving || !self->ended)
            return FALSE;
        self->stop = Stop::CutShort;
        std::longjmp(self->trap.jump, 1);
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
        if (reinterpret_cast<j_decompress_ptr>(common)->input_scan_number > PictureDecoding::kMaxScans)
            self->stop = Stop::Scans;
        else if (self->shared.isCancelled())
            self->stop = Stop::Cancelled;
        else
            return self->passOverUnusedScan();
        std::longjmp(self->trap.jump, 1);
    }

    // A component decoded at one pixel a block takes only the first coefficient of each block, as a
    // thumbnail of a progressive picture does: a scan of its other coefficients changes nothing of the
    // picture. While libjpeg takes such a picture in, before the rows, the coded data of such a scan is
    // passed over to the next marker, as a check passes over the data of a picture of one scan: where
    // the decoding of its blocks stops too, and reads on from, whatever the bytes (libjpeg refuses nothing
    // in the coded data of a scan). Its decoding then meets that marker at once. Each scan's header,
    // and every marker, is still read by libjpeg.
    void passOverUnusedScan()
    {
        if (step != Step::Start || shared.goal != Goal::Picture || !info.progressive_mode || info.Ss == 0 ||
            info.comps_in_scan != 1 || info.restart_interval != 0 || passedScan == info.input_scan_number)
            return;
#if JPEG_LIB_VERSION >= 70
        const int pixels =
            std::max(info.cur_comp_info[0]->DCT_h_scaled_size, info.cur_comp_info[0]->DCT_v_scaled_size);
#else
        const int pixels = info.cur_comp_info[0]->DCT_scaled_size;
#endif
        if (pixels == 1 && passToEndOfScan())
            passedScan = info.input_scan_number;
    }

    void advance()
    {
        while (!isOver()) {
            switch (step) {
            case Step::Header: {
                int read = JPEG_SUSPENDED;
                if (!trapped([&] { read = jpeg_read_header(&info, TRUE); }))
                    return libraryFailed();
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
                // A picture of several scans is taken in whole here, every scan of it, to its end.
                boolean started = FALSE;
                if (!trapped([&] { started = jpeg_start_decompress(&info); }))
                    return libraryFailed();
                if (!started && !starving)
                    return;
                boolean complete = FALSE;
                if (shared.goal == Goal::Check && !trapped([&] { complete = jpeg_input_complete(&info); }))
                    return libraryFailed();
                if (shared.goal == Goal::Header || complete) {
                    completed();
                    return;
                }
                if (shared.goal == Goal::Check && info.restart_interval == 0) {
                    step = Step::PassScan;
                    break;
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
                    return libraryFailed();
                if (count == 0)
                    return;
                rowsRead(int(count));
                if (info.output_scanline >= info.output_height)
                    step = Step::Finish;
                break;
            }
            case Step::PassScan: {
                // A check of a picture of one scan holds nothing of it whole and keeps no row: libjpeg
                // would decode the whole scan only to reach what follows it. libjpeg never refuses the
                // coded data of a sequential scan (a bad code is a warning, its blocks come out flat, and
                // a marker where blocks are still due ends the scan with the rest flat), so only the
                // bytes around the scan decide whether the picture is kept. The coded data is passed over
                // up to the first marker that is not a restart, and libjpeg reads what follows as a
                // stream of its own (tables, segments, the end marker), as it reads what follows a scan:
                // where the decoding of the rows stops too, and reads on from, whatever the bytes. With
                // restart intervals, libjpeg passes over a marker it does not know within the scan and
                // refuses one after it, which only counting the blocks tells apart: such a picture's rows
                // are decoded.
                if (!passToEndOfScan()) {
                    if (!ended)
                        return;
                    stop = Stop::CutShort;
                    return libraryFailed();
                }
                std::vector<JOCTET> rest{0xFF, kStartOfImage};
                rest.insert(rest.end(), source.next_input_byte,
                            source.next_input_byte + source.bytes_in_buffer);
                held.swap(rest);
                source.next_input_byte = held.data();
                source.bytes_in_buffer = held.size();
                if (!trapped([this] { jpeg_abort_decompress(&info); }))
                    return libraryFailed();
                // No frame header writes this width: one read after the scan is seen by it.
                info.image_width = kNoFrame;
                step = Step::AfterScan;
                break;
            }
            case Step::AfterScan: {
                int read = JPEG_SUSPENDED;
                const bool ran = trapped([&] { read = jpeg_read_header(&info, FALSE); });
                if (info.image_width != kNoFrame) {
                    fail(QStringLiteral("the JPEG picture has a second frame header"));
                    return;
                }
                if (!ran) {
                    // A scan without a frame header here is one scan more than the picture has, as
                    // libjpeg says it after the rows of a picture.
                    if (trap.manager.msg_code == JERR_SOS_NO_SOF)
                        trap.manager.msg_code = JERR_EOI_EXPECTED;
                    return libraryFailed();
                }
                if (read == JPEG_SUSPENDED)
                    return;
                completed();
                return;
            }
            case Step::Finish: {
                // What follows the rows is read up to the end marker: a frame header there is refused by
                // libjpeg. Its whole-picture buffers go with it.
                if (info.unread_marker == 0)
                    passToMarker();
                boolean finished = FALSE;
                if (!trapped([&] { finished = jpeg_finish_decompress(&info); }))
                    return libraryFailed();
                if (!finished)
                    return;
                if (shared.goal == Goal::Picture)
                    scaler.release();
                completed();
                return;
            }
            }
        }
    }

    // After the rows of a picture of one scan, libjpeg looks for the next marker and drops every byte
    // before it, and every stuffed zero, one at a time: they are passed over here at once, up to the
    // first 0xFF that may start a marker, which libjpeg then reads itself.
    void passToMarker()
    {
        const JOCTET* p = source.next_input_byte;
        size_t n = source.bytes_in_buffer;
        while (n > 0) {
            const void* ff = std::memchr(p, 0xFF, n);
            if (!ff) {
                p += n;
                n = 0;
                break;
            }
            const size_t at = size_t(static_cast<const JOCTET*>(ff) - p);
            size_t after = at;
            while (after < n && p[after] == 0xFF)
                ++after;
            if (after == n || p[after] != 0x00) {
                p += at;
                n -= at;
                break;
            }
            p += after + 1;
            n -= after + 1;
        }
        source.next_input_byte = p;
        source.bytes_in_buffer = n;
    }

    // Passes over the coded data of a scan and the restart markers in it: true once the next marker
    // stands first, false when more bytes are needed.
    bool passToEndOfScan()
    {
        for (;;) {
            passToMarker();
            const JOCTET* p = source.next_input_byte;
            const size_t n = source.bytes_in_buffer;
            size_t code = 0;
            while (code < n && p[code] == 0xFF)
                ++code;
            if (code == n)
                return false;
            if (p[code] < JPEG_RST0 || p[code] > JPEG_RST0 + 7)
                return true;
            source.next_input_byte = p + code + 1;
            source.bytes_in_buffer = n - code - 1;
        }
    }

    // The header is read: the size, the kind of colour, the camera's turn, the scale to decode at and the
    // memory libjpeg may take.
    bool headerRead()
    {
        const qint64 width = info.image_width;
        const qint64 height = info.image_height;
        if (shared.tooLarge(width, height))
            return stopped();
        if (info.arith_code) {
            fail(QStringLiteral(
                "the JPEG picture is arithmetic-coded, which libjpeg cannot decode as its bytes arrive"));
            return false;
        }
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
        // Segments after the first scan are passed over, not held.
        if (!trapped([this] { jpeg_save_markers(&info, JPEG_APP0 + 1, 0); })) {
            libraryFailed();
            return false;
        }
        shared.headerRead = true;
        // The scale: a picture at the smallest of 1/8, 1/4, 1/2 and 1 that is not below the box (the
        // fastest scales), then scaled down smoothly. A header and a picture of several scans for a check
        // are set up at the full size, the most memory libjpeg sets up for a picture; a picture of one scan
        // is checked at 1/8, as libjpeg holds none of it whole at any size, and its rows, when they are
        // read, are read only to reach its end.
        const QSize target = shared.target();
        int eighths = 8;
        if (shared.goal == Goal::Picture) {
            for (const int m : {1, 2, 4}) {
                if ((width * m + 7) / 8 >= target.width() && (height * m + 7) / 8 >= target.height()) {
                    eighths = m;
                    break;
                }
            }
        } else if (shared.goal == Goal::Check) {
            boolean scans = TRUE;
            if (!trapped([&] { scans = jpeg_has_multiple_scans(&info); })) {
                libraryFailed();
                return false;
            }
            if (!scans)
                eighths = 1;
        }
        info.scale_num = unsigned(eighths);
        info.scale_denom = 8;
        if (!trapped([this] { jpeg_calc_output_dimensions(&info); })) {
            libraryFailed();
            return false;
        }
        // What this engine holds beside libjpeg, counted alike whatever box the picture is asked in (for
        // the largest a screen asks for at least): the picture, its way there, and a group of rows, at most
        // two of its full width. libjpeg gets the rest of the bound.
        const QImage::Format format = channels == 1 ? QImage::Format_Grayscale8 : QImage::Format_RGB32;
        reserved = pictureMemory(format) + 2 * qint64(width) * channels;
        if (reserved >= PictureDecoding::kMaxWholeBytes) {
            tooMuchMemory(QStringLiteral("JPEG"), reserved);
            return false;
        }
        info.mem->max_memory_to_use = long(PictureDecoding::kMaxWholeBytes - reserved);
        return true;
    }

    // libjpeg has set up for the rows: the picture and where the rows go. A check's rows go to a
    // scratch group of rows, and nowhere else.
    bool rowsStart()
    {
        const int width = int(info.output_width);
        const int height = int(info.output_height);
        rowPointers.resize(size_t(std::max(1, info.rec_outbuf_height)));
        if (shared.goal == Goal::Picture) {
            const QSize target = shared.target();
            shared.image = clearedPicture(shared.shown(target),
                                          channels == 1 ? QImage::Format_Grayscale8 : QImage::Format_RGB32);
            if (shared.image.isNull()) {
                fail(QStringLiteral("there is not enough memory for the picture"));
                return false;
            }
            direct = !cmyk && shared.orientation == 1 && width == target.width() && height == target.height();
            if (direct)
                return true;
        }
        const size_t rowBytes = size_t(width) * size_t(channels);
        rows.resize(rowPointers.size() * rowBytes);
        for (size_t i = 0; i < rowPointers.size(); ++i)
            rowPointers[i] = rows.data() + i * rowBytes;
        if (shared.goal == Goal::Picture &&
            !scaler.start(width, height, channels, shared.image, shared.orientation)) {
            fail(QStringLiteral("there is not enough memory for the picture"));
            return false;
        }
        return true;
    }

    void rowsRead(int count)
    {
        if (direct || shared.goal != Goal::Picture)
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

    // libjpeg, or this engine through it, stopped.
    void libraryFailed()
    {
        switch (stop) {
        case Stop::Scans:
            fail(QString("the JPEG picture has more than %1 scans").arg(PictureDecoding::kMaxScans));
            return;
        case Stop::CutShort:
            fail(QStringLiteral("the JPEG picture is cut short: no end marker"));
            return;
        case Stop::Cancelled:
            fail(QStringLiteral("cancelled"));
            return;
        case Stop::None:
            break;
        }
        switch (trap.manager.msg_code) {
        case JERR_NO_BACKING_STORE:
            tooMuchMemory(wholeKind(), wholeBytes() + reserved);
            return;
        case JERR_SOF_DUPLICATE:
            // One picture has one frame: a second one would describe other pixels than the first.
            fail(QStringLiteral("the JPEG picture has a second frame header"));
            return;
        default:
            break;
        }
        char message[JMSG_LENGTH_MAX] = {};
        if (!trapped([&] { (*trap.manager.format_message)(reinterpret_cast<j_common_ptr>(&info), message); }))
            message[0] = '\0';
        failed(QString::fromLatin1(message));
    }

    // How many fill bytes (0xFF) the bytes start with.
    static size_t fillBytes(const JOCTET* p, size_t n)
    {
        size_t count = 0;
        while (count < n && p[count] == 0xFF)
            ++count;
        return count;
    }

    // Keeps what libjpeg has not taken yet: it starts again from there once more bytes come. Where it
    // stands outside every segment (looking for a marker, or in coded data, where it reads 0xFF 0xFF ...
    // 0xFF x as 0xFF x), each run of fill bytes is kept as one 0xFF, and what comes on with the last run
    // is dropped as it arrives. So libjpeg takes each byte up again only while a segment (at most 65535
    // bytes and its marker) or a group of blocks waits for its last bytes, whatever the bytes are.
    void keepLeft()
    {
        const size_t n = source.bytes_in_buffer;
        if (isOver() || n == 0) {
            held.clear();
            inRun = false;
            source.next_input_byte = nullptr;
            source.bytes_in_buffer = 0;
            return;
        }
        const JOCTET* left = source.next_input_byte;
        // What is left may already be held: what had waited, and the stream that follows a passed scan.
        const bool inHeld = !held.empty() && !std::less<const JOCTET*>()(left, held.data()) &&
                            std::less<const JOCTET*>()(left, held.data() + held.size());
        if (!inHeld)
            held.resize(n);
        JOCTET* out = held.data();
        // libjpeg stands in a segment once it has read the marker of one (a frame, a scan, tables, an
        // application's segment). Any other marker it has read (a restart, or a code that is no marker)
        // leaves it looking for the next marker.
        const int marker = info.unread_marker;
        const bool outsideSegments =
            step == Step::PassScan || marker < kFirstFrame || (marker >= JPEG_RST0 && marker <= JPEG_EOI);
        if (!outsideSegments) {
            std::memmove(out, left, n);
            out += n;
        } else {
            for (size_t i = 0; i < n;) {
                const JOCTET c = left[i];
                *out++ = c;
                i += c == 0xFF ? fillBytes(left + i, n - i) : 1;
            }
        }
        held.resize(size_t(out - held.data()));
        inRun = outsideSegments && held.back() == 0xFF;
        source.next_input_byte = held.data();
        source.bytes_in_buffer = held.size();
        if (held.size() > kMostHeld)
            fail(QString("the JPEG picture leaves libjpeg waiting with more than %1 bytes unread, more than "
                         "any segment holds")
                     .arg(kMostHeld));
    }

    // What libjpeg would hold for the whole picture: each component's coefficients, two bytes each, in
    // whole groups of its blocks.
    qint64 wholeBytes() const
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
        return bytes;
    }

    QString wholeKind() const
    {
        return info.progressive_mode ? QStringLiteral("progressive JPEG")
                                     : QString("JPEG whose first scan holds %1 of its %2 components")
                                           .arg(info.comps_in_scan)
                                           .arg(info.num_components);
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
    // held ends in a run of fill bytes outside every segment: more of them are dropped as they come.
    bool inRun = false;
    bool ended = false;
    // A header's reading takes no byte after it.
    bool starving = false;
    // The last scan whose coded data was passed over, unused.
    int passedScan = 0;
    // The memory this engine takes beside libjpeg's.
    qint64 reserved = 0;

    int channels = 0;
    bool cmyk = false;
    // The rows are decoded straight into the picture.
    bool direct = false;
    std::vector<JSAMPROW> rowPointers;
    std::vector<unsigned char> rows;
    RowScaler scaler;
};

} // namespace

qint64 jpegBytesHanded()
{
    return bytesHanded.load(std::memory_order_relaxed);
}

std::unique_ptr<PictureEngine> makeJpegEngine(PictureState& shared)
{
    return std::make_unique<JpegEngine>(shared);
}
