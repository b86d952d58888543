#pragma once

struct PJconsts;

namespace kpx {

// One coordinate reference system known to a kpx::Proj. Callers may copy it by value; the handle
// inside stays owned by the kpx::Proj that made it, so a copy is valid only while that service lives.
struct ProjDef
{
    int epsg = 0;
    PJconsts* handle = nullptr; // PROJ's CRS object, owned by the kpx::Proj cache
    bool isLatLong = false;     // true for EPSG 4326 only: values in degrees, x the longitude
};

} // namespace kpx
