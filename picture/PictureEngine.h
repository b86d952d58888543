#pragma once
// What the decoder of one format (JpegEngine, PngEngine) shares with PictureDecoder, and the part of
// their work that does not depend on the format: how a decoding ends, the picture's memory and its bound.

#include "PictureDecoding.h"

#include <QImage>
#include <QSize>
#include <QString>
#include <atomic>

// The state of one decoding, shared by the decoder and its engine.
struct PictureState
{
    PictureDecoding::Goal goal = PictureDecoding::Goal::Picture;
    // The box the picture is fitted in: the asked one, or for a header and a check the largest a screen
    // asks for.
    QSize box;
    const std::atomic_bool* cancelled = nullptr;

    bool headerRead = false;
    QSize stored;
    int orientation = 1;
    bool done = false;
    QString failure;
    // The picture as shown: each row goes where the camera's turn puts it as it is decoded.
    QImage image;

    bool isCancelled() const { return cancelled && cancelled->load(); }
    // The size it is decoded at, in the picture as stored.
    QSize target() const;
    // The size a picture's memory is judged at, in the picture as stored: fitted in the largest box a
    // screen asks for, or the size it is decoded at when that is larger. A thumbnail, a preview, a header
    // and a check of one picture are then refused or passed alike, though a thumbnail is decoded small.
    QSize judged() const;
    // A size in the picture as stored, as shown.
    QSize shown(const QSize& size) const;
    void fail(const QString& why)
    {
        if (failure.isEmpty())
            failure = why;
    }
    // Refuses a picture larger than a camera makes: true when it did.
    bool tooLarge(qint64 width, qint64 height);
};

class PictureEngine
{
public:
    PictureEngine(PictureState& shared, const char* format) : shared(shared), format(format) {}
    virtual ~PictureEngine() = default;
    PictureEngine(const PictureEngine&) = delete;
    PictureEngine& operator=(const PictureEngine&) = delete;
    // Takes size more bytes; ended: none come after them.
    virtual void run(const unsigned char* data, size_t size, bool ended) = 0;

    // The bytes of a picture of that size and format, its rows as QImage lays them out.
    static qint64 pictureBytes(const QSize& size, QImage::Format format);
    // A picture whose every byte is zero before a row goes in; null when there is no memory for it.
    static QImage clearedPicture(const QSize& size, QImage::Format format);
    // What the picture holds, with its way there (the sums of its scaling, the rows of its turn), counted
    // at the size it is decoded at and at the judged size, the larger of the two: the rows come at
    // rowSize (the sums count for any other size), or at a size of their own (they count always).
    qint64 pictureMemory(QImage::Format format, const QSize& rowSize = QSize()) const;

protected:
    bool isOver() const { return over; }
    // The goal was reached.
    void completed();
    // Stopped, with the reason already given: false, for returning.
    bool stopped();
    void fail(const QString& why);
    // The library refused the picture, in its own words.
    void failed(const QString& message);
    // Refuses what would take more memory than the bound: what of the picture (its kind), and the bytes.
    void tooMuchMemory(const QString& what, qint64 bytes);

    PictureState& shared;

private:
    const char* const format;
    bool over = false;
};
