#include "DownloadManager.h"

#include "NetworkNotifications.h"
#include "SystemHttpProxy.h"

#include <QDebug>
#include <QNetworkProxy>
#include <QNetworkReply>
#include <QNetworkRequest>

namespace kpx {

namespace {

QNetworkRequest::Attribute attr(int n)
{
    return static_cast<QNetworkRequest::Attribute>(n);
}

bool isCredentialKey(const QString& key)
{
    static const QStringList keys = {
        QStringLiteral("key"),      QStringLiteral("apikey"), QStringLiteral("api_key"),
        QStringLiteral("password"), QStringLiteral("pwd"),    QStringLiteral("pass"),
        QStringLiteral("passwd"),   QStringLiteral("token"),  QStringLiteral("access_token"),
        QStringLiteral("secret"),   QStringLiteral("auth"),   QStringLiteral("signature")};
    return keys.contains(key.toLower());
}

} // namespace

DownloadManager::DownloadManager(QObject* parent, NetworkNotifications* listener)
    : QObject(parent), listener(listener)
{
    connect(&accessManager, &QNetworkAccessManager::finished, this, &DownloadManager::downloadFinished);
    connect(&accessManager, &QNetworkAccessManager::authenticationRequired, this,
            &DownloadManager::sendAuthenticationRequired);

    QString host;
    int port = 0;
    if (readSystemHttpProxy(host, port))
        accessManager.setProxy(QNetworkProxy(QNetworkProxy::HttpProxy, host, static_cast<quint16>(port)));
}

DownloadManager::~DownloadManager()
{
    // Replies still running die with the access manager; the listener hears nothing of them.
    disconnect(&accessManager, nullptr, this, nullptr);
    for (QNetworkReply* reply : qAsConst(runningReplies))
        disconnect(reply, nullptr, this, nullptr);
    runningReplies.clear();
    requestQueue.clear();
}

QString DownloadManager::loggableUrl(const QUrl& url)
{
    QUrl copy = url.adjusted(QUrl::RemoveUserInfo);
    if (copy.hasQuery()) {
        QStringList pairs = copy.query(QUrl::FullyEncoded).split(QLatin1Char('&'));
        for (QString& pair : pairs) {
            const int eq = pair.indexOf(QLatin1Char('='));
            if (eq > 0 && isCredentialKey(QUrl::fromPercentEncoding(pair.left(eq).toUtf8())))
                pair = pair.left(eq + 1) + QStringLiteral("***");
        }
        copy.setQuery(pairs.join(QLatin1Char('&')), QUrl::StrictMode);
    }
    return copy.toString();
}

QNetworkRequest DownloadManager::prepareRequest(const QUrl& url, int kind, const QString& attrName,
                                                int attrId) const
{
    QNetworkRequest request(url);
    if (kind == KindTiledImage)
        request.setRawHeader("User-Agent", "curl/7.58.0");
    // The redirect policy alone switches following on; the older follow flag is deprecated.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, redirectPolicy);
    // A server that never answers must not leave a login or a save waiting for ever.
    request.setTransferTimeout(transferTimeoutMs);
    request.setAttribute(attr(AttrKind), kind);
    request.setAttribute(attr(AttrName), attrName);
    request.setAttribute(attr(AttrId), attrId);
    return request;
}

QNetworkReply* DownloadManager::send(const QNetworkRequest& request, int verb, const QByteArray& body)
{
    QNetworkReply* reply = nullptr;
    switch (verb) {
    case VerbGet:
        reply = accessManager.get(request);
        break;
    case VerbPost:
        reply = accessManager.post(request, body);
        break;
    case VerbPut:
        reply = accessManager.put(request, body);
        break;
    case VerbHead:
        reply = accessManager.head(request);
        break;
    case VerbDelete:
        reply = accessManager.deleteResource(request);
        break;
    default:
        qDebug().noquote() << QStringLiteral("Download of %1 failed: unknown verb %2")
                                  .arg(loggableUrl(request.url()))
                                  .arg(verb);
        return nullptr;
    }
    connect(reply, &QNetworkReply::sslErrors, this, &DownloadManager::sslErrors);
    return reply;
}

QNetworkReply* DownloadManager::download(QUrl url, int verb, int kind, QString attrName, int attrId,
                                         int rasterId, int tileX, int tileY, int tileZ)
{
    QNetworkRequest request = prepareRequest(url, kind, attrName, attrId);
    if (kind == KindTiledImage) {
        request.setAttribute(attr(AttrRasterId), rasterId);
        request.setAttribute(attr(AttrTileX), tileX);
        request.setAttribute(attr(AttrTileY), tileY);
        request.setAttribute(attr(AttrTileZ), tileZ);
    }
    QNetworkReply* reply = send(request, verb, QByteArray());
    if (!reply)
        return nullptr;
    if (reportProgress) {
        // Progress is wanted for the one request started next.
        reportProgress = false;
        connect(reply, &QNetworkReply::downloadProgress, this, &DownloadManager::downloadProgress);
    }
    runningReplies.append(reply);
    return reply;
}

void DownloadManager::downloadData(QUrl url, int verb, int kind, QString attrName, int attrId,
                                   QByteArray data, QString contentType)
{
    QNetworkRequest request = prepareRequest(url, kind, attrName, attrId);
    request.setHeader(QNetworkRequest::ContentTypeHeader,
                      contentType.isEmpty() ? QStringLiteral("application/octet-stream") : contentType);
    QNetworkReply* reply = send(request, verb, data);
    if (reply)
        runningReplies.append(reply);
}

void DownloadManager::queueDownload(QUrl url, int verb, int kind, QString attrName, int attrId, int rasterId,
                                    int tileX, int tileY, int tileZ)
{
    DownloadRequest entry;
    entry.url = url;
    entry.verb = verb;
    entry.kind = kind;
    entry.attrName = attrName;
    entry.attrId = attrId;
    entry.rasterId = rasterId;
    entry.tileX = tileX;
    entry.tileY = tileY;
    entry.tileZ = tileZ;
    requestQueue.enqueue(entry);
}

void DownloadManager::startQueued()
{
    for (int i = 0; i < queuedStartsPerPump && !requestQueue.isEmpty(); ++i)
        startNextQueued();
}

void DownloadManager::startNextQueued()
{
    if (requestQueue.isEmpty())
        return;
    const DownloadRequest e = requestQueue.dequeue();
    download(e.url, e.verb, e.kind, e.attrName, e.attrId, e.rasterId, e.tileX, e.tileY, e.tileZ);
}

void DownloadManager::setReportProgress(bool report)
{
    reportProgress = report;
}

void DownloadManager::setTransferTimeout(int ms)
{
    transferTimeoutMs = qMax(1, ms);
}

void DownloadManager::downloadFinished(QNetworkReply* reply)
{
    const QString url = loggableUrl(reply->url());
    if (reply->error() != QNetworkReply::NoError) {
        // Qt's error text quotes the whole address: mask it there too.
        QString error = reply->errorString();
        for (const QUrl& asked : {reply->url(), reply->request().url()}) {
            error.replace(asked.toString(QUrl::FullyEncoded), loggableUrl(asked));
            error.replace(asked.toString(), loggableUrl(asked));
        }
        qDebug().noquote() << QStringLiteral("Download of %1 failed: %2").arg(url, error);
    } else {
        const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        const bool redirected = status == 301 || status == 302 || status == 303 || status == 305 ||
                                status == 307 || status == 308;
        if (redirected)
            qDebug().noquote() << QStringLiteral("Download of %1 was redirected").arg(url);
        else
            qDebug().noquote() << QStringLiteral("Download of %1 succeded").arg(url);
    }

    const QNetworkRequest request = reply->request();
    const int kind = request.attribute(attr(AttrKind)).toInt();
    const QString attrName = request.attribute(attr(AttrName)).toString();
    const int attrId = request.attribute(attr(AttrId)).toInt();

    if (listener) {
        if (kind == KindTiledImage) {
            const int rasterId = request.attribute(attr(AttrRasterId)).toInt();
            const int tileX = request.attribute(attr(AttrTileX)).toInt();
            const int tileY = request.attribute(attr(AttrTileY)).toInt();
            const int tileZ = request.attribute(attr(AttrTileZ)).toInt();
            if (!listener->tiledImageReady(reply, attrName, attrId, rasterId, tileX, tileY, tileZ))
                listener->unhandledTiledImage(reply, attrName, attrId, rasterId, tileX, tileY, tileZ);
        } else if (!listener->replyReady(reply, attrName, attrId)) {
            listener->unhandledReply(reply, attrName, attrId);
        }
    }

    runningReplies.removeOne(reply);
    reply->deleteLater();
    if (runningReplies.isEmpty())
        emit downloadQueueIsEmpty();
}

void DownloadManager::sslErrors(const QList<QSslError>& errors)
{
    // Not ignored: the reply then ends with an error and is reported as failed.
    for (const QSslError& error : errors)
        qDebug().noquote() << "SSL error:" << error.errorString();
}

void DownloadManager::sendAuthenticationRequired(QNetworkReply* reply, QAuthenticator* authenticator)
{
    const QNetworkRequest request = reply->request();
    const QString attrName = request.attribute(attr(AttrName)).toString();
    const int attrId = request.attribute(attr(AttrId)).toInt();
    if (listener)
        listener->authenticationRequired(reply, attrName, attrId, authenticator);
}

void DownloadManager::downloadProgress(qlonglong ist, qlonglong max)
{
    if (listener)
        listener->downloadProgress(ist, max);
}

} // namespace kpx
