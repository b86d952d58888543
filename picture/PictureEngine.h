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
    // The picture as it is decoded: as stored, then turned as shown once whole.
    QImage image;

    bool isCancelled() const { return cancelled && cancelled->load(); }
    // The size it is decoded at, in the picture as stored.
    QSize target() const;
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
