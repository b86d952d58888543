#include "SharedGeometryFactory.h"

#include <map>
#include <mutex>
#include <tuple>

namespace kpx {

geos::geom::GeometryFactory* sharedGeometryFactory(const geos::geom::PrecisionModel& precision, int srid)
{
    using Key = std::tuple<int, double, int>;
    static std::mutex mutex;
    // Never destroyed, not even by static destructors, so the factories stay reachable (and out of
    // leak reports) until the process ends.
    static auto* const factories = new std::map<Key, geos::geom::GeometryFactory*>();

    const Key key(int(precision.getType()), precision.getScale(), srid);
    std::lock_guard<std::mutex> lock(mutex);
    auto it = factories->find(key);
    if (it == factories->end())
        it = factories->emplace(key, geos::geom::GeometryFactory::create(&precision, srid).release()).first;
    return it->second;
}

} // namespace kpx
