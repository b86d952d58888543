#pragma once

#include <QString>

// A rectangle value {xmin, ymin, xmax, ymax}.
class GRect2d
{
public:
    GRect2d() = default;
    GRect2d(double xmin, double ymin, double xmax, double ymax)
        : xmin(xmin), ymin(ymin), xmax(xmax), ymax(ymax)
    {
    }

    // The box of every vertex of a GeoJSON MultiLineString. False, the rectangle unchanged, when the
    // text does not parse or holds no vertex.
    bool fromGeoJsonMultilinestring(const QString& geojson);

    double xmin = 0;
    double ymin = 0;
    double xmax = 0;
    double ymax = 0;
};
