#pragma once

#include "label_engine/src/LabelGeometry.h"

#include <geos_c.h>

namespace geos {
namespace geom {
class Geometry;
}
} // namespace geos

class LabelGeomConverter;

// One feature's geometry as the label placement engine reads it: a GEOS C handle made through WKB,
// owned here and counted while the engine holds it.
class KpxLabelGeom : public lbl::LabelGeometry
{
public:
    KpxLabelGeom(LabelGeomConverter& converter, const geos::geom::Geometry& geometry);
    ~KpxLabelGeom() override;
    KpxLabelGeom(const KpxLabelGeom&) = delete;
    KpxLabelGeom& operator=(const KpxLabelGeom&) = delete;

    GEOSGeometry* acquireGeometry() override;
    void releaseGeometry(GEOSGeometry* handle) override;

    int handlesOut() const { return m_out; }
    const GEOSGeometry* handle() const { return m_handle; }

private:
    GEOSGeometry* m_handle = nullptr;
    int m_out = 0;
};
