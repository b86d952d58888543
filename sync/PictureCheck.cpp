/*
 * Follows the structure of a JPEG or PNG picture while its bytes arrive in pieces of any size,
 * without decoding pixels. feed limits how far the header is searched for, run passes over bytes
 * that carry nothing needed, and jpegByte or pngByte takes the others one at a time. The state,
 * the counters and the collected fields live in the object, so a marker or length may be split
 * between two pieces. Broken and Done are final. isRefused can be asked midway; isWhole gives the
 * verdict once the last piece is in.
 */
#include "PictureCheck.h"

#include <algorithm>
#include <cstring>

namespace {

const unsigned char kPngSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};

// Packs the letters first to last from the high byte down, the order in which bigEndian reads a
// chunk's type, so the two compare directly: "IHDR" is 0x49484452.
constexpr quint32 chunkCode(const char (&name)[5])
{
    return quint32(quint8(name[0])) << 24 | quint32(quint8(name[1])) << 16 | quint32(quint8(name[2])) << 8 |
           quint32(quint8(name[3]));
}
const quint32 kIhdr = chunkCode("IHDR");
const quint32 kIdat = chunkCode("IDAT");
const quint32 kIend = chunkCode("IEND");

constexpr unsigned char kEndOfImage = 0xD9;
constexpr unsigned char kStartOfScan = 0xDA;

// The frame headers (baseline, progressive, lossless, arithmetic): the segments that give the size.
bool isFrame(quint32 marker)
{
    // C4, C8 and CC lie inside the range but are no frame headers; taken for one, a table segment
    // would be read as a picture size.
    return marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
}

// The bytes of a frame header and of an IHDR chunk that are read.
constexpr int kFrameFields = 6;   // precision, height, width, components; then three bytes each
constexpr int kHeaderFields = 13; // width, height, bit depth, colour type, compression, filter, interlace

bool isRestart(unsigned char marker)
{
    // These stand inside the coded data without ending it, and have no length after them.
    return marker >= 0xD0 && marker <= 0xD7;
}

quint32 bigEndian(const unsigned char* b, int n)
{
    quint32 v = 0;
    // The bytes 0x07 0x80 give 7 * 256 + 128 = 1920. At most four bytes are asked for, which just
    // fill the 32 bits.
    for (int i = 0; i < n; ++i)
        v = v << 8 | b[i];
    return v;
}

} // namespace

void PictureCheck::broken(const char* why)
{
    // Final: run returns at once in this state. Callers pass literals, since the text is read only
    // later, by isRefused or isWhole.
    state = State::Broken;
    fault = why;
}

bool PictureCheck::isCameraSized(qint64 width, qint64 height)
{
    // The sides are tested before the product: two PNG sides near 2^32 would overflow 64 bits if
    // multiplied first. A side of zero passes here and is refused in isWhole.
    return width <= kMaxSide && height <= kMaxSide && width * height <= kMaxPixels;
}

void PictureCheck::headerRead(qint64 width, qint64 height)
{
    // Refused at the header, before the rest arrives; kept only once it passed.
    if (!isCameraSized(width, height)) {
        refusal = QString("the picture is larger than a camera makes: %1 x %2 pixels").arg(width).arg(height);
        state = State::Broken;
        return;
    }
    description.width = width;
    description.height = height;
    // Lifts the search limit in feed; from now on pieces of any length go straight to run.
    sawHeader = true;
}

void PictureCheck::feed(const char* data, qint64 size)
{
    const auto* p = reinterpret_cast<const unsigned char*>(data);
    // A negative size counts as an empty piece.
    const unsigned char* const end = p + std::max<qint64>(size, 0);
    if (sawHeader) {
        run(p, end);
        return;
    }
    // Before the header, no more than its bound is looked through.
    const unsigned char* const stop = p + std::min<qint64>(end - p, kMaxHeaderBytes - beforeHeader);
    run(p, stop);
    // beforeHeader never passes the limit. With 10 bytes of it left and a piece of 4096, only 10
    // are run; if they complete the header the other 4086 follow, otherwise the picture is
    // refused.
    beforeHeader += stop - p;
    if (sawHeader) {
        run(stop, end);
    } else if (beforeHeader >= kMaxHeaderBytes && awaitsHeader()) {
        refusal = QString("the picture has no header within %1 bytes").arg(kMaxHeaderBytes);
        state = State::Broken;
    }
}

void PictureCheck::run(const unsigned char* p, const unsigned char* const end)
{
    while (p < end) {
        switch (state) {
        // Bytes after the end marker or end chunk are not looked at, so trailing data does not
        // spoil a whole picture.
        case State::Done:
        case State::Broken:
            return;
        case State::MarkerCode:
        case State::EntropyFF:
            // Fill bytes before a marker, passed over in a run.
            while (p < end && *p == 0xFF)
                ++p;
            if (p == end)
                return;
            break;
        case State::Entropy: {
            // Coded data runs until a marker; only 0xFF bytes matter.
            const void* ff = std::memchr(p, 0xFF, size_t(end - p));
            if (!ff)
                return;
            p = static_cast<const unsigned char*>(ff) + 1;
            // The state remembers the 0xFF, so its code may be the first byte of the next piece.
            state = State::EntropyFF;
            continue;
        }
        case State::SegmentBody:
        case State::ChunkBody: {
            // Bytes that carry nothing looked at are passed over whole; the last one ends the segment.
            int wanted = 0;
            if (state == State::ChunkBody)
                wanted = code == kIhdr ? kHeaderFields : 0;
            else if (isFrame(code))
                wanted = kFrameFields;
            // Stops one byte short so that jpegByte or pngByte sees the last byte and closes the
            // segment. With 1000 remaining and 400 at hand, 400 are skipped and 600 stay; with
            // 5000 at hand, 999 are skipped.
            if (fieldCount >= wanted && remaining > 1) {
                const quint64 skip = std::min<quint64>(remaining - 1, quint64(end - p));
                p += skip;
                remaining -= skip;
                continue;
            }
            break;
        }
        default:
            break;
        }
        const unsigned char c = *p++;
        // While the format is still unknown the byte goes to jpegByte, which decides by the first
        // one.
        if (description.format == Header::Format::Png)
            pngByte(c);
        else
            jpegByte(c);
    }
}

void PictureCheck::jpegByte(unsigned char c)
{
    switch (state) {
    case State::Signature:
        head[headSize++] = c;
        // headSize is already 1 here, so pngByte goes on with the second byte of the signature.
        if (head[0] == kPngSignature[0]) {
            description.format = Header::Format::Png;
            state = State::Signature;
            return;
        }
        if (head[0] != 0xFF) {
            broken("the content is not a JPEG or PNG picture");
        } else if (headSize == 2) {
            if (c != 0xD8) {
                broken("the content is not a JPEG or PNG picture");
            } else {
                description.format = Header::Format::Jpeg;
                state = State::MarkerStart;
            }
        }
        return;
    case State::MarkerStart:
        if (c == 0xFF)
            state = State::MarkerCode;
        else
            broken("the JPEG picture has bytes outside its segments");
        return;
    case State::MarkerCode:
        if (c == 0xFF) // fill bytes before a marker
            return;
        if (c == 0x00)
            broken("the JPEG picture has bytes outside its segments");
        else
            jpegMarker(c);
        return;
    case State::SegmentLength:
        length = length << 8 | c;
        if (++lengthBytes < 2)
            return;
        // The length counts its own two bytes: 0x00 0x10 is 16, which leaves 14 of content. Below
        // 2 the subtraction would wrap.
        if (length < 2) {
            broken("the JPEG picture has a segment of a wrong length");
            return;
        }
        length -= 2;
        remaining = length;
        fieldCount = 0;
        state = State::SegmentBody;
        if (remaining > 0)
            return;
        break; // an empty segment ends here
    case State::SegmentBody:
        if (isFrame(code) && fieldCount < kFrameFields)
            fields[fieldCount++] = c;
        if (--remaining > 0)
            return;
        break;
    case State::EntropyFF:
        // In coded data 0xFF 0x00 stands for a plain 0xFF byte, and a restart marker lets the data
        // go on. Another marker ends the scan; a later scan segment brings the state back to
        // Entropy.
        if (c == 0x00 || isRestart(c))
            state = State::Entropy;
        else if (c != 0xFF)
            jpegMarker(c);
        return;
    default:
        return;
    }

    // The segment is complete.
    if (isFrame(code) && !frameRead())
        return;
    // Coded data follows the scan's segment directly and has no length, so only a marker can end
    // it.
    if (code == kStartOfScan) {
        if (!sawFrame) {
            broken("the JPEG picture has a scan before its frame header");
            return;
        }
        sawScan = true;
        state = State::Entropy;
        return;
    }
    state = State::MarkerStart;
}

bool PictureCheck::frameRead()
{
    // Every field is checked before anything of it is kept.
    if (fieldCount < kFrameFields) {
        broken("the JPEG picture has a frame header too short");
        return false;
    }
    const int count = fields[5];
    // length no longer holds its own two bytes: three components need 6 + 3 * 3 = 15. A longer
    // header is accepted.
    if (count == 0 || length < quint64(kFrameFields + 3 * count)) {
        broken("the JPEG picture has a frame header too short");
        return false;
    }
    sawFrame = true;
    // JPEG gives the height first, at offset 1, and the width at offset 3. headerRead may refuse
    // the size, hence the state as the answer.
    headerRead(bigEndian(fields + 3, 2), bigEndian(fields + 1, 2));
    return state != State::Broken;
}

void PictureCheck::jpegMarker(unsigned char marker)
{
    if (marker == kEndOfImage) {
        // An end marker counts only after a scan, so a picture of tables alone is not taken as
        // whole.
        if (sawScan)
            state = State::Done;
        else
            broken("the JPEG picture ends before its image data");
        return;
    }
    if (marker == 0xD8) {
        broken("the JPEG picture starts again inside itself");
        return;
    }
    // One picture has one frame: a second one would describe other pixels than the first.
    if (isFrame(marker) && sawFrame) {
        broken("the JPEG picture has a second frame header");
        return;
    }
    // Reading a length here would swallow the marker that follows.
    if (marker == 0x01 || isRestart(marker)) { // markers without a segment
        state = State::MarkerStart;
        return;
    }
    code = marker;
    // jpegByte shifts the length in byte by byte, so it has to start from zero.
    length = 0;
    remaining = 0;
    lengthBytes = 0;
    state = State::SegmentLength;
}

void PictureCheck::pngByte(unsigned char c)
{
    switch (state) {
    case State::Signature:
        head[headSize] = c;
        if (c != kPngSignature[headSize]) {
            broken("the content is not a JPEG or PNG picture");
            return;
        }
        if (++headSize == 8) {
            // fields serves for chunk headers and for the IHDR content alike, so the count goes
            // back to zero at each change.
            fieldCount = 0;
            state = State::ChunkHeader;
        }
        return;
    case State::ChunkHeader:
        fields[fieldCount++] = c;
        if (fieldCount == 8)
            pngChunkStarts();
        return;
    case State::ChunkBody:
        if (code == kIhdr && fieldCount < kHeaderFields)
            fields[fieldCount++] = c;
        // remaining starts at 4 or more, because the check value is counted in, so this cannot go
        // below zero even for an empty chunk.
        if (--remaining > 0)
            return;
        break;
    default:
        return;
    }

    // The chunk and its check value are complete.
    if (code == kIhdr) {
        // Set before the size is judged; pngChunkStarts refuses a second IHDR by it.
        sawFrame = true;
        headerRead(bigEndian(fields, 4), bigEndian(fields + 4, 4));
        if (state == State::Broken)
            return;
    } else if (code == kIdat) {
        sawImageData = true;
    } else if (code == kIend) {
        if (sawImageData)
            state = State::Done;
        else
            broken("the PNG picture ends before its image data");
        return;
    }
    fieldCount = 0;
    state = State::ChunkHeader;
}

void PictureCheck::pngChunkStarts()
{
    length = bigEndian(fields, 4);
    code = bigEndian(fields + 4, 4);
    if (length > 0x7FFFFFFF) {
        broken("the PNG picture has a chunk of a wrong length");
        return;
    }
    // The first chunk has to be IHDR, and the next test allows it once only, with exactly 13
    // bytes, so the size fields are complete when pngByte reads them.
    if (!sawFrame && code != kIhdr) {
        broken("the PNG picture does not begin with its header");
        return;
    }
    if (code == kIhdr && (sawFrame || length != 13)) {
        broken("the PNG picture has a wrong header");
        return;
    }
    // An IHDR gives 13 + 4 = 17, an empty IEND gives 4.
    remaining = length + 4; // the data and its check value
    fieldCount = 0;
    state = State::ChunkBody;
}

bool PictureCheck::isRefused(QString* why) const
{
    // False means only that nothing wrong has been seen so far; a picture cut short is found by
    // isWhole.
    if (state != State::Broken)
        return false;
    if (why)
        *why = refusal.isEmpty() ? QString::fromLatin1(fault) : refusal;
    return true;
}

bool PictureCheck::isWhole(QString* why) const
{
    // A refusal for size or for a missing header sets no fault, so it has to be answered before
    // fault is used as the reason.
    if (state == State::Broken && !refusal.isEmpty()) {
        if (why)
            *why = refusal;
        return false;
    }
    const char* reason = nullptr;
    // The first reason that fits wins: content that broke off inside the signature is called no
    // picture, not one cut short.
    if (state == State::Broken)
        reason = fault;
    else if (description.format == Header::Format::Unknown || state == State::Signature)
        reason = "the content is not a JPEG or PNG picture";
    else if (state != State::Done)
        reason = description.format == Header::Format::Png ? "the PNG picture is cut short: no end chunk"
                                                           : "the JPEG picture is cut short: no end marker";
    else if (description.width == 0 || description.height == 0)
        reason = "the picture has no size";
    // On success why is left as the caller had it.
    if (reason && why)
        *why = QString::fromLatin1(reason);
    return !reason;
}
