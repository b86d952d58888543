/*
 * Writes a geometry as two-dimensional WKB with the C++ writer and reads those bytes back through
 * the GEOS C API.
 */
#include "LabelGeomConverter.h"

#include <geos/geom/Geometry.h>
#include <geos/io/ByteOrderValues.h>

LabelGeomConverter::LabelGeomConverter()
    : m_writer(2, geos::io::ByteOrderValues::ENDIAN_LITTLE, false), m_reader(GEOSWKBReader_create())
{
    m_writer.setOutputDimension(2);
}

LabelGeomConverter::~LabelGeomConverter()
{
    if (m_reader)
        GEOSWKBReader_destroy(m_reader);
}

GEOSGeometry* LabelGeomConverter::convert(const geos::geom::Geometry& geometry)
{
    if (!m_reader)
        return nullptr;
    m_stream.str(std::string());
    // str() replaces the bytes but leaves the error flags of an earlier write; clear() resets
    // them.
    m_stream.clear();
    m_writer.write(geometry, m_stream);
    m_bytes = m_stream.str();
    return GEOSWKBReader_read(m_reader, reinterpret_cast<const unsigned char*>(m_bytes.data()),
                              m_bytes.size());
}
