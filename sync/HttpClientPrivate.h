#pragma once
// The libcurl side of HttpClient: the easy handle, the certificate bundle and the error buffer.

#include <QString>
#include <curl/curl.h>

class HttpClientPrivate
{
public:
    HttpClientPrivate();
    ~HttpClientPrivate();
    HttpClientPrivate(const HttpClientPrivate&) = delete;
    HttpClientPrivate& operator=(const HttpClientPrivate&) = delete;

    // Copies the bundle from the resources when no copy exists yet; creates the folder first.
    static bool ensureCaBundle(const QString& path);

    // Runs one request with the preparation every call shares (address, account, proxy, limits);
    // the reply's blocks go to `write` with `target`. The caller holds the client's request lock
    // and has set the verb.
    int perform(const QString& proxy, const QString& url, curl_write_callback write, void* target,
                const QString& user, const QString& password);

    CURL* curl = nullptr;
    QString caBundlePath;
    QString credentialsTemplate;
    char errorBuffer[CURL_ERROR_SIZE];
    long stallSeconds = 60;
};
