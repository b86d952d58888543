/*
 * Builds the addresses for photo records and photo files, sends a file's content, and judges the
 * server's reply. sendFile opens the path by the rule of its kind, posts the open file and leaves
 * the verdict to accepted, which can also judge a reply on its own.
 */
#include "PhotoUpload.h"

#include "HttpClient.h"
#include "OpenedEntry.h"
#include "PhotoToSend.h"
#include "RescueInventory.h"
#include "ServerProtocol.h"
#include "SyncLog.h"

#include <QDebug>
#include <QFile>
#include <QJsonObject>

QString PhotoUpload::changeSetAddress(const QString& apiBase, int project, const QString& table)
{
    return QString("%1/uploadEdit?project=%2&what=%3")
        .arg(apiBase)
        .arg(project)
        .arg(ServerProtocol::encode(table));
}

QString PhotoUpload::fileAddress(const QString& apiBase, int project, const PhotoToSend& photo)
{
    return QString("%1/uploadPhoto?pkid=%2&what=%3&code=%4&ntt=%5")
        .arg(apiBase)
        .arg(project)
        .arg(photo.tableKind)
        .arg(ServerProtocol::encode(photo.photoCode), ServerProtocol::encode(photo.ownerCode));
}

QString PhotoUpload::rescueAddress(const QString& apiBase, const PhotoToSend& photo)
{
    // Joined with +, not filled in through arg, which could take the percent signs of the encoded
    // query for place markers.
    return apiBase + "/uploadPhoto?" + photo.rescueQuery;
}

bool PhotoUpload::sendFile(HttpClient& http, const QString& url, const QString& path, FileKind kind,
                           const QString& user, const QString& password, const char* where)
{
    // The photo itself, never what a link points at, and never a pipe that would hold the step; a
    // rescued file only as a picture of the searched folders, as the list took it.
    QFile file;
    QString why;
    const bool opened = kind == FileKind::Rescued ? RescueInventory::open(path, file, &why)
                                                  : OpenedEntry::openForReading(path, file, &why);
    // Nothing has been sent at this point, so false here means the server knows nothing of the
    // file.
    if (!opened) {
        qCWarning(lcSync) << where << "file not sent:" << path << why;
        return false;
    }
    QString reply;
    const int status = http.postFile(url, "application/octet-stream", file, reply, user, password);
    return accepted(status, reply, where);
}

bool PhotoUpload::accepted(int status, const QString& reply, const char* where)
{
    if (status != 200)
        return false;
    QJsonObject root;
    // The status is read only after root has been filled; a 200 whose JSON says anything but "ok"
    // still counts as not accepted.
    return ServerProtocol::parseObject(reply, ServerProtocol::Charset::Latin1, where, root) &&
           ServerProtocol::isStatusOk(root);
}
