/*
 * Passes KindVector to the base class and makes the pen of selected features yellow.
 */
#include "LayerVector.h"

namespace kpx {

LayerVector::LayerVector(const QString& name, Source* source, int insertionOrder, LayerGroup* group,
                         LayerBagNotifications* bag)
    : Layer(name, source, KindVector, insertionOrder, group, bag)
{
    selectedStyle.pen.setColor(Qt::yellow);
}

} // namespace kpx
