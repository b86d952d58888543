#include "CheckedFile.h"

CheckedFile::CheckedFile(const QString& path, Content content) : file(path), content(content) {}

CheckedFile::~CheckedFile()
{
    discard();
}

bool CheckedFile::open()
{
    written = 0;
    decoder.reset();
    if (content == Content::Picture)
        decoder = std::make_unique<PictureDecoder>(PictureDecoder::Goal::Check);
    error.clear();
    // Never write straight to the final name, even where a temporary file cannot be made there.
    file.setDirectWriteFallback(false);
    if (!file.open(QIODevice::WriteOnly))
        return fail(file.errorString());
    // The file is its owner's alone before anything is in it. Where the mount decides every mode (a
    // FAT stick answers that it cannot change one), the file this program just made is kept as the
    // file system shows it.
    file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    return true;
}

bool CheckedFile::append(const char* data, qint64 size)
{
    if (!file.isOpen())
        return fail("the file is not open");
    if (decoder)
        decoder->feed(data, size);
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
    if (decoder && !decoder->finish()) {
        discard();
        return fail(decoder->errorText());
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
