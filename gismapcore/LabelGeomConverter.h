#pragma once

#include <geos_c.h>

#include <sstream>
#include <string>

#include <geos/io/WKBWriter.h>

namespace geos {
namespace geom {
class Geometry;
}
} // namespace geos

// Turns the map's GEOS geometries into GEOS C handles for the label placement engine, through WKB.
// The stream and byte string are reused for every feature of a pass. Needs the GEOS C library set up,
// which the label engine does while one of its engines exists.
class LabelGeomConverter
{
public:
    LabelGeomConverter();
    ~LabelGeomConverter();
    LabelGeomConverter(const LabelGeomConverter&) = delete;
    LabelGeomConverter& operator=(const LabelGeomConverter&) = delete;

    // A new handle owned by the caller (GEOSGeom_destroy), or null when the bytes could not be read.
    GEOSGeometry* convert(const geos::geom::Geometry& geometry);

private:
    std::stringstream m_stream;
    std::string m_bytes;
    geos::io::WKBWriter m_writer;
    GEOSWKBReader* m_reader = nullptr;
};
