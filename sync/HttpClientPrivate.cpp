#include "HttpClientPrivate.h"

#include "HttpClient.h"
#include "SyncLog.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMutexLocker>
#include <QStandardPaths>
#include <QThread>
#include <QUrl>
#include <cstring>
#include <new>

static void initCaBundleResource()
{
    // The bundle is a resource of this static library: register it before the first use.
    static const bool done = [] {
        Q_INIT_RESOURCE(cabundle);
        return true;
    }();
    Q_UNUSED(done);
}

namespace {

// What the write call-back needs across the blocks of one transfer.
struct Transfer
{
    ReplySink* sink;
    qint64 maxBytes;
    qint64 received = 0;
    // The final status lines received, one per hop of the request (an informational 1xx is none).
    long answers = 0;
    bool overLimit = false;
    bool refused = false;
};

// Called by libcurl from inside curl_easy_perform: nothing may be thrown through it, or the
// handle is left in the middle of a transfer for every later request.
size_t writeBlock(char* data, size_t size, size_t count, void* target) noexcept
{
    Transfer* t = static_cast<Transfer*>(target);
    const size_t bytes = size * count;
    if (bytes == 0)
        return 0;
    if (qint64(bytes) > t->maxBytes - t->received) {
        t->overLimit = true;
        return 0;
    }
    bool taken = false;
    try {
        taken = t->sink->take(data, bytes);
    } catch (...) {
        taken = false;
    }
    if (!taken) {
        t->refused = true;
        return 0;
    }
    t->received += qint64(bytes);
    return bytes;
}

// Called by libcurl with each line of each answer's head, those of the redirects it follows included.
size_t readHeader(char* data, size_t size, size_t count, void* target) noexcept
{
    Transfer* t = static_cast<Transfer*>(target);
    const size_t bytes = size * count;
    // "HTTP/1.1 302 Found", "HTTP/2 200": the status line begins each answer.
    static const char status[] = "HTTP/";
    if (bytes > sizeof status && std::memcmp(data, status, sizeof status - 1) == 0) {
        const char* space = static_cast<const char*>(std::memchr(data, ' ', bytes));
        if (space && space + 1 < data + bytes && space[1] != '1')
            ++t->answers;
    }
    return bytes;
}

// Called by libcurl during a transfer, about once a second even while nothing moves: a non-zero
// answer ends the transfer.
int checkAbandoned(void* flag, curl_off_t, curl_off_t, curl_off_t, curl_off_t) noexcept
{
    return static_cast<const std::atomic<bool>*>(flag)->load() ? 1 : 0;
}

// The failures that can leave a request without any answer from the server: the network or the server
// is not there. Any other failure (a reply over the limit, a redirect refused, a sink that stopped) had
// an answer. A connection broken or a time-out after the answer began is the transfer's own failure
// (see HttpConnection::perform).
bool serverUnreachable(CURLcode rc)
{
    switch (rc) {
    case CURLE_COULDNT_RESOLVE_PROXY:
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_CONNECT:
    case CURLE_OPERATION_TIMEDOUT:
    case CURLE_SSL_CONNECT_ERROR:
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_GOT_NOTHING:
    case CURLE_SEND_ERROR:
    case CURLE_RECV_ERROR:
        return true;
    default:
        return false;
    }
}

} // namespace

bool MemorySink::take(const char* data, size_t size)
{
    try {
        body.append(data, int(size));
    } catch (const std::bad_alloc&) {
        return false;
    }
    return true;
}

QString HttpClient::caBundleFile()
{
    return QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation) + "/curl-ca-bundle.crt";
}

bool HttpClientPrivate::ensureCaBundle(const QString& path)
{
    if (QFile::exists(path))
        return true;
    initCaBundleResource();
    QDir().mkpath(QFileInfo(path).absolutePath());
    if (!QFile::copy(":/kelto/assets/curl-ca-bundle.crt", path))
        return false;
    // The copy of a resource is read-only; the owner may need to replace it later.
    return QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
}

HttpClientPrivate::HttpClientPrivate()
    : caBundlePath(HttpClient::caBundleFile()), screens(caBundlePath, abandoned),
      others(caBundlePath, abandoned)
{
    // A failed copy leaves requests to fail their certificate check; it is tried again next start.
    ensureCaBundle(caBundlePath);
}

HttpConnection& HttpClientPrivate::connectionOfThisThread()
{
    const QCoreApplication* app = QCoreApplication::instance();
    return app && QThread::currentThread() == app->thread() ? screens : others;
}

RequestSettings HttpClientPrivate::currentSettings() const
{
    QMutexLocker lock(&settingsMutex);
    return settings;
}

HttpConnection::HttpConnection(const QString& caBundlePath, const std::atomic<bool>& abandoned)
    : abandoned(abandoned), credentialsTemplate("%1:%2")
{
    errorBuffer[0] = 0;
    curl = curl_easy_init();
    if (!curl)
        return;
    curl_easy_setopt(curl, CURLOPT_BUFFERSIZE, 102400L);
    // The progress call-back only looks at the abandon flag; libcurl's own progress meter stays off.
    curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, checkAbandoned);
    curl_easy_setopt(curl, CURLOPT_XFERINFODATA, const_cast<std::atomic<bool>*>(&abandoned));
    curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(curl, CURLOPT_USERAGENT, "curl/7.58.0");
    // Redirects are followed a few times and only to HTTPS: a plain answer could be anybody's, and
    // a 307 would send the request's body in clear.
    curl_easy_setopt(curl, CURLOPT_MAXREDIRS, 5L);
    curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 1L);
#if LIBCURL_VERSION_NUM >= 0x075500
    curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(curl, CURLOPT_REDIR_PROTOCOLS_STR, "https");
#else
    curl_easy_setopt(curl, CURLOPT_PROTOCOLS, long(CURLPROTO_HTTP | CURLPROTO_HTTPS));
    curl_easy_setopt(curl, CURLOPT_REDIR_PROTOCOLS, long(CURLPROTO_HTTPS));
#endif
    // The file name in the system's own encoding, so that a user folder with accented letters works.
    curl_easy_setopt(curl, CURLOPT_CAINFO, QFile::encodeName(caBundlePath).constData());
    curl_easy_setopt(curl, CURLOPT_TCP_KEEPALIVE, 1L);
    // The server's certificate chain and host name are checked against the bundle.
    curl_easy_setopt(curl, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(curl, CURLOPT_SSL_VERIFYHOST, 2L);
    curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, errorBuffer);
}

HttpConnection::~HttpConnection()
{
    if (curl)
        curl_easy_cleanup(curl);
}

bool HttpClientPrivate::replyText(const QByteArray& body, QString& reply, const QString& url)
{
    try {
        reply = QString::fromUtf8(body);
        return true;
    } catch (const std::bad_alloc&) {
        reply.clear();
        qCWarning(lcSync).noquote() << QString("HttpClient: reply of %1 (%2 bytes) could not be read as text")
                                           .arg(HttpClientPrivate::loggable(url))
                                           .arg(body.size());
        return false;
    }
}

QString HttpClientPrivate::loggable(const QString& url)
{
    return QUrl(url).adjusted(QUrl::RemoveUserInfo | QUrl::RemoveQuery | QUrl::RemoveFragment).toString();
}

int HttpConnection::perform(const QString& url, ReplySink& sink, qint64 maxBytes, const QString& user,
                            const QString& password, const RequestSettings& settings)
{
    errorBuffer[0] = 0;
    if (!curl)
        return 0;
    if (abandoned) {
        qCWarning(lcSync).noquote() << QString("HttpClient: request to %1 not made, transfers are abandoned")
                                           .arg(HttpClientPrivate::loggable(url));
        return 0;
    }
    const QByteArray address = url.toLatin1();
    curl_easy_setopt(curl, CURLOPT_URL, address.constData());
    Transfer transfer{&sink, maxBytes};
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, writeBlock);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &transfer);
    curl_easy_setopt(curl, CURLOPT_HEADERFUNCTION, readHeader);
    curl_easy_setopt(curl, CURLOPT_HEADERDATA, &transfer);
    // A proxy's answer to the tunnel is no answer of the server's: it is kept from readHeader.
    curl_easy_setopt(curl, CURLOPT_SUPPRESS_CONNECT_HEADERS, 1L);
    // A reply that announces more than the limit is refused before its body arrives.
    curl_easy_setopt(curl, CURLOPT_MAXFILESIZE_LARGE, curl_off_t(maxBytes));

    // A slow or silent server must not hold the calling thread (the GUI thread for the screens'
    // calls) for longer than its kind of request allows.
    const HttpClient::Timeouts limits = HttpClient::timingOfThisThread() == HttpClient::Timing::Long
                                            ? settings.longTimeouts
                                            : settings.shortTimeouts;
    curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT_MS, long(limits.connectMs));
    curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS, long(limits.totalMs));
    curl_easy_setopt(curl, CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl_easy_setopt(curl, CURLOPT_LOW_SPEED_TIME, settings.stallSeconds);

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
    const QByteArray proxyBytes = settings.proxy.toLatin1();
    curl_easy_setopt(curl, CURLOPT_PROXY, proxyBytes.constData());

    const CURLcode rc = curl_easy_perform(curl);
    // Nothing of this request may outlive it on the handle: not the credentials, not the sink.
    curl_easy_setopt(curl, CURLOPT_USERPWD, static_cast<const char*>(nullptr));
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, static_cast<void*>(nullptr));
    curl_easy_setopt(curl, CURLOPT_HEADERDATA, static_cast<void*>(nullptr));
    credentials.fill('\0');
    if (rc != CURLE_OK) {
        if (transfer.overLimit || rc == CURLE_FILESIZE_EXCEEDED)
            qCWarning(lcSync).noquote()
                << QString("HttpClient: reply of %1 is larger than %2 bytes, request ended")
                       .arg(HttpClientPrivate::loggable(url))
                       .arg(maxBytes);
        else if (rc == CURLE_ABORTED_BY_CALLBACK && abandoned)
            qCWarning(lcSync).noquote()
                << QString("HttpClient: request to %1 abandoned").arg(HttpClientPrivate::loggable(url));
        else if (transfer.refused)
            qCWarning(lcSync).noquote() << QString("HttpClient: reply of %1 could not be kept, request ended")
                                               .arg(HttpClientPrivate::loggable(url));
        else
            qCWarning(lcSync).noquote()
                << QString("HttpClient: request to %1 failed: %2")
                       .arg(HttpClientPrivate::loggable(url),
                            QString::fromLatin1(errorBuffer[0] ? errorBuffer : curl_easy_strerror(rc)));
        // A request is judged on its last hop: a redirect answered says nothing of the address it led to.
        // That hop began its answer when its status line came (one more than the redirects followed).
        long redirects = 0;
        curl_easy_getinfo(curl, CURLINFO_REDIRECT_COUNT, &redirects);
        const bool answered = transfer.answers > redirects;
        if (serverUnreachable(rc) && !answered)
            return HttpClient::Unreachable;
        // An answer begun, then stopped until the time-out: the server is there, and in trouble that
        // may pass. One broken off (a reset, a close) failed on its own.
        return rc == CURLE_OPERATION_TIMEDOUT ? HttpClient::Stalled : 0;
    }
    long code = 0;
    if (curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &code) != CURLE_OK)
        return 0;
    return int(code);
}
