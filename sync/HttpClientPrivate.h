#pragma once
// The libcurl side of HttpClient: the easy handles, the certificate bundle, the error buffers, and the
// preparation that every request goes through.

#include "HttpClient.h"

#include <QByteArray>
#include <QMutex>
#include <QString>
#include <atomic>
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

// What a request is made with, copied from the client when it starts: changing a setting never waits
// for a transfer, and a transfer never sees a setting change half-way.
struct RequestSettings
{
    QString proxy;
    long stallSeconds = 60;
    qint64 maxReplyBytes = HttpClient::defaultReplyLimit;
    HttpClient::Timeouts shortTimeouts{5000, 20000};
    HttpClient::Timeouts longTimeouts{15000, 60 * 60 * 1000};
};

// One libcurl handle with its own connections; it carries one transfer at a time.
class HttpConnection
{
public:
    // abandoned: the client's flag, read by libcurl's progress call-back during every transfer.
    HttpConnection(const QString& caBundlePath, const std::atomic<bool>& abandoned);
    ~HttpConnection();
    HttpConnection(const HttpConnection&) = delete;
    HttpConnection& operator=(const HttpConnection&) = delete;

    // Runs one request on the handle, with the verb and body options the caller has set: address,
    // reply sink, size limit, the time-outs of the calling thread's timing, credentials and proxy
    // are set here for every kind of call. Returns the HTTP status, HttpClient::Unreachable when the
    // server could not be reached, HttpClient::Stalled when its answer stopped moving, or 0 when the
    // transfer failed otherwise (each logged). The caller holds `mutex`.
    int perform(const QString& url, ReplySink& sink, qint64 maxBytes, const QString& user,
                const QString& password, const RequestSettings& settings);

    CURL* curl = nullptr;
    const std::atomic<bool>& abandoned;
    char errorBuffer[CURL_ERROR_SIZE];
    QString credentialsTemplate;
    QMutex mutex;
};

class HttpClientPrivate
{
public:
    HttpClientPrivate();

    // Copies the bundle from the resources when no copy exists yet; creates the folder first.
    static bool ensureCaBundle(const QString& path);

    // The address as a log line may show it: no user information, no query.
    static QString loggable(const QString& url);

    // The body as text; a body too large to convert fails the request instead of the program.
    static bool replyText(const QByteArray& body, QString& reply, const QString& url);

    // The connection of the calling thread. The GUI thread has one of its own, so that a screen's
    // call never queues behind a job's long transfer; the other threads take turns on the second.
    HttpConnection& connectionOfThisThread();

    RequestSettings currentSettings() const;

    QString caBundlePath;
    // Set by HttpClient::abandonTransfers; before the connections, which refer to it.
    std::atomic<bool> abandoned{false};
    HttpConnection screens;
    HttpConnection others;
    mutable QMutex settingsMutex;
    RequestSettings settings; // guarded by settingsMutex
};
