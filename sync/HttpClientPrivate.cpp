#include "HttpClientPrivate.h"

#include "HttpClient.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

static void initCaBundleResource()
{
    // The bundle is a resource of this static library: register it before the first use.
    static const bool done = [] {
        Q_INIT_RESOURCE(cabundle);
        return true;
    }();
    Q_UNUSED(done);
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

HttpClientPrivate::HttpClientPrivate() : credentialsTemplate("%1:%2")
{
    errorBuffer[0] = 0;
    curl = curl_easy_init();
    caBundlePath = HttpClient::caBundleFile();
    // A failed copy leaves requests to fail their certificate check; it is tried again next start.
    ensureCaBundle(caBundlePath);
    if (!curl)
        return;
    curl_easy_setopt(curl, CURLOPT_BUFFERSIZE, 102400L);
    curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 1L);
    curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT, 5L);
    curl_easy_setopt(curl, CURLOPT_USERAGENT, "curl/7.58.0");
    curl_easy_setopt(curl, CURLOPT_MAXREDIRS, 50L);
    curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 1L);
    // The file name in the system's own encoding, so that a user folder with accented letters works.
    curl_easy_setopt(curl, CURLOPT_CAINFO, QFile::encodeName(caBundlePath).constData());
    curl_easy_setopt(curl, CURLOPT_TCP_KEEPALIVE, 1L);
    // The server's certificate chain and host name are checked against the bundle.
    curl_easy_setopt(curl, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(curl, CURLOPT_SSL_VERIFYHOST, 2L);
    curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, errorBuffer);
}

HttpClientPrivate::~HttpClientPrivate()
{
    if (curl)
        curl_easy_cleanup(curl);
}
