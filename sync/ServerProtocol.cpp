#include "ServerProtocol.h"

#include <QDebug>
#include <QJsonDocument>
#include <QJsonParseError>
#include <QUrl>
#include <algorithm>

bool ServerProtocol::parseObject(const QString& reply, Charset charset, const char* where, QJsonObject& out)
{
    // The Latin-1 form keeps every Latin-1 character and turns the others into "?"; it is handed to
    // the parser as UTF-8 so that accented Latin-1 letters still parse.
    const QByteArray bytes =
        charset == Charset::Latin1 ? QString::fromLatin1(reply.toLatin1()).toUtf8() : reply.toUtf8();
    QJsonParseError err;
    const QJsonDocument doc = QJsonDocument::fromJson(bytes, &err);
    if (err.error != QJsonParseError::NoError) {
        qDebug().noquote()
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
    // Exactly fourteen digits: the date parser alone would take a sign or a blank as part of a number.
    if (text.size() != 14 || !std::all_of(text.begin(), text.end(), [](QChar c) {
            return c >= QLatin1Char('0') && c <= QLatin1Char('9');
        }))
        return QDateTime();
    return QDateTime::fromString(text, "yyyyMMddHHmmss");
}

QString ServerProtocol::wireDate(const QDateTime& when)
{
    return when.toString("yyyyMMddHHmmss");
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
