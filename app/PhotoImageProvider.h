#pragma once
// The photos' pictures for the screens, as "image://photo/<the file's path, percent-encoded>". A picture
// is read on a thread of the provider's own, never on the GUI thread, and never decoded at more pixels
// than the screen asks for: its header is read first, through the check the download uses
// (PictureCheck), within the bytes that check looks through for it (PictureCheck::kMaxHeaderBytes). Photos
// are JPEG or PNG: a file of any other format, a picture larger than a camera makes, or one its reader would
// first decode whole into more memory than allowed, is refused without decoding; the others are decoded
// straight at the asked size (the JPEG reader scales inside the decoder). Pictures are turned as the camera
// recorded them. A photo's file is opened once, as a regular file (never a link followed, never a pipe waited
// on), and read through what was opened.

#include <QImage>
#include <QQuickAsyncImageProvider>
#include <QSize>
#include <QString>
#include <QThreadPool>

class PhotoImageProvider : public QQuickAsyncImageProvider
{
public:
    // The provider's name in the image addresses.
    static const QString name;

    PhotoImageProvider();
    // Waits for the pictures being read.
    ~PhotoImageProvider() override;

    // requestedSize is a box the picture is fitted in, keeping its shape and never enlarged; a side of 0
    // or less does not bound. A picture that cannot be shown answers an error, and is logged.
    QQuickImageResponse* requestImageResponse(const QString& id, const QSize& requestedSize) override;

    // The image address of a photo's file address; any other address (a picture of the resources) is
    // returned as it is.
    static QString addressOf(const QString& fileUrl);
    // The local path an id of this provider names.
    static QString pathOf(const QString& id);

    // The picture's size as shown (turned as the camera recorded it), read from its header alone;
    // invalid, with why, when the file is no picture that can be shown. It reads the file: never on the
    // GUI thread.
    static QSize shownSize(const QString& path, QString* why = nullptr);
    // The picture, turned, decoded at most at requestedSize (as above); null, with why, when it cannot be
    // shown.
    static QImage read(const QString& path, const QSize& requestedSize, QString* why = nullptr);

private:
    QThreadPool pool;
};
