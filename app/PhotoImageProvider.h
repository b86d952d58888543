#pragma once
// The photos' pictures for the screens, as "image://photo/<the file's path, percent-encoded>". A picture
// is read on a thread of the provider's own, never on the GUI thread, and never decoded at more pixels
// than the screen asks for. Photos are JPEG or PNG, decoded by PictureDecoder through libjpeg-turbo and
// libpng with their own bounds set (the memory a picture holds, the scans, the chunks), so that no
// picture passes them whatever its header says: the download runs the same decoder, so what it keeps is
// what is shown here. A file of any other format, a picture larger than a camera makes, one without its
// header within the bytes a camera puts before it (PictureDecoder::kMaxHeaderBytes), or a JPEG with a
// second frame header is refused; so is a picture cut short, one whose bytes or image data end before its
// last row. Pictures are turned as the camera recorded them. A photo's file is opened once, as a regular
// file (never a link followed, never a pipe waited on), and read through what was opened.

#include <QImage>
#include <QQuickAsyncImageProvider>
#include <QSize>
#include <QString>
#include <QThreadPool>
#include <atomic>

class PhotoImageProvider : public QQuickAsyncImageProvider
{
public:
    // The provider's name in the image addresses.
    static const QString name;

    PhotoImageProvider();
    // Waits for the pictures being read.
    ~PhotoImageProvider() override;

    // requestedSize is a box the picture is fitted in, keeping its shape and never enlarged; a side of 0
    // or less does not bound, and no picture is decoded at more than PictureDecoder::kMaxDecodedPixels.
    // A picture that cannot be shown answers an error, and is logged. A cancelled request stops its
    // decoding at the next row.
    QQuickImageResponse* requestImageResponse(const QString& id, const QSize& requestedSize) override;

    // The image address of a photo's file address; any other address (a picture of the resources) is
    // returned as it is.
    static QString addressOf(const QString& fileUrl);
    // The local path an id of this provider names.
    static QString pathOf(const QString& id);

    // The picture's size as shown (turned as the camera recorded it), from its header and the decoder's
    // set-up for it: the file is read up to its first scan or image data, no further, and no scan is
    // decoded. Invalid, with why, when the header shows no picture that can be shown; the picture itself
    // may still be refused by its reading. It reads the file: never on the GUI thread. Once cancelled is
    // set, it stops and fails.
    static QSize shownSize(const QString& path, QString* why = nullptr,
                           const std::atomic_bool* cancelled = nullptr);
    // The picture, turned, decoded at most at requestedSize (as above), 8 bits a sample; null, with why,
    // when it cannot be shown.
    static QImage read(const QString& path, const QSize& requestedSize, QString* why = nullptr,
                       const std::atomic_bool* cancelled = nullptr);

private:
    QThreadPool pool;
};
