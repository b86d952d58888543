#pragma once

#include "DownloadRequest.h"
#include "DownloadVerb.h"

#include <QAuthenticator>
#include <QByteArray>
#include <QHash>
#include <QList>
#include <QNetworkAccessManager>
#include <QObject>
#include <QQueue>
#include <QSslError>
#include <QString>
#include <QUrl>
#include <QVector>

class QNetworkReply;
class QNetworkRequest;

namespace kpx {

class NetworkNotifications;

// Asynchronous HTTP client of the engine. A request carries its context (kind, tag, id and, for map
// tiles, raster id and tile address) as request attributes; the finished reply is logged and handed
// with that context to the one listener. The manager never interprets a reply.
class DownloadManager : public QObject
{
    Q_OBJECT
public:
    // Request attributes, numbered from the first user attribute.
    enum Attribute
    {
        AttrKind = 1000,
        AttrName = 1001,
        AttrId = 1002,
        AttrRasterId = 1003,
        AttrTileX = 1004,
        AttrTileY = 1005,
        AttrTileZ = 1006
    };
    // Request kinds.
    enum Kind
    {
        KindReply = 0,
        KindTiledImage = 1
    };

    DownloadManager(QObject* parent, NetworkNotifications* listener);
    ~DownloadManager() override;

    // The reply started, for a caller that reads its body as it arrives; null when nothing started.
    QNetworkReply* download(QUrl url, int verb, int kind, QString attrName, int attrId, int rasterId,
                            int tileX, int tileY, int tileZ);
    void downloadData(QUrl url, int verb, int kind, QString attrName, int attrId, QByteArray data,
                      QString contentType);
    void queueDownload(QUrl url, int verb, int kind, QString attrName, int attrId, int rasterId, int tileX,
                       int tileY, int tileZ);
    void startQueued();
    void startNextQueued();
    void setReportProgress(bool report);

    // A request that moves no byte for this long, from its start or since its last data, is
    // aborted and reaches the listener as failed. Applies to requests started afterwards.
    static constexpr int defaultTransferTimeoutMs = 30000;
    void setTransferTimeout(int ms);
    int transferTimeout() const { return transferTimeoutMs; }

    // What one request may take: the size of its reply's body and its whole time, from its start
    // to its last byte. A request that goes beyond either is ended and reaches the listener as
    // failed. One pair per request kind, for requests started afterwards.
    struct Limits
    {
        qint64 replyBytes;
        int totalMs;
    };
    // The services' JSON replies (login, users and groups, owners, image metadata).
    static constexpr Limits defaultReplyLimits{qint64(16) * 1024 * 1024, 30000};
    // Map tiles.
    static constexpr Limits defaultTileLimits{qint64(4) * 1024 * 1024, 60000};
    void setLimits(int kind, Limits limits);
    Limits limits(int kind) const;
    // Other limits for one running request of this manager, such as a download that its caller
    // writes to a file as it arrives. The whole time still counts from the request's start. The
    // reply's read buffer is set to hold the whole limit: a caller that reads as the body arrives
    // may set a smaller one afterwards.
    static void setLimits(QNetworkReply* reply, Limits limits);

    // The body of a finished reply, for a listener: false, with nothing read, when the reply did not
    // arrive whole (a network error, or ended by a limit) or holds more than its limit.
    static bool readBody(QNetworkReply* reply, QByteArray& body);

    int queuedCount() const { return requestQueue.size(); }
    int runningCount() const { return runningReplies.size(); }
    QNetworkAccessManager* networkAccessManager() { return &accessManager; }

    // The address as it may appear in a log: no user information, credential-like query values masked.
    static QString loggableUrl(const QUrl& url);

signals:
    void downloadQueueIsEmpty();

private slots:
    void downloadFinished(QNetworkReply* reply);
    void sslErrors(const QList<QSslError>& errors);
    void sendAuthenticationRequired(QNetworkReply* reply, QAuthenticator* authenticator);
    void downloadProgress(qlonglong ist, qlonglong max);

private:
    QNetworkRequest prepareRequest(const QUrl& url, int kind, const QString& attrName, int attrId) const;
    QNetworkReply* send(const QNetworkRequest& request, int verb, const QByteArray& body, int kind);
    // Logs a finished reply. A map tile that fails as the last one of its provider did is only
    // counted: offline, every tile of every view would fail alike.
    void logOutcome(QNetworkReply* reply, int kind);
    // Logs how often the provider's tiles failed since its first logged failure, and forgets it.
    void closeTileFailures(const QString& provider);

    // A run of alike tile failures of one provider.
    struct TileFailures
    {
        int error = 0;
        int status = 0;
        QString endedBy; // the limit that ended the requests, if one did
        QString reason;  // as logged for the first of them
        int count = 0;
    };

    QNetworkAccessManager accessManager;
    QVector<QNetworkReply*> runningReplies;
    NetworkNotifications* listener = nullptr;
    int redirectPolicy = 1;
    int queuedStartsPerPump = 2;
    QQueue<DownloadRequest> requestQueue;
    bool reportProgress = false;
    int transferTimeoutMs = defaultTransferTimeoutMs;
    Limits replyLimits = defaultReplyLimits;
    Limits tileLimits = defaultTileLimits;
    QHash<QString, TileFailures> tileFailures;
};

} // namespace kpx
