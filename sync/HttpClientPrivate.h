#pragma once
// The libcurl side of HttpClient: the easy handle, the certificate bundle, the error buffer, and the
// preparation that every request goes through.

#include "HttpClient.h"

#include <QByteArray>
#include <QString>
#include <curl/curl.h>

// Where a reply's body goes as it arrives.
class ReplySink
{
public:
    virtual ~ReplySink() = default;
    // Takes one block; false ends the transfer, which then fails.
    virtual bool take(const char* data, size_t size) = 0;
};

// Keeps the body in memory.
class MemorySink : public ReplySink
{
public:
    explicit MemorySink(QByteArray& body) : body(body) {}
    bool take(const char* data, size_t size) override;

private:
    QByteArray& body;
};

class HttpClientPrivate
{
public:
    HttpClientPrivate();
    ~HttpClientPrivate();
    HttpClientPrivate(const HttpClientPrivate&) = delete;
    HttpClientPrivate& operator=(const HttpClientPrivate&) = delete;

    // Copies the bundle from the resources when no copy exists yet; creates the folder first.
    static bool ensureCaBundle(const QString& path);

    // Runs one request on the handle, with the verb and body options the caller has set: address,
    // reply sink, size limit, the time-outs of the calling thread's timing, credentials and proxy
    // are set here for every kind of call. Returns the HTTP status, or 0 when the transfer failed
    // (logged). The caller holds the client's request mutex.
    int perform(const QString& url, ReplySink& sink, qint64 maxBytes, const QString& user,
                const QString& password, const QString& proxy);

    // The address as a log line may show it: no user information, no query.
    static QString loggable(const QString& url);

    // The body as text; a body too large to convert fails the request instead of the program.
    static bool replyText(const QByteArray& body, QString& reply, const QString& url);

    CURL* curl = nullptr;
    QString caBundlePath;
    QString credentialsTemplate;
    char errorBuffer[CURL_ERROR_SIZE];
    long stallSeconds = 60;
    qint64 maxReplyBytes = HttpClient::defaultReplyLimit;
    HttpClient::Timeouts shortTimeouts{5000, 20000};
    HttpClient::Timeouts longTimeouts{15000, 60 * 60 * 1000};
};
