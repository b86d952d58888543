#pragma once

#include <QVariant>
#include <QVector>

namespace geos {
namespace geom {
class Geometry;
}
} // namespace geos

namespace kpx {

// One map object: an id unique within its source, attribute values at the positions of the source's
// attribute descriptor, and a GEOS geometry. The feature does not own the geometry: its source
// destroys it through the map's geometry factory.
class Feature
{
public:
    Feature(int id, geos::geom::Geometry* geometry);
    virtual ~Feature();
    Feature(const Feature&) = delete;
    Feature& operator=(const Feature&) = delete;

    int id;
    QVector<QVariant> values;
    geos::geom::Geometry* geometry;
};

} // namespace kpx
