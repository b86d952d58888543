#pragma once

#include <QString>
#include <cstddef>
#include <geos/geom/Coordinate.h>

// A point value {x, y, z}. In the survey tables x and y are EPSG:3857 metres; after a projection to
// EPSG:4326 x is the longitude and y the latitude in degrees.
class GPoint3d
{
public:
    GPoint3d(double x = 0, double y = 0, double z = 0) : x(x), y(y), z(z) {}

    // (dx)^2 + (dy)^2; z is ignored.
    double squaredDistance(const GPoint3d& other) const;

    // Read "[x,y]" or "[x,y,z]" out of GeoJSON point text. A text without the brackets or with fewer
    // than two parts leaves the point as it was; a part that is not a number reads as 0.
    void fromGeoJsonPoint(const QString& text);
    // Read x, y and z (0 when absent) out of WKT point text: the numbers between the first "(" and the
    // first ")", separated by blanks (a run of spaces, tabs or line breaks is one separator). With
    // fewer than two numbers the point is left as it was; a part that is not a number reads as 0.
    void fromWktPoint(const QString& text);
    // The same from UTF-8 bytes.
    void fromWktPoint(const char* text, std::size_t length);

    // Whether x and y are finite numbers (z is never stored): JSON has no form for the others.
    bool hasFiniteXY() const;

    geos::geom::Coordinate toCoordinate() const;
    // {"type":"Point","coordinates":[x,y]} with six decimals; z is not written.
    QString toGeoJson() const;

    double x;
    double y;
    double z;
};
