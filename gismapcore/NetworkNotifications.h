#pragma once

#include <QString>
#include <QtGlobal>

class QAuthenticator;
class QNetworkReply;

namespace kpx {

// Listener of a DownloadManager. Every finished reply is offered first to the "ready" operation of its
// kind (the map engine's own handling) and, when that declines, to the "unhandled" one (what derives
// from the engine). A true result means the listener has dealt with the reply.
class NetworkNotifications
{
public:
    virtual ~NetworkNotifications() = default;

    virtual void authenticationRequired(QNetworkReply* reply, QString attrName, int attrId,
                                        QAuthenticator* authenticator)
    {
        Q_UNUSED(reply)
        Q_UNUSED(attrName)
        Q_UNUSED(attrId)
        Q_UNUSED(authenticator)
    }

    virtual bool unhandledTiledImage(QNetworkReply* reply, QString attrName, int attrId, int rasterId,
                                     int tileX, int tileY, int tileZ)
    {
        Q_UNUSED(reply)
        Q_UNUSED(attrName)
        Q_UNUSED(attrId)
        Q_UNUSED(rasterId)
        Q_UNUSED(tileX)
        Q_UNUSED(tileY)
        Q_UNUSED(tileZ)
        return false;
    }

    virtual bool unhandledReply(QNetworkReply* reply, QString attrName, int attrId)
    {
        Q_UNUSED(reply)
        Q_UNUSED(attrName)
        Q_UNUSED(attrId)
        return false;
    }

    virtual bool tiledImageReady(QNetworkReply* reply, QString attrName, int attrId, int rasterId, int tileX,
                                 int tileY, int tileZ)
    {
        Q_UNUSED(reply)
        Q_UNUSED(attrName)
        Q_UNUSED(attrId)
        Q_UNUSED(rasterId)
        Q_UNUSED(tileX)
        Q_UNUSED(tileY)
        Q_UNUSED(tileZ)
        return false;
    }

    virtual bool replyReady(QNetworkReply* reply, QString attrName, int attrId)
    {
        Q_UNUSED(reply)
        Q_UNUSED(attrName)
        Q_UNUSED(attrId)
        return false;
    }

    virtual void downloadProgress(qint64 received, qint64 total)
    {
        Q_UNUSED(received)
        Q_UNUSED(total)
    }
};

} // namespace kpx
