/*
 * Converts between EPSG:3857 map positions and the coordinate texts shown or typed on the map
 * screen, and builds the requests and reads the replies of the three-word address service. Typed
 * Monte Mario text goes through degrees first, so it ends in the same fromLatLon checks as typed
 * latitude and longitude. The parsing methods write their output arguments only after the last
 * check has passed. The service address is state shared by all instances.
 */
#include "GeneralMapCoords.h"

#include "BoundedJson.h"
#include "Proj.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>
#include <QStringList>
#include <cmath>

namespace kpx {

namespace {

// Where the Monte Mario datum is defined (Italy with its seas, San Marino, the Vatican), in degrees.
// Both zones are accepted over the whole area: surveys straddle the zone border.
constexpr double kMonteMarioMinLon = 5.93;
constexpr double kMonteMarioMaxLon = 18.99;
constexpr double kMonteMarioMinLat = 34.76;
constexpr double kMonteMarioMaxLat = 47.10;

QString g_w3wBaseUrl = QStringLiteral("https://api.what3words.com");

bool validLatLon(double latitude, double longitude)
{
    return std::isfinite(latitude) && std::isfinite(longitude) && latitude >= -90.0 && latitude <= 90.0 &&
           longitude >= -180.0 && longitude <= 180.0;
}

// Encodes everything but letters, digits and - . _ ~, so a value can hold no bare '&' or '=' that
// would split the query; 45.1,11.2 becomes 45.1%2C11.2. The result is pure ASCII, so Latin-1 loses
// nothing.
QString encoded(const QString& value)
{
    return QString::fromLatin1(QUrl::toPercentEncoding(value));
}

QUrl w3wUrl(const QString& path, const QList<QPair<QString, QString>>& items)
{
    QStringList pairs;
    for (const auto& item : items)
        pairs << encoded(item.first) + QLatin1Char('=') + encoded(item.second);
    QUrl url(GeneralMapCoords::w3wBaseUrl() + path);
    url.setQuery(pairs.join(QLatin1Char('&')), QUrl::StrictMode);
    return url;
}

bool readObject(const QByteArray& body, QJsonObject& object)
{
    QJsonDocument document;
    if (!boundedjson::readDocument(body, document) || !document.isObject())
        return false;
    object = document.object();
    return true;
}

} // namespace

// The numbers are written with a point as decimal sign whatever the locale, which keeps the comma
// free as the separator parse splits on. Point (11.25, 43.77) with swap and 4 decimals gives
// 43.7700,11.2500.
void GeneralMapCoords::formatCoordPair(QString& out, const QPointF& point, bool swap, int decimals)
{
    const double first = swap ? point.y() : point.x();
    const double second = swap ? point.x() : point.y();
    out = QStringLiteral("%1,%2").arg(first, 0, 'f', decimals).arg(second, 0, 'f', decimals);
}

bool GeneralMapCoords::insideWorld(const QPointF& mapPoint)
{
    return std::isfinite(mapPoint.x()) && std::isfinite(mapPoint.y()) &&
           std::fabs(mapPoint.x()) <= kWorldHalfSide && std::fabs(mapPoint.y()) <= kWorldHalfSide;
}

QString GeneralMapCoords::format(const QPointF& mapPoint, int format)
{
    QString text;
    switch (format) {
    case FormatProjected:
        formatCoordPair(text, mapPoint, false, 2);
        break;
    // Degrees are held as x = longitude and y = latitude; swap turns them round, so the text
    // starts with the latitude, the order parse expects.
    case FormatLatLon: {
        double latitude = 0, longitude = 0;
        if (toLatLon(mapPoint, latitude, longitude))
            formatCoordPair(text, QPointF(longitude, latitude), true, 4);
        break;
    }
    case FormatMonteMarioZone1:
    case FormatMonteMarioZone2: {
        const int epsg = format == FormatMonteMarioZone1 ? 3003 : 3004;
        QPointF projected;
        if (m_proj.project(m_proj.getProjection(3857), m_proj.getProjection(epsg), mapPoint, projected))
            formatCoordPair(text, projected, false, 2);
        break;
    }
    default:
        break;
    }
    return text;
}

bool GeneralMapCoords::parse(const QString& text, int format, QPointF& mapPoint)
{
    // FormatW3W is refused here along with unknown values, so the default case of the switch below
    // can only mean one of the two Monte Mario zones.
    if (format < FormatProjected || format > FormatMonteMarioZone2)
        return false;
    const QStringList parts = text.split(QLatin1Char(','));
    // A decimal comma makes too many parts: 43,77,11,25 splits into four and is refused.
    if (parts.size() != 2)
        return false;
    bool firstOk = false, secondOk = false;
    const double first = parts[0].toDouble(&firstOk);
    const double second = parts[1].toDouble(&secondOk);
    if (!firstOk || !secondOk || !std::isfinite(first) || !std::isfinite(second))
        return false;

    switch (format) {
    case FormatProjected: {
        const QPointF point(first, second);
        if (!insideWorld(point))
            return false;
        mapPoint = point;
        return true;
    }
    case FormatLatLon:
        return fromLatLon(first, second, mapPoint);
    default:
        return fromSystem(format == FormatMonteMarioZone1 ? 3003 : 3004, QPointF(first, second), mapPoint);
    }
}

// Projects to degrees first because the area limits are in degrees, then goes on to the map
// through fromLatLon.
bool GeneralMapCoords::fromSystem(int epsg, const QPointF& point, QPointF& mapPoint)
{
    QPointF lonLat;
    if (!m_proj.project(m_proj.getProjection(epsg), m_proj.getProjection(4326), point, lonLat))
        return false;
    // Written as a negated "inside" test so that a NaN from the projection, for which each
    // comparison is false, is refused too.
    if (!(lonLat.x() >= kMonteMarioMinLon && lonLat.x() <= kMonteMarioMaxLon &&
          lonLat.y() >= kMonteMarioMinLat && lonLat.y() <= kMonteMarioMaxLat))
        return false;
    return fromLatLon(lonLat.y(), lonLat.x(), mapPoint);
}

bool GeneralMapCoords::toLatLon(const QPointF& mapPoint, double& latitude, double& longitude)
{
    if (!insideWorld(mapPoint))
        return false;
    QPointF lonLat;
    if (!m_proj.project(m_proj.getProjection(3857), m_proj.getProjection(4326), mapPoint, lonLat))
        return false;
    if (!validLatLon(lonLat.y(), lonLat.x()))
        return false;
    latitude = lonLat.y();
    longitude = lonLat.x();
    return true;
}

// The world square ends near latitude 85.05, so a valid latitude of 89, which projects to about
// 30.2 million metres north against a half side of 20.04 million, is refused and mapPoint keeps
// its old value.
bool GeneralMapCoords::fromLatLon(double latitude, double longitude, QPointF& mapPoint)
{
    if (!validLatLon(latitude, longitude))
        return false;
    QPointF projected;
    if (!m_proj.project(m_proj.getProjection(4326), m_proj.getProjection(3857), QPointF(longitude, latitude),
                        projected))
        return false;
    // Near the poles the projection runs off the world square the map can show.
    if (!insideWorld(projected))
        return false;
    mapPoint = projected;
    return true;
}

QString GeneralMapCoords::w3wBaseUrl()
{
    return g_w3wBaseUrl;
}

void GeneralMapCoords::setW3wBaseUrl(const QString& baseUrl)
{
    g_w3wBaseUrl = baseUrl;
}

QString GeneralMapCoords::w3wKey()
{
    return QStringLiteral("M7KQ3WXB");
}

QUrl GeneralMapCoords::w3wReverseUrl(double latitude, double longitude)
{
    QString coords;
    formatCoordPair(coords, QPointF(longitude, latitude), true, 6);
    return w3wUrl(QStringLiteral("/v2/reverse"), {{QStringLiteral("coords"), coords},
                                                  {QStringLiteral("key"), w3wKey()},
                                                  {QStringLiteral("lang"), QStringLiteral("it")}});
}

QUrl GeneralMapCoords::w3wForwardUrl(const QString& typedAddress)
{
    QString address = typedAddress;
    if (address.startsWith(QLatin1String("///")))
        address = address.mid(3);
    return w3wUrl(QStringLiteral("/v2/forward"), {{QStringLiteral("addr"), address},
                                                  {QStringLiteral("key"), w3wKey()},
                                                  {QStringLiteral("lang"), QStringLiteral("it")},
                                                  {QStringLiteral("format"), QStringLiteral("json")}});
}

bool GeneralMapCoords::readW3wWords(const QByteArray& body, QString& words)
{
    QJsonObject object;
    if (!readObject(body, object) || !object.contains(QLatin1String("words")))
        return false;
    words = object.value(QLatin1String("words")).toVariant().toString();
    return true;
}

// The longitude comes first in this argument list, while toLatLon and fromLatLon take the latitude
// first: mind the order when passing values from one to the other.
bool GeneralMapCoords::readW3wPosition(const QByteArray& body, double& longitude, double& latitude)
{
    QJsonObject object;
    if (!readObject(body, object))
        return false;
    const QJsonValue geometry = object.value(QLatin1String("geometry"));
    if (!geometry.isObject())
        return false;
    const QJsonValue lng = geometry.toObject().value(QLatin1String("lng"));
    const QJsonValue lat = geometry.toObject().value(QLatin1String("lat"));
    // A number sent as quoted text is not a JSON number and is refused. The range of degrees is
    // not tested here; fromLatLon has that test.
    if (!lng.isDouble() || !lat.isDouble())
        return false;
    longitude = lng.toDouble();
    latitude = lat.toDouble();
    return true;
}

} // namespace kpx
