/*
 * Runs blocking GET and POST requests and keeps the settings they use. Each request copies the
 * shared settings under their mutex, picks the connection for its thread, locks that connection
 * and sets the verb. HttpConnection::perform then applies the remaining options and runs the
 * transfer. A reply wanted as text is collected as bytes first and converted afterwards. Setters
 * reach only requests that copy the settings later, while the abandon flag also reaches transfers
 * under way.
 */
#include "HttpClient.h"

#include "HttpClientPrivate.h"
#include "SyncLog.h"

#include <QMutexLocker>
#include <new>

namespace {

// LongRequests scopes open on this thread.
thread_local int longScopes = 0;

} // namespace

int HttpClient::globalInit()
{
    return curl_global_init(CURL_GLOBAL_ALL);
}

void HttpClient::globalCleanup()
{
    curl_global_cleanup();
}

HttpClient::HttpClient() : d(new HttpClientPrivate) {}

HttpClient::~HttpClient() = default;

HttpClient::LongRequests::LongRequests()
{
    ++longScopes;
}

HttpClient::LongRequests::~LongRequests()
{
    // With two nested scopes the count falls from 2 to 1 here, so the thread's requests stay long
    // until the outer scope ends too.
    --longScopes;
}

HttpClient::Timing HttpClient::timingOfThisThread()
{
    return longScopes > 0 ? Timing::Long : Timing::Short;
}

void HttpClient::setTimeouts(Timing timing, Timeouts timeouts)
{
    // libcurl reads 0 as "use the default" here and as "no limit" for the total, so neither may
    // reach it.
    timeouts.connectMs = qMax(1, timeouts.connectMs);
    timeouts.totalMs = qMax(1, timeouts.totalMs);
    QMutexLocker lock(&d->settingsMutex);
    (timing == Timing::Long ? d->settings.longTimeouts : d->settings.shortTimeouts) = timeouts;
}

HttpClient::Timeouts HttpClient::timeouts(Timing timing) const
{
    const RequestSettings settings = d->currentSettings();
    return timing == Timing::Long ? settings.longTimeouts : settings.shortTimeouts;
}

void HttpClient::setReplyLimit(qint64 bytes)
{
    QMutexLocker lock(&d->settingsMutex);
    // Zero or a negative size becomes 1 byte, and anything above the default becomes the default.
    d->settings.maxReplyBytes = qBound(qint64(1), bytes, defaultReplyLimit);
}

qint64 HttpClient::replyLimit() const
{
    return d->currentSettings().maxReplyBytes;
}

void HttpClient::setProxy(const QString& proxyAddr)
{
    // A proxy address may carry an account: never log it.
    QString shown = proxyAddr;
    const int at = shown.lastIndexOf('@');
    if (at >= 0) {
        const int scheme = shown.indexOf("://");
        shown = shown.left(scheme >= 0 && scheme < at ? scheme + 3 : 0) + "***@" + shown.mid(at + 1);
    }
    qCDebug(lcSync) << "setProxy" << shown;
    QMutexLocker lock(&d->settingsMutex);
    d->settings.proxy = proxyAddr;
}

void HttpClient::abandonTransfers()
{
    d->abandoned = true;
}

void HttpClient::setStallTimeout(int seconds)
{
    QMutexLocker lock(&d->settingsMutex);
    // A zero would switch libcurl's low-speed check off.
    d->settings.stallSeconds = seconds > 0 ? seconds : 1;
}

int HttpClient::get(const QString& url, QString& reply, const QString& user, const QString& password)
{
    reply.clear();
    // Copied before the wait for the connection, so a request queued behind another keeps the
    // settings of this moment.
    const RequestSettings settings = d->currentSettings();
    HttpConnection& connection = d->connectionOfThisThread();
    QMutexLocker lock(&connection.mutex);
    QByteArray body;
    if (connection.curl)
        curl_easy_setopt(connection.curl, CURLOPT_HTTPGET, 1L);
    MemorySink sink(body);
    const int status = connection.perform(url, sink, settings.maxReplyBytes, user, password, settings);
    // A body that cannot be converted turns even a 200 into 0.
    return HttpClientPrivate::replyText(body, reply, url) ? status : 0;
}

int HttpClient::getBytes(const QString& url, QByteArray& reply, const QString& user, const QString& password)
{
    reply.clear();
    const RequestSettings settings = d->currentSettings();
    HttpConnection& connection = d->connectionOfThisThread();
    QMutexLocker lock(&connection.mutex);
    if (connection.curl)
        curl_easy_setopt(connection.curl, CURLOPT_HTTPGET, 1L);
    // Blocks are appended straight to the caller's array, so a transfer that breaks off leaves the
    // bytes received so far in it.
    MemorySink sink(reply);
    return connection.perform(url, sink, settings.maxReplyBytes, user, password, settings);
}

int HttpClient::post(const QString& url, const QString& contentType, const QByteArray& body, QString& reply,
                     const QString& user, const QString& password)
{
    reply.clear();
    const RequestSettings settings = d->currentSettings();
    HttpConnection& connection = d->connectionOfThisThread();
    QMutexLocker lock(&connection.mutex);
    CURL* curl = connection.curl;
    if (!curl)
        return 0;
    const QByteArray header = "Content-Type: " + contentType.toLatin1();
    curl_slist* headers = curl_slist_append(nullptr, header.constData());
    // constData() is never null, so an empty body is sent as an empty body, not read from stdin.
    curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE_LARGE, curl_off_t(body.size()));
    // libcurl keeps only the pointer, so the body must stay alive and unchanged until perform
    // returns.
    curl_easy_setopt(curl, CURLOPT_POSTFIELDS, body.constData());
    curl_easy_setopt(curl, CURLOPT_POST, 1L);
    curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers);
    QByteArray replyBytes;
    MemorySink sink(replyBytes);
    const int status = connection.perform(url, sink, settings.maxReplyBytes, user, password, settings);
    // Leave the handle ready for a plain GET.
    curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE_LARGE, curl_off_t(0));
    curl_easy_setopt(curl, CURLOPT_POSTFIELDS, static_cast<const char*>(nullptr));
    curl_easy_setopt(curl, CURLOPT_POST, 0L);
    curl_easy_setopt(curl, CURLOPT_HTTPHEADER, static_cast<curl_slist*>(nullptr));
    // Freed only now that the transfer is over and the handle no longer points at the list.
    curl_slist_free_all(headers);
    return HttpClientPrivate::replyText(replyBytes, reply, url) ? status : 0;
}
