/*
 * Finds the HTTP proxy set for the current Windows user and splits it into host and port; on other
 * platforms it reports none. readSystemHttpProxy fetches the raw values and parseSystemHttpProxy
 * interprets them, so the parsing does not depend on the registry. The outputs are written only on
 * success.
 */
#include "SystemHttpProxy.h"

#include <QSettings>
#include <QStringList>

namespace kpx {

namespace {

// "host:port", optionally preceded by a scheme and followed by a path. A proxy needs a host and a
// usable port; anything else is treated as no proxy rather than installing a broken one.
bool parseHostPort(QString text, QString& host, int& port)
{
    text = text.trimmed();
    const int schemeEnd = text.indexOf(QLatin1String("://"));
    if (schemeEnd >= 0)
        text = text.mid(schemeEnd + 3);
    const int pathStart = text.indexOf(QLatin1Char('/'));
    if (pathStart >= 0)
        text = text.left(pathStart);

    const QStringList pieces = text.split(QLatin1Char(':'), Qt::KeepEmptyParts);
    if (pieces.size() < 2)
        return false;
    const QString h = pieces.at(0).trimmed();
    bool isNumber = false;
    const int p = pieces.at(1).trimmed().toInt(&isNumber, 10);
    if (h.isEmpty() || !isNumber || p <= 0 || p > 65535)
        return false;
    host = h;
    port = p;
    return true;
}

} // namespace

bool parseSystemHttpProxy(const QVariant& proxyEnable, const QVariant& proxyServer, QString& host, int& port)
{
    if (!proxyEnable.isValid() || proxyEnable.toInt() <= 0)
        return false;
    if (!proxyServer.isValid())
        return false;

    // With "https=a:8443;http=b:8080" the result is b and 8080, since the whole key must equal
    // "http". An entry without a key, as in "c:3128", is kept as a fallback, the first non-empty
    // one winning, and is used only if no "http" entry parses.
    QString allProtocols;
    const QStringList parts = proxyServer.toString().split(QLatin1Char(';'), Qt::KeepEmptyParts);
    for (const QString& part : parts) {
        const int eq = part.indexOf(QLatin1Char('='));
        if (eq < 0) {
            if (allProtocols.isEmpty())
                allProtocols = part.trimmed();
            continue;
        }
        const QString key = part.left(eq).trimmed();
        if (key.compare(QLatin1String("http"), Qt::CaseInsensitive) == 0 &&
            parseHostPort(part.mid(eq + 1), host, port))
            return true;
    }
    return !allProtocols.isEmpty() && parseHostPort(allProtocols, host, port);
}

bool readSystemHttpProxy(QString& host, int& port)
{
#ifdef Q_OS_WIN
    QSettings settings(
        QStringLiteral("HKEY_CURRENT_USER\\Software\\Microsoft\\Windows\\CurrentVersion\\Internet Settings"),
        QSettings::NativeFormat);
    // A value absent from the registry arrives as an invalid QVariant, which the parser treats as
    // no proxy.
    return parseSystemHttpProxy(settings.value(QStringLiteral("ProxyEnable")),
                                settings.value(QStringLiteral("ProxyServer")), host, port);
#else
    Q_UNUSED(host)
    Q_UNUSED(port)
    return false;
#endif
}

} // namespace kpx
