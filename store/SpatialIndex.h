#pragma once

#include "RTree.h"
#include "SurveyCodes.h"

#include <QHash>
#include <QPointF>
#include <QReadWriteLock>
#include <QVector>
#include <array>
#include <vector>

namespace geos {
namespace geom {
class Envelope;
}
} // namespace geos

class GPoint3d;
class GRect2d;

// In-memory index of the survey tables' row ids, one R-tree per map layer
// (SurveyCodes::IndexLayer: nodes, segments, segment photos, node photos, network-plan routes,
// areas, house numbers, plan drawings, parcels).
//
// Changes come from the data model under the store mutex; the map's load workers
// search from their own threads. An internal reader-writer lock keeps a search from
// overlapping a change; no lock is held once a call returns.
class SpatialIndex
{
public:
    static constexpr int LayerCount = SurveyCodes::IndexLayerCount;

    SpatialIndex();
    ~SpatialIndex();
    SpatialIndex(const SpatialIndex&) = delete;
    SpatialIndex& operator=(const SpatialIndex&) = delete;

    void insert(int layer, int id, const geos::geom::Envelope& box);
    void insert(int layer, int id, double xmin, double ymin, double xmax, double ymax);
    void insertPoint(int layer, int id, const GPoint3d& point);
    void insertRect(int layer, int id, const GRect2d& rect);
    void clearLayer(int layer);
    // One row for loadLayer: its id and box.
    struct Item
    {
        int id;
        double xmin, ymin, xmax, ymax;
    };
    // Replaces a layer's entries by the items, as clearLayer followed by an insert of each item in
    // order would (count and centre included), but packs the tree at once: the rebuilds use it.
    void loadLayer(int layer, const std::vector<Item>& items);
    void remove(int layer, int id);
    bool findCentre(int layer, int id, QPointF& centre) const;
    int search(int layer, const geos::geom::Envelope& envelope, std::vector<int>& ids) const;
    int layerCount(int layer) const;
    QPointF layerCentre(int layer) const;

private:
    struct Box
    {
        double min[2];
        double max[2];
    };
    // The boxes an id was inserted with, oldest first. Almost every id is held once,
    // so the first box lives inline and only repeats allocate.
    struct Boxes
    {
        Box first;
        QVector<Box> more;
    };
    struct Layer
    {
        RTree<int, double, 2, double, 8, 4> tree;
        int count = 0;
        QPointF centre;
        QHash<int, Boxes> boxes;
    };

    static bool validLayer(int layer) { return layer >= 0 && layer < LayerCount; }
    void insertLocked(Layer& l, int id, const Box& box);

    std::array<Layer, LayerCount> layers;
    mutable QReadWriteLock lock;
};
