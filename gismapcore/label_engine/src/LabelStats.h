#pragma once
// Counts of a placement run, overall and per contributing layer.

#include <string>
#include <vector>

namespace lbl {

struct LabelStats
{
    struct LayerCount
    {
        std::string name;
        int parts = 0;
        int labelled = 0;
    };

    int parts = 0;
    int labelled = 0;
    std::vector<LayerCount> layers;

    int layerCount() const { return static_cast<int>(layers.size()); }
};

} // namespace lbl
