#include "ServerProtocol.h"

#include "BoundedJson.h"
#include "SyncLog.h"
#include "TimeText.h"

#include <QJsonDocument>
#include <QJsonParseError>
#include <QUrl>

bool ServerProtocol::parseObject(const QString& reply, Charset charset, const char* where, QJsonObject& out)
{
    // The Latin-1 form keeps every Latin-1 character and turns the others into "?"; it is handed to
    // the parser as UTF-8 so that accented Latin-1 letters still parse.
    const QByteArray bytes =
        charset == Charset::Latin1 ? QString::fromLatin1(reply.toLatin1()).toUtf8() : reply.toUtf8();
    boundedjson::Outcome walked;
    if (!boundedjson::withinDepth(bytes.constData(), std::size_t(bytes.size()), &walked)) {
        boundedjson::logError(lcSync, where, walked);
        return false;
    }
    QJsonParseError err;
    const QJsonDocument doc = QJsonDocument::fromJson(bytes, &err);
    if (err.error != QJsonParseError::NoError) {
        qCDebug(lcSync).noquote()
            << QString("ERROR JSON parsing on %1: %2 at %3").arg(where, err.errorString()).arg(err.offset);
        return false;
    }
    if (!doc.isObject())
        return false;
    out = doc.object();
    return true;
}

bool ServerProtocol::isStatusOk(const QJsonObject& reply)
{
    const QJsonValue status = reply.value("status");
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
    return QString(apiUrl).replace("/API", "/rescue/rescue.json");
}

QString ServerProtocol::excerpt(const QString& reply, int maxChars)
{
    if (reply.size() <= maxChars)
        return reply;
    return reply.left(maxChars) + QString("... (%1 characters)").arg(reply.size());
}
