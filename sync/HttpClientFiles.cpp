// Streamed file transfers of HttpClient: a file body is read from its device while it is sent and a
// downloaded body goes to its sink block by block, so no photo is ever held whole in memory.

#include "HttpClient.h"

#include "HttpClientPrivate.h"

#include <QIODevice>
#include <QMutexLocker>

namespace {

size_t readBlock(char* buffer, size_t size, size_t count, void* source)
{
    const qint64 got = static_cast<QIODevice*>(source)->read(buffer, qint64(size * count));
    return got < 0 ? CURL_READFUNC_ABORT : size_t(got);
}

// libcurl rewinds the body when it must send it again (a redirect keeping the verb, an
// authentication round).
int seekBody(void* source, curl_off_t offset, int origin)
{
    if (origin != SEEK_SET)
        return CURL_SEEKFUNC_CANTSEEK;
    return static_cast<QIODevice*>(source)->seek(qint64(offset)) ? CURL_SEEKFUNC_OK : CURL_SEEKFUNC_FAIL;
}

// Hands each block to the caller's sink, which writes it out.
class BlockSinkAdapter : public ReplySink
{
public:
    explicit BlockSinkAdapter(const HttpClient::BlockSink& sink) : sink(sink) {}
    bool take(const char* data, size_t size) override { return sink(data, qint64(size)); }

private:
    const HttpClient::BlockSink& sink;
};

} // namespace

int HttpClient::postFile(const QString& url, const QString& contentType, QIODevice& body, QString& reply,
                         const QString& user, const QString& password)
{
    reply.clear();
    const RequestSettings settings = d->currentSettings();
    HttpConnection& connection = d->connectionOfThisThread();
    QMutexLocker lock(&connection.mutex);
    CURL* curl = connection.curl;
    if (!curl || !body.isOpen() || body.isSequential() || !body.seek(0))
        return 0;
    const QByteArray header = "Content-Type: " + contentType.toLatin1();
    curl_slist* headers = curl_slist_append(nullptr, header.constData());
    curl_easy_setopt(curl, CURLOPT_POST, 1L);
    curl_easy_setopt(curl, CURLOPT_POSTFIELDS, static_cast<const char*>(nullptr));
    curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE_LARGE, curl_off_t(body.size()));
    curl_easy_setopt(curl, CURLOPT_READFUNCTION, readBlock);
    curl_easy_setopt(curl, CURLOPT_READDATA, &body);
    curl_easy_setopt(curl, CURLOPT_SEEKFUNCTION, seekBody);
    curl_easy_setopt(curl, CURLOPT_SEEKDATA, &body);
    curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers);
    QByteArray replyBytes;
    MemorySink sink(replyBytes);
    const int status = connection.perform(url, sink, settings.maxReplyBytes, user, password, settings);
    // Leave the handle ready for a plain GET, with nothing pointing at the caller's device.
    curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE_LARGE, curl_off_t(0));
    curl_easy_setopt(curl, CURLOPT_POST, 0L);
    curl_easy_setopt(curl, CURLOPT_READFUNCTION, static_cast<curl_read_callback>(nullptr));
    curl_easy_setopt(curl, CURLOPT_READDATA, static_cast<void*>(nullptr));
    curl_easy_setopt(curl, CURLOPT_SEEKFUNCTION, static_cast<curl_seek_callback>(nullptr));
    curl_easy_setopt(curl, CURLOPT_SEEKDATA, static_cast<void*>(nullptr));
    curl_easy_setopt(curl, CURLOPT_HTTPHEADER, static_cast<curl_slist*>(nullptr));
    curl_slist_free_all(headers);
    return HttpClientPrivate::replyText(replyBytes, reply, url) ? status : 0;
}

int HttpClient::getToSink(const QString& url, const BlockSink& sink, const QString& user,
                          const QString& password)
{
    const RequestSettings settings = d->currentSettings();
    HttpConnection& connection = d->connectionOfThisThread();
    QMutexLocker lock(&connection.mutex);
    if (!connection.curl)
        return 0;
    curl_easy_setopt(connection.curl, CURLOPT_HTTPGET, 1L);
    BlockSinkAdapter adapter(sink);
    return connection.perform(url, adapter, fileLimit, user, password, settings);
}
