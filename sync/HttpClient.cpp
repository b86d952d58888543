#include "HttpClient.h"

#include "HttpClientPrivate.h"

#include <QDebug>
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
    --longScopes;
}

HttpClient::Timing HttpClient::timingOfThisThread()
{
    return longScopes > 0 ? Timing::Long : Timing::Short;
}

void HttpClient::setTimeouts(Timing timing, Timeouts timeouts)
{
    timeouts.connectMs = qMax(1, timeouts.connectMs);
    timeouts.totalMs = qMax(1, timeouts.totalMs);
    QMutexLocker lock(&requestMutex);
    (timing == Timing::Long ? d->longTimeouts : d->shortTimeouts) = timeouts;
}

HttpClient::Timeouts HttpClient::timeouts(Timing timing) const
{
    QMutexLocker lock(&requestMutex);
    return timing == Timing::Long ? d->longTimeouts : d->shortTimeouts;
}

void HttpClient::setReplyLimit(qint64 bytes)
{
    QMutexLocker lock(&requestMutex);
    d->maxReplyBytes = qBound(qint64(1), bytes, defaultReplyLimit);
}

qint64 HttpClient::replyLimit() const
{
    QMutexLocker lock(&requestMutex);
    return d->maxReplyBytes;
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
    qDebug() << "setProxy" << shown;
    QMutexLocker lock(&requestMutex);
    proxy = proxyAddr;
}

void HttpClient::setStallTimeout(int seconds)
{
    QMutexLocker lock(&requestMutex);
    d->stallSeconds = seconds > 0 ? seconds : 1;
}

int HttpClient::get(const QString& url, QString& reply, const QString& user, const QString& password)
{
    QMutexLocker lock(&requestMutex);
    reply.clear();
    QByteArray body;
    if (d->curl)
        curl_easy_setopt(d->curl, CURLOPT_HTTPGET, 1L);
    MemorySink sink(body);
    const int status = d->perform(url, sink, d->maxReplyBytes, user, password, proxy);
    return HttpClientPrivate::replyText(body, reply, url) ? status : 0;
}

int HttpClient::getBytes(const QString& url, QByteArray& reply, const QString& user, const QString& password)
{
    QMutexLocker lock(&requestMutex);
    reply.clear();
    if (d->curl)
        curl_easy_setopt(d->curl, CURLOPT_HTTPGET, 1L);
    MemorySink sink(reply);
    return d->perform(url, sink, d->maxReplyBytes, user, password, proxy);
}

int HttpClient::post(const QString& url, const QString& contentType, const QByteArray& body, QString& reply,
                     const QString& user, const QString& password)
{
    QMutexLocker lock(&requestMutex);
    reply.clear();
    if (!d->curl)
        return 0;
    CURL* curl = d->curl;
    const QByteArray header = "Content-Type: " + contentType.toLatin1();
    curl_slist* headers = curl_slist_append(nullptr, header.constData());
    // constData() is never null, so an empty body is sent as an empty body, not read from stdin.
    curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE_LARGE, curl_off_t(body.size()));
    curl_easy_setopt(curl, CURLOPT_POSTFIELDS, body.constData());
    curl_easy_setopt(curl, CURLOPT_POST, 1L);
    curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers);
    QByteArray replyBytes;
    MemorySink sink(replyBytes);
    const int status = d->perform(url, sink, d->maxReplyBytes, user, password, proxy);
    // Leave the handle ready for a plain GET.
    curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE_LARGE, curl_off_t(0));
    curl_easy_setopt(curl, CURLOPT_POSTFIELDS, static_cast<const char*>(nullptr));
    curl_easy_setopt(curl, CURLOPT_POST, 0L);
    curl_easy_setopt(curl, CURLOPT_HTTPHEADER, static_cast<curl_slist*>(nullptr));
    curl_slist_free_all(headers);
    return HttpClientPrivate::replyText(replyBytes, reply, url) ? status : 0;
}
