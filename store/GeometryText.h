#pragma once

// Conversions between the geometry texts the program meets: GeoJSON MultiLineStrings as stored in the
// survey tables (EPSG:3857 metres), WKT, polylines, and degrees-minutes-seconds for printed reports.
// Coordinates are written in fixed notation with six decimals and a point as decimal separator.

#include "GPoint3d.h"

#include <QPointF>
#include <QString>
#include <QVector>
#include <cstddef>
#include <memory>
#include <string>

namespace geos::geom {
class Geometry;
class GeometryFactory;
} // namespace geos::geom

namespace kpx {
class Proj;
struct ProjDef;
} // namespace kpx

// MultiLineString GeoJSON to "MULTILINESTRING((x y,...),(...))". With a service given, every vertex
// is projected from source to target; a vertex that cannot be projected fails the call. On failure
// wkt keeps its old content.
bool convGeoJsonMultilinestring2Wkt(const QString& geojson, QString& wkt, kpx::Proj* proj,
                                    kpx::ProjDef* source, kpx::ProjDef* target);
// Appends the first and the last vertex of every non-empty line; true when the list is non-empty.
bool getEndsGeoJsonMultilinestring(const QString& geojson, QVector<GPoint3d>& points);
// Appends every vertex of every line; true when the list is non-empty.
bool getMultilinestringVertexes(const QString& geojson, QVector<GPoint3d>& points);
// A one-line MultiLineString from a polyline of at least two points.
bool convPolyline2GeoJsonMultilinestring(const QVector<QPointF>& polyline, QString& geojson);
// Projects the point in place; it stays as it was when the projection fails.
bool projectPoint(GPoint3d& p, kpx::Proj& proj, kpx::ProjDef* source, kpx::ProjDef* target);

// "45° 7' 24.44\" N": whole degrees, whole minutes, seconds truncated to hundredths.
QString formatDmsLat(double latitude);
QString formatDmsLon(double longitude);
QString formatDms(double value, const QString& hemisphere);

namespace geometrytext {

// Parses a GeoJSON MultiLineString. Returns false (after logging) when the text is not one JSON
// document. When the root's "coordinates" is an array, `lines` gets one entry per element: the
// element's vertices, or nothing for an element that is not an array; a vertex that is not an
// array of two numbers is skipped. `hasCoordinates` tells whether "coordinates" was an array.
bool readMultilinestring(const QString& geojson, const char* function, QVector<QVector<GPoint3d>>& lines,
                         bool* hasCoordinates = nullptr);

// The deepest nesting of parentheses a WKT text may have before a reader is given it. A reader (GEOS
// among them) recurses once per level, so a hostile text of nested collections would overflow the
// stack; real geometries stay far below: a multipolygon inside a collection nests four deep.
constexpr int maxWktNesting = 32;
bool wktNestingAllowed(const char* text, std::size_t length);

// Reads a WKT text into a geometry of the factory; throws what GEOS's reader throws. GEOS switches
// the process's numeric locale while it reads, which two threads doing at once corrupts (the map's
// load workers, a job and the screens all read WKT), so every reading takes its turn here.
std::unique_ptr<geos::geom::Geometry> readWkt(const geos::geom::GeometryFactory& factory,
                                              const std::string& text);

} // namespace geometrytext
