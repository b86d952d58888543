#pragma once
// The caller's view of one feature's geometry. The engine asks for the GEOS handle whenever it
// needs coordinates and hands it back when done; it never deletes the object.

#include <geos_c.h>

namespace lbl {

class LabelGeometry
{
public:
    virtual GEOSGeometry* acquireGeometry() = 0;
    virtual void releaseGeometry(GEOSGeometry* geometry) = 0;
    virtual ~LabelGeometry() = default;
};

} // namespace lbl
