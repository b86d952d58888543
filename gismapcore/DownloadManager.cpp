/*
 * Sends the map's network requests, at once or from a queue, and passes each outcome to one
 * listener. A request carries its kind, tag and tile position as attributes, and
 * downloadFinished() reads them back from the reply to choose the listener's method. A watch
 * attached to each reply ends it when it grows too large or takes too long. Outcomes are logged
 * with credentials masked, and repeated tile failures of one provider are gathered into a single
 * line. Replies stay in runningReplies until the listener has had them, and the last one to leave
 * emits downloadQueueIsEmpty().
 */
#include "DownloadManager.h"

#include "MapLog.h"
#include "NetworkNotifications.h"
#include "SystemHttpProxy.h"

#include <QElapsedTimer>
#include <QNetworkProxy>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>

namespace kpx {

namespace {

// Turns the manager's own attribute numbers into the type that Qt's request functions take.
QNetworkRequest::Attribute attr(int n)
{
    return static_cast<QNetworkRequest::Attribute>(n);
}

// Compares the whole parameter name without regard to case, so "Token" and "API_KEY" both match.
bool isCredentialKey(const QString& key)
{
    static const QStringList keys = {
        QStringLiteral("key"),      QStringLiteral("apikey"), QStringLiteral("api_key"),
        QStringLiteral("password"), QStringLiteral("pwd"),    QStringLiteral("pass"),
        QStringLiteral("passwd"),   QStringLiteral("token"),  QStringLiteral("access_token"),
        QStringLiteral("secret"),   QStringLiteral("auth"),   QStringLiteral("signature")};
    return keys.contains(key.toLower());
}

// Whose map tiles a reply carries: the tag of the requesting source, else the server's host.
QString tileProvider(const QNetworkReply* reply)
{
    const QString name = reply->request().attribute(attr(DownloadManager::AttrName)).toString();
    return name.isEmpty() ? reply->url().host() : name;
}

// Watches one running request and ends it when its reply's body outgrows its limit or its whole
// time runs out: the reply then finishes as failed, through the manager's usual path. Lives as the
// reply's child and goes with it.
class ReplyWatch : public QObject
{
    Q_OBJECT
public:
    // Being the reply's child is also what lets of() find the watch again, so no separate table of
    // watches is kept. The total time runs from here and, unlike the transfer timeout, is not
    // extended by arriving data.
    ReplyWatch(QNetworkReply* reply, DownloadManager::Limits limits)
        : QObject(reply), reply(reply), limits(limits)
    {
        clock.start();
        keepBelowLimit();
        timer.setSingleShot(true);
        connect(&timer, &QTimer::timeout, this, &ReplyWatch::timedOut);
        // Every block is looked at as it arrives: progress is reported only a few times a second.
        connect(reply, &QNetworkReply::metaDataChanged, this, &ReplyWatch::check);
        connect(reply, &QNetworkReply::readyRead, this, &ReplyWatch::check);
        connect(reply, &QNetworkReply::downloadProgress, this, &ReplyWatch::progressed);
        timer.start(limits.totalMs);
    }

    // Gives null for a null reply and for one that has no watch, so callers must test the result.
    static ReplyWatch* of(QNetworkReply* reply)
    {
        return reply ? reply->findChild<ReplyWatch*>(QString(), Qt::FindDirectChildrenOnly) : nullptr;
    }

    void setLimits(DownloadManager::Limits newLimits)
    {
        limits = newLimits;
        keepBelowLimit();
        // The new total still counts from the start of the request: with 30000 ms allowed and
        // 12000 ms gone, the timer gets 18000 ms. If the time is already over it gets 0 and fires
        // on the next turn of the event loop.
        if (!reply->isFinished())
            timer.start(int(qMax(qint64(0), limits.totalMs - clock.elapsed())));
        // A lowered limit may already be passed by what has arrived, and no further signal need
        // come to show it.
        check();
    }
    qint64 replyBytes() const { return limits.replyBytes; }
    // Why the request was ended; empty when it was not.
    const QString& endedBy() const { return why; }

private:
    // Qt stops reading from the connection a block or so before this much waits unread: a reply
    // larger than its limit is held back there, not in memory, once it has passed the limit and
    // until it is ended. A whole body fits.
    void keepBelowLimit() { reply->setReadBufferSize(limits.replyBytes + readSlack); }
    // Room above the limit lets the unread bytes exceed it, which check() has to see when the
    // server announces no length.
    static constexpr qint64 readSlack = 1024 * 1024;

    void progressed(qint64 bytes, qint64 total)
    {
        Q_UNUSED(total)
        received = bytes;
        check();
    }

    void check()
    {
        // Once a reason is set the request has been ended, and signals that still arrive must not
        // end it again or replace the reason.
        if (!why.isEmpty() || reply->isFinished())
            return;
        // What arrived, what waits unread (a caller may read as it goes), and what is announced.
        qint64 size = qMax(received, reply->bytesAvailable());
        const QVariant announced = reply->header(QNetworkRequest::ContentLengthHeader);
        // The answer to a HEAD request may announce the size of a body that it does not carry, so
        // that size is not held against it.
        if (announced.isValid() && reply->operation() != QNetworkAccessManager::HeadOperation)
            size = qMax(size, announced.toLongLong());
        // A body of exactly the limit is allowed: with 1000 bytes set, 1000 pass and 1001 end the
        // request.
        if (size > limits.replyBytes)
            end(QStringLiteral("reply larger than %1 bytes").arg(limits.replyBytes));
    }

    void timedOut()
    {
        if (why.isEmpty() && !reply->isFinished())
            end(QStringLiteral("not completed within %1 ms").arg(limits.totalMs));
    }

    void end(const QString& reason)
    {
        // The reason has to stand before abort(), which can emit finished() before it returns:
        // logOutcome() may then already ask endedBy() for it.
        why = reason;
        timer.stop();
        reply->abort();
    }

    QNetworkReply* reply;
    DownloadManager::Limits limits;
    QElapsedTimer clock;
    QTimer timer;
    qint64 received = 0;
    QString why;
};

} // namespace

DownloadManager::DownloadManager(QObject* parent, NetworkNotifications* listener)
    : QObject(parent), listener(listener)
{
    // Connected once on the access manager, so finished replies arrive here whichever method sent
    // them.
    connect(&accessManager, &QNetworkAccessManager::finished, this, &DownloadManager::downloadFinished);
    connect(&accessManager, &QNetworkAccessManager::authenticationRequired, this,
            &DownloadManager::sendAuthenticationRequired);

    QString host;
    int port = 0;
    // If no system proxy can be read, the access manager keeps its default proxy setting.
    if (readSystemHttpProxy(host, port))
        accessManager.setProxy(QNetworkProxy(QNetworkProxy::HttpProxy, host, static_cast<quint16>(port)));
}

DownloadManager::~DownloadManager()
{
    // Failure counts not yet reported are logged before they are lost. The loop runs over a copy
    // of the keys because closeTileFailures() erases entries.
    for (const QString& provider : tileFailures.keys())
        closeTileFailures(provider);
    // Replies still running die with the access manager; the listener hears nothing of them.
    disconnect(&accessManager, nullptr, this, nullptr);
    for (QNetworkReply* reply : qAsConst(runningReplies))
        disconnect(reply, nullptr, this, nullptr);
    runningReplies.clear();
    requestQueue.clear();
}

// Gives the address in a form fit for the log: user name and password are dropped, and the values
// of credential parameters are masked. A query of "key=abc&z=5" comes out as "key=***&z=5".
QString DownloadManager::loggableUrl(const QUrl& url)
{
    QUrl copy = url.adjusted(QUrl::RemoveUserInfo);
    if (copy.hasQuery()) {
        // Split while still encoded, so an escaped "&" inside a value does not cut it in two.
        QStringList pairs = copy.query(QUrl::FullyEncoded).split(QLatin1Char('&'));
        for (QString& pair : pairs) {
            // The first "=" ends the name, so a value that contains more of them is masked whole.
            // The name is decoded before it is compared, so "%6Bey" is recognised as "key".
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
    // These three come back with the reply's request and are how downloadFinished() knows whom an
    // answer is for.
    request.setAttribute(attr(AttrKind), kind);
    request.setAttribute(attr(AttrName), attrName);
    request.setAttribute(attr(AttrId), attrId);
    return request;
}

// Starts the request for the verb and attaches its watch. The body goes out only with POST and
// PUT. An unknown verb gives null, in which case no reply exists and the listener hears nothing.
// The caller adds the reply to runningReplies.
QNetworkReply* DownloadManager::send(const QNetworkRequest& request, int verb, const QByteArray& body,
                                     int kind)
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
        qCDebug(lcMap).noquote() << QStringLiteral("Download of %1 failed: unknown verb %2")
                                        .arg(loggableUrl(request.url()))
                                        .arg(verb);
        return nullptr;
    }
    connect(reply, &QNetworkReply::sslErrors, this, &DownloadManager::sslErrors);
    // Not stored here: the reply owns the watch, and ReplyWatch::of() finds it when it is needed.
    new ReplyWatch(reply, limits(kind));
    return reply;
}

// Starts a request without a body at once and returns its reply, or null for an unknown verb. The
// raster id and tile position are used only for a tiled image. The reply remains the manager's,
// which deletes it after the listener has been called.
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
    QNetworkReply* reply = send(request, verb, QByteArray(), kind);
    if (!reply)
        return nullptr;
    // Tested after the reply exists, so a request that could not start does not use up the wish
    // for progress.
    if (reportProgress) {
        // Progress is wanted for the one request started next.
        reportProgress = false;
        connect(reply, &QNetworkReply::downloadProgress, this, &DownloadManager::downloadProgress);
    }
    runningReplies.append(reply);
    return reply;
}

// Sends a request with a body. Unlike download() it returns no reply and leaves the progress flag
// for a later request, so the outcome reaches the caller's side through the listener alone.
void DownloadManager::downloadData(QUrl url, int verb, int kind, QString attrName, int attrId,
                                   QByteArray data, QString contentType)
{
    QNetworkRequest request = prepareRequest(url, kind, attrName, attrId);
    request.setHeader(QNetworkRequest::ContentTypeHeader,
                      contentType.isEmpty() ? QStringLiteral("application/octet-stream") : contentType);
    QNetworkReply* reply = send(request, verb, data, kind);
    if (reply)
        runningReplies.append(reply);
}

// Only stores the arguments. The request is built when startQueued() or startNextQueued() takes
// the entry out, so it gets the timeout and limits in force at that time.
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
    // Starts at most queuedStartsPerPump entries in one call; the rest wait for the next call.
    for (int i = 0; i < queuedStartsPerPump && !requestQueue.isEmpty(); ++i)
        startNextQueued();
}

void DownloadManager::startNextQueued()
{
    if (requestQueue.isEmpty())
        return;
    // The entry leaves the queue before it is started, so one with an unknown verb is dropped and
    // does not block those behind it.
    const DownloadRequest e = requestQueue.dequeue();
    download(e.url, e.verb, e.kind, e.attrName, e.attrId, e.rasterId, e.tileX, e.tileY, e.tileZ);
}

void DownloadManager::setReportProgress(bool report)
{
    reportProgress = report;
}

void DownloadManager::setTransferTimeout(int ms)
{
    // Qt takes a timeout of 0 as no timeout at all, so the smallest value let through is 1 ms.
    // Requests already sent keep the value they were given.
    transferTimeoutMs = qMax(1, ms);
}

// Sets the limits for replies sent from now on, with one pair for tiles and one for everything
// else. Running replies keep theirs, which the overload taking a reply can change.
void DownloadManager::setLimits(int kind, Limits newLimits)
{
    newLimits.replyBytes = qMax(qint64(1), newLimits.replyBytes);
    newLimits.totalMs = qMax(1, newLimits.totalMs);
    (kind == KindTiledImage ? tileLimits : replyLimits) = newLimits;
}

DownloadManager::Limits DownloadManager::limits(int kind) const
{
    return kind == KindTiledImage ? tileLimits : replyLimits;
}

void DownloadManager::setLimits(QNetworkReply* reply, Limits newLimits)
{
    // A reply without a watch is left as it is. Both values are raised to at least 1, as in the
    // overload by kind.
    if (ReplyWatch* watch = ReplyWatch::of(reply))
        watch->setLimits({qMax(qint64(1), newLimits.replyBytes), qMax(1, newLimits.totalMs)});
}

// Hands over the whole body only if the reply ended without error and within its limit. On false
// the body is empty, so nothing from an earlier call remains in it. True with an empty body means
// that nothing was left to read, as on a second call for the same reply.
bool DownloadManager::readBody(QNetworkReply* reply, QByteArray& body)
{
    body.clear();
    if (!reply || reply->error() != QNetworkReply::NoError)
        return false;
    const ReplyWatch* watch = ReplyWatch::of(reply);
    // The watch knows the limit that applies to this very reply, including one changed while it
    // ran.
    const qint64 limit = watch ? watch->replyBytes() : defaultReplyLimits.replyBytes;
    if (reply->bytesAvailable() > limit) {
        qCWarning(lcMap).noquote() << QStringLiteral("Reply of %1 not read: larger than %2 bytes")
                                          .arg(loggableUrl(reply->url()))
                                          .arg(limit);
        return false;
    }
    body = reply->readAll();
    return true;
}

// Ends a provider's run of equal failures and logs how many there were. A run of one is dropped
// silently, because logOutcome() logged that failure when the run began.
void DownloadManager::closeTileFailures(const QString& provider)
{
    const auto run = tileFailures.constFind(provider);
    if (run == tileFailures.constEnd())
        return;
    if (run->count > 1)
        qCWarning(lcMap).noquote() << QStringLiteral("Tile downloads of %1 failed %2 times: %3")
                                          .arg(provider)
                                          .arg(run->count)
                                          .arg(run->reason);
    tileFailures.erase(run);
}

// Logs how a reply ended. Five tiles of one provider failing alike give one line for the first
// and, once a tile succeeds or fails differently, one warning with the count 5. Replies of other
// kinds are logged one by one.
void DownloadManager::logOutcome(QNetworkReply* reply, int kind)
{
    const QString url = loggableUrl(reply->url());
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    // Stays empty for replies that are not tiles, which keeps them out of the counting below.
    const QString provider = kind == KindTiledImage ? tileProvider(reply) : QString();
    if (reply->error() == QNetworkReply::NoError) {
        if (!provider.isEmpty())
            closeTileFailures(provider);
        const bool redirected = status == 301 || status == 302 || status == 303 || status == 305 ||
                                status == 307 || status == 308;
        if (redirected)
            qCDebug(lcMap).noquote() << QStringLiteral("Download of %1 was redirected").arg(url);
        else
            qCDebug(lcMap).noquote() << QStringLiteral("Download of %1 succeded").arg(url);
        return;
    }

    // When the watch ended the request, its reason is logged in place of Qt's text, which would
    // speak only of a cancelled operation.
    const ReplyWatch* watch = ReplyWatch::of(reply);
    const QString endedBy = watch ? watch->endedBy() : QString();
    QString error = endedBy;
    if (error.isEmpty()) {
        // Qt's error text quotes the whole address: mask it there too.
        error = reply->errorString();
        // After a redirect the reply's address differs from the one requested, and the text may
        // quote either, encoded or not.
        for (const QUrl& asked : {reply->url(), reply->request().url()}) {
            error.replace(asked.toString(QUrl::FullyEncoded), loggableUrl(asked));
            error.replace(asked.toString(), loggableUrl(asked));
        }
    }
    if (!provider.isEmpty()) {
        const auto run = tileFailures.find(provider);
        // A failure continues the run only if Qt's error, the HTTP status and the watch's reason
        // all agree with it.
        if (run != tileFailures.end() && run->error == int(reply->error()) && run->status == status &&
            run->endedBy == endedBy) {
            ++run->count;
            return;
        }
        // The old run is closed first, as the insert would overwrite its count before it was
        // logged.
        closeTileFailures(provider);
        tileFailures.insert(provider, TileFailures{int(reply->error()), status, endedBy, error, 1});
    }
    qCDebug(lcMap).noquote() << QStringLiteral("Download of %1 failed: %2").arg(url, error);
}

// The end of the path for a reply, failed or not: it is logged, offered to the listener, and then
// given up. The listener has to look at the reply's error itself and take the body during its
// call, since the reply is set for deletion right afterwards.
void DownloadManager::downloadFinished(QNetworkReply* reply)
{
    const QNetworkRequest request = reply->request();
    const int kind = request.attribute(attr(AttrKind)).toInt();
    const QString attrName = request.attribute(attr(AttrName)).toString();
    const int attrId = request.attribute(attr(AttrId)).toInt();
    logOutcome(reply, kind);

    if (listener) {
        if (kind == KindTiledImage) {
            const int rasterId = request.attribute(attr(AttrRasterId)).toInt();
            const int tileX = request.attribute(attr(AttrTileX)).toInt();
            const int tileY = request.attribute(attr(AttrTileY)).toInt();
            const int tileZ = request.attribute(attr(AttrTileZ)).toInt();
            // False from the listener means that it did not take the reply, which then goes to the
            // matching method for unhandled ones.
            if (!listener->tiledImageReady(reply, attrName, attrId, rasterId, tileX, tileY, tileZ))
                listener->unhandledTiledImage(reply, attrName, attrId, rasterId, tileX, tileY, tileZ);
        } else if (!listener->replyReady(reply, attrName, attrId)) {
            listener->unhandledReply(reply, attrName, attrId);
        }
    }

    // Taken out only after the listener has run: a request that it started meanwhile is already in
    // the list, so the signal below waits for that one as well.
    runningReplies.removeOne(reply);
    reply->deleteLater();
    // Only running replies count here. Entries still waiting in requestQueue do not hold the
    // signal back.
    if (runningReplies.isEmpty())
        emit downloadQueueIsEmpty();
}

void DownloadManager::sslErrors(const QList<QSslError>& errors)
{
    // A provider whose tiles already fail their handshake is not told again for every tile.
    const QNetworkReply* reply = qobject_cast<QNetworkReply*>(sender());
    if (reply && reply->request().attribute(attr(AttrKind)).toInt() == KindTiledImage) {
        // The run is opened by logOutcome() when a reply has failed, so errors of tiles that fail
        // before the first of them finishes are still written.
        const auto run = tileFailures.constFind(tileProvider(reply));
        if (run != tileFailures.constEnd() && run->error == int(QNetworkReply::SslHandshakeFailedError))
            return;
    }
    // Not ignored: the reply then ends with an error and is reported as failed.
    for (const QSslError& error : errors)
        qCDebug(lcMap).noquote() << "SSL error:" << error.errorString();
}

// The listener has to fill in the authenticator before it returns, as Qt reads it right after this
// call. Left untouched, the request ends with an authentication error.
void DownloadManager::sendAuthenticationRequired(QNetworkReply* reply, QAuthenticator* authenticator)
{
    const QNetworkRequest request = reply->request();
    const QString attrName = request.attribute(attr(AttrName)).toString();
    const int attrId = request.attribute(attr(AttrId)).toInt();
    if (listener)
        listener->authenticationRequired(reply, attrName, attrId, authenticator);
}

// Reached only by replies that download() connected after setReportProgress(true), so the figures
// belong to that request and not to the sum of the running ones.
void DownloadManager::downloadProgress(qlonglong ist, qlonglong max)
{
    if (listener)
        listener->downloadProgress(ist, max);
}

} // namespace kpx

#include "DownloadManager.moc"
