/*
 * Validates the sample server's address and sets the certificate authorities Qt uses by default.
 */
#include "SampleServer.h"

#include "AppLog.h"

#include <QList>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QUrl>

namespace sampleserver {

QString address(const QString& text)
{
    const QUrl url(text, QUrl::StrictMode);
    const bool loopback =
        url.host() == QLatin1String("127.0.0.1") || url.host() == QLatin1String("localhost");
    const bool bare = url.userInfo().isEmpty() &&
                      (url.path().isEmpty() || url.path() == QLatin1String("/")) && !url.hasQuery() &&
                      !url.hasFragment();
    // port() is -1 when the text names none, so an explicit port is required even for 443.
    if (!url.isValid() || url.scheme() != QLatin1String("https") || !loopback || url.port() <= 0 || !bare) {
        qCWarning(lcApp).noquote() << "Sample server: not a loopback HTTPS address, ignored:" << text;
        return QString();
    }
    return QStringLiteral("https://%1:%2").arg(url.host()).arg(url.port());
}

QString addressFromEnvironment()
{
    const QString text = qEnvironmentVariable("VINDO_SAMPLE_SERVER");
    return text.isEmpty() ? QString() : address(text);
}

bool trustBundleForQt(const QString& bundlePath)
{
    // FixedString takes the path literally, so wildcard characters in it have no special meaning.
    const QList<QSslCertificate> authorities =
        QSslCertificate::fromPath(bundlePath, QSsl::Pem, QSslCertificate::PatternSyntax::FixedString);
    if (authorities.isEmpty()) {
        qCWarning(lcApp).noquote() << "Sample server: no certificate in" << bundlePath;
        return false;
    }
    QSslConfiguration conf = QSslConfiguration::defaultConfiguration();
    // This replaces the default configuration's authorities instead of adding to them.
    conf.setCaCertificates(authorities);
    QSslConfiguration::setDefaultConfiguration(conf);
    return true;
}

} // namespace sampleserver
