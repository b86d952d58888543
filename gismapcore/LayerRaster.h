#pragma once

#include "Layer.h"

namespace kpx {

// Draws the tiles of a raster source.
class LayerRaster : public Layer
{
public:
    LayerRaster(const QString& name, Source* source, int insertionOrder, LayerGroup* group,
                LayerBagNotifications* bag);
};

} // namespace kpx
