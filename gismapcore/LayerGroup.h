#pragma once

#include <QString>

namespace kpx {

// A group of layers: its order decides the drawing order, a basemap group holds base maps, and in an
// exclusive group at most one layer is visible.
struct LayerGroup
{
    QString name;
    QString title;
    bool exclusive = false;
    bool basemap = false;
    int order = 0;
};

} // namespace kpx
