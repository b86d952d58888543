#include "UpdateDownload.h"

#include "StoreLog.h"

#include <QDebug>
#include <QNetworkReply>

namespace {

// Enough to keep the transfer going without holding much of it in memory.
constexpr qint64 blockSize = 64 * 1024;

int statusOf(QNetworkReply* reply)
{
    return reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
}

} // namespace

UpdateDownload::UpdateDownload(QNetworkReply* reply_, const QString& folder_, const QString& fileName_)
    : QObject(reply_), reply(reply_), folder(folder_), fileName(fileName_)
{
    // Qt stops reading from the connection while this much waits unread.
    reply->setReadBufferSize(4 * blockSize);
    connect(reply, &QNetworkReply::readyRead, this, &UpdateDownload::receive);
}

UpdateDownload::~UpdateDownload() = default;

UpdateDownload* UpdateDownload::of(QNetworkReply* reply)
{
    return reply ? reply->findChild<UpdateDownload*>(QString(), Qt::FindDirectChildrenOnly) : nullptr;
}

QString UpdateDownload::targetPath() const
{
    return folder + "/" + fileName;
}

void UpdateDownload::receive()
{
    if (!started) {
        started = true;
        if (statusOf(reply) != 200)
            failure = Outcome::BadStatus;
        else if (folder.isEmpty())
            failure = Outcome::NoFolder;
        else {
            file.reset(new QSaveFile(targetPath()));
            if (!file->open(QIODevice::WriteOnly)) {
                file.reset();
                failure = Outcome::CannotWrite;
            } else {
                file->setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
            }
        }
    }
    // After an abort the reply is closed: nothing more to take.
    if (!reply->isReadable())
        return;
    char block[blockSize];
    for (;;) {
        const qint64 n = reply->read(block, blockSize);
        if (n <= 0)
            break;
        // A body that is not written is still read, so that it never piles up in memory.
        if (!file)
            continue;
        if (file->write(block, n) != n) {
            qCWarning(lcStore) << "UpdateDownload: cannot write" << file->fileName() << file->errorString();
            file.reset();
            failure = Outcome::CannotWrite;
            reply->abort();
            return;
        }
        bytes += n;
    }
}

UpdateDownload::Outcome UpdateDownload::finish()
{
    receive();
    const Outcome outcome = check();
    if (outcome == Outcome::Saved && !file->commit()) {
        qCWarning(lcStore) << "UpdateDownload: cannot save" << targetPath() << file->errorString();
        file.reset();
        return Outcome::CannotWrite;
    }
    // On a failure the temporary file goes with it; an earlier update file stays as it was.
    file.reset();
    return outcome;
}

UpdateDownload::Outcome UpdateDownload::check() const
{
    if (failure == Outcome::CannotWrite)
        return failure;
    const bool answered = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).isValid();
    if (reply->error() != QNetworkReply::NoError &&
        (!answered || reply->error() == QNetworkReply::AuthenticationRequiredError))
        return Outcome::NetworkError;
    if (statusOf(reply) != 200)
        return Outcome::BadStatus;
    if (folder.isEmpty())
        return Outcome::NoFolder;
    if (failure != Outcome::Saved)
        return failure;
    // The announced length is the length on the wire; a compressed body is checked by its framing.
    const QVariant announced = reply->header(QNetworkRequest::ContentLengthHeader);
    const QByteArray encoding = reply->rawHeader("Content-Encoding").trimmed().toLower();
    const bool lengthKnown = announced.isValid() && (encoding.isEmpty() || encoding == "identity");
    if (!file || reply->error() != QNetworkReply::NoError || bytes == 0 ||
        (lengthKnown && announced.toLongLong() != bytes)) {
        qCWarning(lcStore).noquote()
            << QString("UpdateDownload: incomplete update, %1 bytes of %2, network error %3")
                   .arg(bytes)
                   .arg(lengthKnown ? QString::number(announced.toLongLong()) : "unknown")
                   .arg(int(reply->error()));
        return Outcome::Incomplete;
    }
    return Outcome::Saved;
}
