/*
 * Passes KindRaster to the base class, which gives the layer the lower priority.
 */
#include "LayerRaster.h"

namespace kpx {

LayerRaster::LayerRaster(const QString& name, Source* source, int insertionOrder, LayerGroup* group,
                         LayerBagNotifications* bag)
    : Layer(name, source, KindRaster, insertionOrder, group, bag)
{
}

} // namespace kpx
