#pragma once

#include <QString>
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
    // The same for WKT point text: "(x y)" or "(x y z)", parts separated by single spaces.
    void fromWktPoint(const QString& text);

    geos::geom::Coordinate toCoordinate() const;
    // {"type":"Point","coordinates":[x,y]} with six decimals; z is not written.
    QString toGeoJson() const;

    double x;
    double y;
    double z;
};
