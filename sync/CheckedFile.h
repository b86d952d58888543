#pragma once
// A file received from the server, written as it arrives to a temporary file beside its final
// place and moved there only once it is whole, not empty and of the expected kind. A failed or
// refused transfer never leaves a partial file under the final name, nor replaces a good one.
// The temporary file is made readable and writable by its owner only as soon as it is opened; where
// the file system decides every mode itself (FAT, exFAT, NTFS through FUSE), it is kept with the mode
// the file system gives it.

#include "PictureDecoder.h"

#include <QSaveFile>
#include <QString>
#include <memory>

class CheckedFile
{
public:
    enum class Content
    {
        Any, // any content that is not empty
        // One whole JPEG or PNG picture with a size, every row of it there, run through the decoder's
        // check (PictureDecoder::Goal::Check) as it arrives: what the screens would refuse is refused
        // here.
        Picture
    };

    explicit CheckedFile(const QString& path, Content content = Content::Any);
    // An open file that was not committed is discarded.
    ~CheckedFile();
    CheckedFile(const CheckedFile&) = delete;
    CheckedFile& operator=(const CheckedFile&) = delete;

    // Creates the temporary file; the folder must exist.
    bool open();
    // Appends one received block; false when it could not be written (the transfer should stop).
    bool append(const char* data, qint64 size);
    // Checks what was received and, when it passes, moves it into place. False, with nothing under
    // the final name changed, otherwise.
    bool commit();
    void discard();

    qint64 size() const { return written; }
    const QString& errorText() const { return error; }

private:
    bool fail(const QString& why);

    QSaveFile file;
    Content content;
    std::unique_ptr<PictureDecoder> decoder;
    qint64 written = 0;
    QString error;
};
