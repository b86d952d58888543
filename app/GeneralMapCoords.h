#pragma once

#include <QByteArray>
#include <QPointF>
#include <QString>
#include <QUrl>

namespace kpx {

class Proj;

// Coordinate texts of the map screen: a map position (EPSG:3857) written in, or read from, one of the
// four coordinate formats, and the requests and replies of the three-word address service. Pure apart
// from the projection service it is given; the map item does the centring and the downloads.
class GeneralMapCoords
{
public:
    // The same values as kpx::GeneralMap::eFormatType.
    enum Format
    {
        FormatProjected = 0,
        FormatLatLon = 1,
        FormatMonteMarioZone1 = 2,
        FormatMonteMarioZone2 = 3,
        FormatW3W = 4
    };

    explicit GeneralMapCoords(Proj& proj) : m_proj(proj) {}

    // "%1,%2": x then y, or y then x with swap, fixed-point with the given decimals.
    static void formatCoordPair(QString& out, const QPointF& point, bool swap, int decimals);

    // The map position as text in a coordinate format; empty for a failed projection, for FormatW3W
    // (its words come from the service) and for any other value.
    QString format(const QPointF& mapPoint, int format);

    // Reads a typed text of a coordinate format into a map position. Needs exactly two numbers
    // separated by a comma, both finite and inside the valid range of the format's system, and a
    // projection that lands inside the map's world square. False, with mapPoint untouched, otherwise.
    bool parse(const QString& text, int format, QPointF& mapPoint);

    // Map position to and from degrees, with the same checks as parse.
    bool toLatLon(const QPointF& mapPoint, double& latitude, double& longitude);
    bool fromLatLon(double latitude, double longitude, QPointF& mapPoint);

    // Three-word address service. Its base address lives here only; tests point it at a local server.
    static QString w3wBaseUrl();
    static void setW3wBaseUrl(const QString& baseUrl);
    static QString w3wKey();
    // Coordinates to words: "/v2/reverse?coords=lat,lon&key=..&lang=it", six decimals.
    static QUrl w3wReverseUrl(double latitude, double longitude);
    // Words to coordinates: "/v2/forward?addr=..&key=..&lang=it&format=json". A leading "///" of the
    // typed text is dropped. Every value is percent-encoded.
    static QUrl w3wForwardUrl(const QString& typedAddress);
    // The "words" member of a reverse reply; false when the body is not an object holding it.
    static bool readW3wWords(const QByteArray& body, QString& words);
    // The finite numbers "lng" and "lat" of the "geometry" object of a forward reply; false when
    // either is missing or not a number.
    static bool readW3wPosition(const QByteArray& body, double& longitude, double& latitude);

    // Half the side of the EPSG:3857 world square, in metres.
    static constexpr double kWorldHalfSide = 20037508.342789244;

private:
    static bool insideWorld(const QPointF& mapPoint);
    bool fromSystem(int epsg, const QPointF& point, QPointF& mapPoint);

    Proj& m_proj;
};

} // namespace kpx
