/*
 * Builds the upload address and posts one file to it, reducing the result to three outcomes. The
 * file is opened before any request, so a bad path costs no traffic.
 */
#include "BackupUpload.h"

#include "HttpClient.h"
#include "OpenedEntry.h"
#include "ServerProtocol.h"

#include <QFile>
#include <QJsonObject>

QString BackupUpload::address(const QString& apiBase, const QString& prefix, int kind)
{
    return QString("%1/doBackup?prefix=%2&type=%3").arg(apiBase, ServerProtocol::encode(prefix)).arg(kind);
}

BackupUpload::Outcome BackupUpload::send(HttpClient& http, const QString& url, const QString& path,
                                         const QString& user, const QString& password)
{
    // The file itself, never what a link points at, and never a pipe that would hold the step.
    QFile file;
    if (path.isEmpty() || !OpenedEntry::openForReading(path, file))
        return NoFile;
    QString reply;
    const int status = http.postFile(url, "application/octet-stream", file, reply, user, password);
    // Any other status ends here with the reply unread; a 200 still counts as refused unless its
    // body parses and reports ok.
    if (status != 200)
        return Refused;
    QJsonObject root;
    return ServerProtocol::parseObject(reply, ServerProtocol::Charset::Latin1, operation, root) &&
                   ServerProtocol::isStatusOk(root)
               ? Sent
               : Refused;
}
