#include "CheckedFile.h"

#include <algorithm>

CheckedFile::CheckedFile(const QString& path, const QList<QByteArray>& signatures)
    : file(path), signatures(signatures)
{
    for (const QByteArray& s : signatures)
        longestSignature = std::max(longestSignature, int(s.size()));
}

CheckedFile::~CheckedFile()
{
    discard();
}

const QList<QByteArray>& CheckedFile::imageSignatures()
{
    static const QList<QByteArray> images{QByteArray("\xFF\xD8\xFF", 3), QByteArray("\x89PNG\r\n\x1A\n", 8)};
    return images;
}

bool CheckedFile::open()
{
    written = 0;
    head.clear();
    error.clear();
    // Never write straight to the final name, even where a temporary file cannot be made there.
    file.setDirectWriteFallback(false);
    if (!file.open(QIODevice::WriteOnly))
        return fail(file.errorString());
    return true;
}

bool CheckedFile::append(const char* data, qint64 size)
{
    if (!file.isOpen())
        return fail("the file is not open");
    if (head.size() < longestSignature)
        head.append(data, int(std::min<qint64>(size, longestSignature - head.size())));
    if (file.write(data, size) != size)
        return fail(file.errorString());
    written += size;
    return true;
}

bool CheckedFile::commit()
{
    if (!file.isOpen())
        return fail("the file is not open");
    if (written == 0) {
        discard();
        return fail("nothing was received");
    }
    if (!signatures.isEmpty() && std::none_of(signatures.begin(), signatures.end(),
                                              [this](const QByteArray& s) { return head.startsWith(s); })) {
        discard();
        return fail("the content is not of the expected kind");
    }
    // The temporary file gets the final file's permissions: the owner's alone.
    if (!file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner)) {
        const QString why = file.errorString();
        discard();
        return fail(why);
    }
    // The rename happens only when every block was written and flushed.
    if (!file.commit())
        return fail(file.errorString());
    return true;
}

void CheckedFile::discard()
{
    if (!file.isOpen())
        return;
    // A cancelled file is removed by the commit that follows, and the final name left as it was.
    file.cancelWriting();
    file.commit();
}

bool CheckedFile::fail(const QString& why)
{
    if (error.isEmpty())
        error = why;
    return false;
}
