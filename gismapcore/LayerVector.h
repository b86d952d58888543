#pragma once

#include "Layer.h"
#include "VectorStyle.h"

#include <functional>

namespace kpx {

class Feature;
class LayerVector;

// Draws the features of a vector source with its styles. The three functions, when set, are asked
// per feature: the filter (null: not drawn), then the style for a selected or an unselected feature
// (null: the layer's own style).
class LayerVector : public Layer
{
public:
    using StyleFunction = std::function<const VectorStyle*(LayerVector*, const Feature*)>;

    LayerVector(const QString& name, Source* source, int insertionOrder, LayerGroup* group,
                LayerBagNotifications* bag);

    VectorStyle style;
    VectorStyle selectedStyle;
    StyleFunction styleFunction;
    StyleFunction selectedStyleFunction;
    StyleFunction filterFunction;
};

} // namespace kpx
