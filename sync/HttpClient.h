#pragma once
// Blocking HTTP(S) client of the synchronisation service, on one reused libcurl handle.

#include <QByteArray>
#include <QString>
#include <functional>
#include <memory>

class HttpClientPrivate;
class QIODevice;

class HttpClient
{
public:
    // libcurl's process-wide set-up and release: before the first client, after the last one.
    static int globalInit();
    static void globalCleanup();

    // The status of a request that got nothing of an answer from the server, neither a status line
    // nor a byte of a body: no address for its name, no connection, a time-out (connecting, the whole
    // request, a server that stopped moving), nothing received, the connection broken, a TLS
    // handshake not completed (a certificate not trusted included). A later request to the same
    // server would most likely wait or fail alike. A request is judged on its last hop: a redirect
    // to an address that does not answer is Unreachable too.
    static constexpr int Unreachable = -1;
    // The status of a request whose answer began and then stopped moving until the transfer's
    // time-out, whatever bytes came before: the server is there, and in trouble that may pass. A
    // transfer broken off once the answer began (a reset, a close) gives 0: it failed on its own.
    static constexpr int Stalled = -2;

    HttpClient();
    ~HttpClient();
    HttpClient(const HttpClient&) = delete;
    HttpClient& operator=(const HttpClient&) = delete;

    // Proxy address for every later request; empty means a direct connection.
    void setProxy(const QString& proxy);

    // Each call blocks until the transfer is over and returns the HTTP status of the last reply;
    // Unreachable when the server could not be reached; Stalled when its answer stopped moving; 0 when
    // the transfer failed otherwise (a reply broken off after it began, a redirect away from HTTPS, a
    // reply over the reply limit, a sink that refused a block, transfers abandoned). An error status, a
    // gateway's 502, 503 or 504 included, is returned as it is. The body is collected whatever the status.
    int get(const QString& url, QString& reply, const QString& user, const QString& password);
    int getBytes(const QString& url, QByteArray& reply, const QString& user, const QString& password);
    int post(const QString& url, const QString& contentType, const QByteArray& body, QString& reply,
             const QString& user, const QString& password);

    // How long a request may take. Short: the small calls the screens make on the GUI thread,
    // which hold the window while they run. Long: a job's transfers and a photo fetched from a
    // screen. A request is short unless its thread is inside a LongRequests scope.
    enum class Timing
    {
        Short,
        Long
    };
    struct Timeouts
    {
        int connectMs; // reaching the server, TLS handshake included
        int totalMs;   // the whole request, redirects included
    };
    // While one lives, the requests made by its thread are long ones. Scopes nest.
    class LongRequests
    {
    public:
        LongRequests();
        ~LongRequests();
        LongRequests(const LongRequests&) = delete;
        LongRequests& operator=(const LongRequests&) = delete;
    };
    static Timing timingOfThisThread();
    void setTimeouts(Timing timing, Timeouts timeouts);
    Timeouts timeouts(Timing timing) const;

    // The largest reply body a call keeps in memory; a larger reply ends its request as a failure
    // with a log line. It can be lowered, never raised above the default.
    static constexpr qint64 defaultReplyLimit = qint64(512) * 1024 * 1024;
    void setReplyLimit(qint64 bytes);
    qint64 replyLimit() const;

    // Streamed file transfers (HttpClientFiles.cpp), for photos and other files that must never be
    // held whole in memory. postFile sends an open, random-access device from its start to its end
    // as the body, reading it as it goes. getToSink hands the reply's blocks to the sink as they
    // arrive, whatever the status; a sink that answers false ends the transfer (result 0).
    using BlockSink = std::function<bool(const char* data, qint64 size)>;
    int postFile(const QString& url, const QString& contentType, QIODevice& body, QString& reply,
                 const QString& user, const QString& password);
    int getToSink(const QString& url, const BlockSink& sink, const QString& user, const QString& password);
    // The largest file getToSink takes: it goes to disk, not memory, but a server must not fill it.
    static constexpr qint64 fileLimit = qint64(4) * 1024 * 1024 * 1024;

    // A transfer that moves less than one byte per second for this many seconds is ended (result 0).
    void setStallTimeout(int seconds);

    // For the application's end: every transfer under way, on any thread, ends within about a
    // second, and every later request fails at once (result 0, both logged). It is never undone.
    void abandonTransfers();

    // Where the certificate bundle copy lives: "curl-ca-bundle.crt" in the application data folder.
    static QString caBundleFile();

private:
    // Requests from the GUI thread and from the other threads run on two handles, so that a screen's
    // call never waits for a job's transfer; on each handle the requests take turns.
    std::unique_ptr<HttpClientPrivate> d;
};
