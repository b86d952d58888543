#include "ShapefileUpload.h"

#include "HttpClient.h"
#include "OpenedEntry.h"
#include "ServerProtocol.h"
#include "SyncLog.h"

#include <QFile>
#include <QJsonObject>

bool ShapefileUpload::send(HttpClient& http, const QString& url, const QString& path, const QString& name,
                           const QString& user, const QString& password, const char* where)
{
    // The file was there when the folder was checked; it may have gone, become unreadable or been
    // replaced by something that is no file since.
    if (path.isEmpty()) {
        qCWarning(lcSync).noquote() << where << "file not found:" << name;
        return false;
    }
    // Opened once, a link not followed and a pipe or device never waited on; then sent from what was
    // opened, not from the name.
    QFile file;
    QString why;
    if (!OpenedEntry::openForReading(path, file, &why)) {
        qCWarning(lcSync).noquote() << where << "cannot read" << name << "-" << why;
        return false;
    }
    QString reply;
    const int status = http.postFile(url, "application/octet-stream", file, reply, user, password);
    if (status != 200)
        return false;
    QJsonObject root;
    return ServerProtocol::parseObject(reply, ServerProtocol::Charset::Latin1, where, root) &&
           ServerProtocol::isStatusOk(root);
}
