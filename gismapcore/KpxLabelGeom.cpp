/*
 * Converts one geometry into a GEOS handle at construction, lends that same handle on each acquire
 * while counting, and destroys it with the object, reporting an unbalanced count.
 */
#include "KpxLabelGeom.h"

#include "LabelGeomConverter.h"

#include <iostream>

KpxLabelGeom::KpxLabelGeom(LabelGeomConverter& converter, const geos::geom::Geometry& geometry)
    : m_handle(converter.convert(geometry))
{
}

KpxLabelGeom::~KpxLabelGeom()
{
    if (m_out != 0)
        std::cout << "nb should be 0, not " << m_out << std::endl;
    if (m_handle)
        GEOSGeom_destroy(m_handle);
}

GEOSGeometry* KpxLabelGeom::acquireGeometry()
{
    ++m_out;
    return m_handle;
}

void KpxLabelGeom::releaseGeometry(GEOSGeometry* handle)
{
    (void)handle;
    --m_out;
}
