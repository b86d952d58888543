/*
 * Answers HTTP requests from fixed replies, so base-map code can be tested without an outside
 * network. Bytes from each connection collect in a buffer of its own; once a request head is
 * complete, its path is recorded and the reply is written at once from the colour and metadata
 * held at that moment. Tests therefore set both before a request arrives, and must let the event
 * loop run for anything to be answered.
 */
#pragma once
// A small HTTP/1.1 server on 127.0.0.1 for the base-map tests, running in the test's own event loop.
// Routes:
//   /tiles/<anything>.png     a 256 x 256 PNG (Content-Type image/png) of the colour given by setTileColour
//   /text/<anything>.png      a text body with status 200 and Content-Type text/plain
//   /missing/<anything>.png   status 404
//   /REST/V1/Imagery/Metadata/Aerial?...   the body set by setMetadata (application/json)
// Every request path is recorded in order.

#include <QBuffer>
#include <QByteArray>
#include <QColor>
#include <QImage>
#include <QStringList>
#include <QTcpServer>
#include <QTcpSocket>

class TileHttpServer : public QTcpServer
{
public:
    TileHttpServer()
    {
        // Port 0 lets the system pick a free port, so test programs running side by side do not
        // collide; base() reports the port chosen.
        listen(QHostAddress::LocalHost, 0);
        connect(this, &QTcpServer::newConnection, this, [this]() {
            // One signal may stand for several waiting connections, so they are taken until none
            // is left.
            while (QTcpSocket* socket = nextPendingConnection()) {
                connect(socket, &QTcpSocket::readyRead, this, [this, socket]() { onReadyRead(socket); });
                connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
            }
        });
    }

    QString base() const { return QStringLiteral("http://127.0.0.1:%1").arg(serverPort()); }
    void setTileColour(const QColor& colour) { m_colour = colour; }
    void setMetadata(const QByteArray& body) { m_metadata = body; }
    QStringList paths() const { return m_paths; }
    void clearPaths() { m_paths.clear(); }

    static QByteArray png(const QColor& colour)
    {
        QImage image(256, 256, QImage::Format_ARGB32);
        image.fill(colour);
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        image.save(&buffer, "PNG");
        return bytes;
    }

private:
    void onReadyRead(QTcpSocket* socket)
    {
        // TCP keeps no request boundaries: a read may bring half a head or two of them. What is
        // incomplete stays here for the next readyRead.
        QByteArray& pending = m_pending[socket];
        pending += socket->readAll();
        int end;
        while ((end = pending.indexOf("\r\n\r\n")) >= 0) {
            const QByteArray head = pending.left(end);
            pending.remove(0, end + 4);
            // "GET /tiles/1.png HTTP/1.1" gives three words, the second being the path with its
            // query. A line without a second word is recorded as an empty path and gets the 404.
            const QList<QByteArray> requestLine = head.split('\n').first().trimmed().split(' ');
            const QString path = requestLine.size() > 1 ? QString::fromLatin1(requestLine.at(1)) : QString();
            m_paths << path;
            respond(socket, path);
        }
    }

    void respond(QTcpSocket* socket, const QString& path)
    {
        int status = 404;
        QByteArray type = "text/plain";
        QByteArray body = "missing";
        if (path.startsWith(QLatin1String("/tiles/"))) {
            status = 200;
            type = "image/png";
            body = png(m_colour);
        } else if (path.startsWith(QLatin1String("/text/"))) {
            status = 200;
            body = "not an image";
        } else if (path.startsWith(QLatin1String("/REST/V1/Imagery/Metadata/Aerial"))) {
            status = 200;
            type = "application/json";
            body = m_metadata;
        }
        // The connection stays open after the reply, so Content-Length is what tells the client
        // where the body ends.
        QByteArray reply = "HTTP/1.1 " + QByteArray::number(status) + (status == 200 ? " OK" : " Not Found") +
                           "\r\nContent-Type: " + type +
                           "\r\nContent-Length: " + QByteArray::number(body.size()) + "\r\n\r\n" + body;
        socket->write(reply);
    }

    QColor m_colour = Qt::red;
    QByteArray m_metadata;
    QStringList m_paths;
    QHash<QTcpSocket*, QByteArray> m_pending;
};
