#include "HttpClient.h"

#include "HttpClientPrivate.h"

#include <QDebug>
#include <QMutexLocker>

namespace {

size_t appendBlock(char* data, size_t size, size_t count, void* target)
{
    const size_t bytes = size * count;
    static_cast<QByteArray*>(target)->append(data, int(bytes));
    return bytes;
}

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

// Runs one request on the shared handle; the caller holds requestMutex.
static int perform(HttpClientPrivate* d, const QString& proxy, const QString& url, QByteArray& body,
                   const QString& user, const QString& password)
{
    body.clear();
    return d->perform(proxy, url, appendBlock, &body, user, password);
}

int HttpClientPrivate::perform(const QString& proxy, const QString& url, curl_write_callback write,
                               void* target, const QString& user, const QString& password)
{
    errorBuffer[0] = 0;
    if (!curl)
        return 0;
    const QByteArray address = url.toLatin1();
    curl_easy_setopt(curl, CURLOPT_URL, address.constData());
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, write);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, target);
    // A transfer that stalls must end, or the step thread (and the service's destructor) waits forever.
    curl_easy_setopt(curl, CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl_easy_setopt(curl, CURLOPT_LOW_SPEED_TIME, stallSeconds);
    QByteArray credentials;
    if (!user.isEmpty()) {
        credentials = credentialsTemplate.arg(user, password).toLatin1();
        curl_easy_setopt(curl, CURLOPT_HTTPAUTH, long(CURLAUTH_BASIC));
        curl_easy_setopt(curl, CURLOPT_USERPWD, credentials.constData());
    } else {
        curl_easy_setopt(curl, CURLOPT_HTTPAUTH, long(CURLAUTH_ANY));
        curl_easy_setopt(curl, CURLOPT_USERPWD, static_cast<const char*>(nullptr));
    }
    // An empty text means no proxy, whatever the environment says.
    const QByteArray proxyBytes = proxy.toLatin1();
    curl_easy_setopt(curl, CURLOPT_PROXY, proxyBytes.constData());

    const CURLcode rc = curl_easy_perform(curl);
    // The credentials must not outlive the request on the handle.
    curl_easy_setopt(curl, CURLOPT_USERPWD, static_cast<const char*>(nullptr));
    credentials.fill('\0');
    if (rc != CURLE_OK)
        return 0;
    long code = 0;
    if (curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &code) != CURLE_OK)
        return 0;
    return int(code);
}

int HttpClient::get(const QString& url, QString& reply, const QString& user, const QString& password)
{
    QMutexLocker lock(&requestMutex);
    QByteArray body;
    reply.clear();
    if (d->curl)
        curl_easy_setopt(d->curl, CURLOPT_HTTPGET, 1L);
    const int status = perform(d.get(), proxy, url, body, user, password);
    reply = QString::fromUtf8(body);
    return status;
}

int HttpClient::getBytes(const QString& url, QByteArray& reply, const QString& user, const QString& password)
{
    QMutexLocker lock(&requestMutex);
    if (d->curl)
        curl_easy_setopt(d->curl, CURLOPT_HTTPGET, 1L);
    return perform(d.get(), proxy, url, reply, user, password);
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
    const int status = perform(d.get(), proxy, url, replyBytes, user, password);
    // Leave the handle ready for a plain GET.
    curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE_LARGE, curl_off_t(0));
    curl_easy_setopt(curl, CURLOPT_POSTFIELDS, static_cast<const char*>(nullptr));
    curl_easy_setopt(curl, CURLOPT_POST, 0L);
    curl_easy_setopt(curl, CURLOPT_HTTPHEADER, static_cast<curl_slist*>(nullptr));
    curl_slist_free_all(headers);
    reply = QString::fromUtf8(replyBytes);
    return status;
}
