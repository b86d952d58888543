#pragma once
// Blocking HTTP(S) client of the synchronisation service, on one reused libcurl handle.

#include <QByteArray>
#include <QMutex>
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

    HttpClient();
    ~HttpClient();
    HttpClient(const HttpClient&) = delete;
    HttpClient& operator=(const HttpClient&) = delete;

    // Proxy address for every later request; empty means a direct connection.
    void setProxy(const QString& proxy);

    // Each call blocks until the transfer is over and returns the HTTP status of the last reply,
    // or 0 when the transfer failed. The body is collected whatever the status.
    int get(const QString& url, QString& reply, const QString& user, const QString& password);
    int getBytes(const QString& url, QByteArray& reply, const QString& user, const QString& password);
    int post(const QString& url, const QString& contentType, const QByteArray& body, QString& reply,
             const QString& user, const QString& password);

    // Streamed file transfers (HttpClientFiles.cpp), for photos and other files that must never be
    // held whole in memory. postFile sends an open, random-access device from its start to its end
    // as the body, reading it as it goes. getToSink hands the reply's blocks to the sink as they
    // arrive, whatever the status; a sink that answers false ends the transfer (result 0).
    using BlockSink = std::function<bool(const char* data, qint64 size)>;
    int postFile(const QString& url, const QString& contentType, QIODevice& body, QString& reply,
                 const QString& user, const QString& password);
    int getToSink(const QString& url, const BlockSink& sink, const QString& user, const QString& password);

    // A transfer that moves less than one byte per second for this many seconds is ended (result 0).
    void setStallTimeout(int seconds);

    // Where the certificate bundle copy lives: "curl-ca-bundle.crt" in the application data folder.
    static QString caBundleFile();

private:
    std::unique_ptr<HttpClientPrivate> d;
    QString proxy;
    // One handle carries one transfer: requests from the GUI thread and a job thread take turns.
    QMutex requestMutex;
};
