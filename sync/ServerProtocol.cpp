/*
 * Static helpers that turn raw replies into checked values and build text for requests and logs.
 * None keeps any state, so they can be called in any order, except that isStatusOk() takes the
 * object parseObject() filled.
 */
#include "ServerProtocol.h"

#include "BoundedJson.h"
#include "SyncLog.h"
#include "TimeText.h"

#include <QJsonDocument>
#include <QUrl>

bool ServerProtocol::parseObject(const QString& reply, Charset charset, const char* where, QJsonObject& out)
{
    // The Latin-1 form keeps every Latin-1 character and turns the others into "?"; it is handed to
    // the parser as UTF-8 so that accented Latin-1 letters still parse.
    const QByteArray bytes =
        charset == Charset::Latin1 ? QString::fromLatin1(reply.toLatin1()).toUtf8() : reply.toUtf8();
    QJsonDocument doc;
    if (!boundedjson::readDocument(bytes, doc, lcSync, where) || !doc.isObject())
        return false;
    // Assigned only after both tests pass, so a failed parse leaves out as the caller had it.
    out = doc.object();
    return true;
}

bool ServerProtocol::isStatusOk(const QJsonObject& reply)
{
    const QJsonValue status = reply.value("status");
    // A missing "status" gives an undefined value, which fails isString() like a number or null
    // does.
    return status.isString() && status.toString() == QLatin1String("ok");
}

QString ServerProtocol::encode(const QString& value)
{
    return QString::fromLatin1(QUrl::toPercentEncoding(value));
}

QDateTime ServerProtocol::parseWireDate(const QString& text)
{
    return timetext::toDateTime(text, timetext::wire);
}

QString ServerProtocol::wireDate(const QDateTime& when)
{
    return timetext::write(when, timetext::wire);
}

QString ServerProtocol::rescueListUrl(const QString& apiUrl)
{
    // replace() edits in place, so it works on a copy; an address without "/API" comes back
    // unchanged.
    return QString(apiUrl).replace("/API", "/rescue/rescue.json");
}

QString ServerProtocol::excerpt(const QString& reply, int maxChars)
{
    if (reply.size() <= maxChars)
        return reply;
    return reply.left(maxChars) + QString("... (%1 characters)").arg(reply.size());
}
