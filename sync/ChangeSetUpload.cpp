/*
 * Supplies the address and the project body of an upload and judges the server's answer; the
 * sending itself is left to the caller. The HTTP status is tested first, so an error page is never
 * parsed as JSON.
 */
#include "ChangeSetUpload.h"

#include "ServerProtocol.h"

#include <QJsonObject>

QString ChangeSetUpload::address(const QString& apiBase, int project, const QString& what)
{
    return QString("%1/uploadEdit?project=%2&what=%3")
        .arg(apiBase)
        .arg(project)
        .arg(ServerProtocol::encode(what));
}

QByteArray ChangeSetUpload::projectBody(int status)
{
    return "\n{\n    \"project\": {\n        \"status\": " + QByteArray::number(status) + "\n    }\n}\n";
}

bool ChangeSetUpload::accepted(int status, const QString& reply, const char* where)
{
    if (status != 200)
        return false;
    QJsonObject root;
    return ServerProtocol::parseObject(reply, ServerProtocol::Charset::Latin1, where, root) &&
           ServerProtocol::isStatusOk(root);
}
