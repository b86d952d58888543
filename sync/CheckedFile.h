#pragma once
// A file received from the server, written as it arrives to a temporary file beside its final
// place and moved there only once it is whole, not empty and of the expected kind. A failed or
// refused transfer never leaves a partial file under the final name, nor replaces a good one.

#include <QByteArray>
#include <QList>
#include <QSaveFile>
#include <QString>

class CheckedFile
{
public:
    // signatures: the leading bytes the content must begin with, one of them; none accepts any
    // content that is not empty.
    explicit CheckedFile(const QString& path, const QList<QByteArray>& signatures = {});
    // An open file that was not committed is discarded.
    ~CheckedFile();
    CheckedFile(const CheckedFile&) = delete;
    CheckedFile& operator=(const CheckedFile&) = delete;

    // JPEG and PNG pictures.
    static const QList<QByteArray>& imageSignatures();

    // Creates the temporary file; the folder must exist.
    bool open();
    // Appends one received block; false when it could not be written (the transfer should stop).
    bool append(const char* data, qint64 size);
    // Checks what was received and, when it passes, moves it into place readable and writable by
    // its owner only. False, with nothing under the final name changed, otherwise.
    bool commit();
    void discard();

    qint64 size() const { return written; }
    const QString& errorText() const { return error; }

private:
    bool fail(const QString& why);

    QSaveFile file;
    QList<QByteArray> signatures;
    QByteArray head; // the first bytes, for the signature check
    qint64 written = 0;
    int longestSignature = 0;
    QString error;
};
