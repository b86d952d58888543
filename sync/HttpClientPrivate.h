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

    CURL* curl = nullptr;
    QString caBundlePath;
    QString credentialsTemplate;
    char errorBuffer[CURL_ERROR_SIZE];
    long stallSeconds = 60;
};
