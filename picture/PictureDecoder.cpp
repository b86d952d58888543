#include "PictureDecoder.h"

#include "JpegEngine.h"
#include "PictureEngine.h"
#include "PngEngine.h"

#include <cstring>

namespace {

// The bytes handed to a library at once: a block arriving byte by byte would make it start a segment
// again for each byte.
constexpr size_t kStep = 16 * 1024;

} // namespace

PictureDecoder::PictureDecoder(Goal goal, const QSize& box, const std::atomic_bool* cancelled)
    : shared(std::make_unique<PictureState>())
{
    shared->goal = goal;
    // A header and a check answer for the largest picture a screen asks for.
    shared->box = goal == Goal::Picture ? box : QSize(kMaxShownSide, kMaxShownSide);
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
            engine = makeJpegEngine(*shared);
        } else if (size >= 8 && std::memcmp(data, png, 8) == 0) {
            engine = makePngEngine(*shared);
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
    if (!shared->headerRead && fed >= kMaxHeaderBytes)
        failure = QString("the picture has no header within %1 bytes").arg(kMaxHeaderBytes);
}

QSize PictureDecoder::shownSize() const
{
    if (!done)
        return QSize();
    return shared->shown(shared->stored);
}
