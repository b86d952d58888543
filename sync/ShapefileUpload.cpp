#include "ShapefileUpload.h"

#include "HttpClient.h"
#include "ServerProtocol.h"
#include "SyncLog.h"

#include <QFile>
#include <QJsonObject>

bool ShapefileUpload::send(HttpClient& http, const QString& url, const QString& path, const QString& name,
                           const QString& user, const QString& password, const char* where)
{
    // The file was there when the folder was checked; it may have gone or become unreadable since.
    if (path.isEmpty()) {
        qCWarning(lcSync).noquote() << where << "file not found:" << name;
        return false;
    }
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        qCWarning(lcSync).noquote() << where << "cannot read" << name << "-" << file.errorString();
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
