/*
 * Keeps an R-tree per layer for area searches and, beside it, a hash from each id to its boxes,
 * which supplies the exact box the tree needs for a removal. Inserts, removals, loads and clears
 * change the tree, the hash and the count together under the write lock, so the three stay in
 * step; lookups take the read lock. A layer number out of range changes nothing and reads as
 * empty.
 */
#include "SpatialIndex.h"

#include "GPoint3d.h"
#include "GRect2d.h"

#include <geos/geom/Envelope.h>

SpatialIndex::SpatialIndex() = default;

SpatialIndex::~SpatialIndex() = default;

void SpatialIndex::insertLocked(Layer& l, int id, const Box& box)
{
    // The centre comes from the first box put into an empty layer, and later inserts leave it
    // alone: a box from (0, 0) to (10, 4) sets it to (5, 2).
    if (l.count == 0)
        l.centre = QPointF((box.min[0] + box.max[0]) / 2.0, (box.min[1] + box.max[1]) / 2.0);
    ++l.count;
    l.tree.insert(box.min, box.max, id);
    // Inserting an id again adds a second entry instead of replacing the first, so moving a row
    // takes a remove before the insert.
    auto it = l.boxes.find(id);
    if (it == l.boxes.end())
        l.boxes.insert(id, Boxes{box, {}});
    else
        it->more.append(box);
}

void SpatialIndex::insert(int layer, int id, double xmin, double ymin, double xmax, double ymax)
{
    if (!validLayer(layer))
        return;
    QWriteLocker locker(&lock);
    insertLocked(layers[layer], id, Box{{xmin, ymin}, {xmax, ymax}});
}

void SpatialIndex::insert(int layer, int id, const geos::geom::Envelope& box)
{
    insert(layer, id, box.getMinX(), box.getMinY(), box.getMaxX(), box.getMaxY());
}

void SpatialIndex::insertPoint(int layer, int id, const GPoint3d& point)
{
    // Gives the point an area of 2 by 2 units: (10, 20) is stored as 9 to 11 by 19 to 21.
    insert(layer, id, point.x - 1.0, point.y - 1.0, point.x + 1.0, point.y + 1.0);
}

void SpatialIndex::insertRect(int layer, int id, const GRect2d& rect)
{
    insert(layer, id, rect.xmin, rect.ymin, rect.xmax, rect.ymax);
}

void SpatialIndex::clearLayer(int layer)
{
    if (!validLayer(layer))
        return;
    QWriteLocker locker(&lock);
    Layer& l = layers[layer];
    l.tree.removeAll();
    l.boxes.clear();
    // The centre keeps its old value until the next insert, which sees the zero count and sets it
    // anew.
    l.count = 0;
}

void SpatialIndex::loadLayer(int layer, const std::vector<Item>& items)
{
    if (!validLayer(layer))
        return;
    using Tree = decltype(Layer::tree);
    std::vector<Tree::Entry> entries;
    entries.reserve(items.size());
    QHash<int, Boxes> boxes;
    boxes.reserve(int(items.size()));
    for (const Item& item : items) {
        const Box box{{item.xmin, item.ymin}, {item.xmax, item.ymax}};
        entries.push_back(Tree::Entry{{box.min[0], box.min[1]}, {box.max[0], box.max[1]}, item.id});
        auto it = boxes.find(item.id);
        if (it == boxes.end())
            boxes.insert(item.id, Boxes{box, {}});
        else
            it->more.append(box);
    }
    // Locked only now, so searches go on against the old contents while the entries and the hash
    // are built.
    QWriteLocker locker(&lock);
    Layer& l = layers[layer];
    l.tree.load(std::move(entries));
    // The old boxes end up in the local hash, which is destroyed after the locker, so freeing them
    // holds up no search.
    l.boxes.swap(boxes);
    l.count = int(items.size());
    if (!items.empty()) {
        const Item& first = items.front();
        l.centre = QPointF((first.xmin + first.xmax) / 2.0, (first.ymin + first.ymax) / 2.0);
    }
}

void SpatialIndex::remove(int layer, int id)
{
    if (!validLayer(layer))
        return;
    QWriteLocker locker(&lock);
    Layer& l = layers[layer];
    auto it = l.boxes.find(id);
    if (it == l.boxes.end())
        return;
    // The tree is searched by the id's own box, so removal stays logarithmic
    // however many rows the layer holds.
    const Box box = it->first;
    // The oldest box goes first: an id inserted with A and then B loses A, and B becomes the one
    // findCentre reads.
    if (it->more.isEmpty())
        l.boxes.erase(it);
    else
        it->first = it->more.takeFirst();
    l.tree.remove(box.min, box.max, id);
    --l.count;
}

bool SpatialIndex::findCentre(int layer, int id, QPointF& centre) const
{
    if (!validLayer(layer))
        return false;
    QReadLocker locker(&lock);
    const Layer& l = layers[layer];
    auto it = l.boxes.constFind(id);
    if (it == l.boxes.constEnd())
        return false;
    const Box& b = it->first;
    centre = QPointF((b.min[0] + b.max[0]) / 2.0, (b.min[1] + b.max[1]) / 2.0);
    return true;
}

int SpatialIndex::search(int layer, const geos::geom::Envelope& envelope, std::vector<int>& ids) const
{
    ids.clear();
    if (!validLayer(layer) || envelope.isNull())
        return 0;
    const double qmin[2] = {envelope.getMinX(), envelope.getMinY()};
    const double qmax[2] = {envelope.getMaxX(), envelope.getMaxY()};
    QReadLocker locker(&lock);
    // Returning true makes the tree carry on to the next hit; an id held with two overlapping
    // boxes is reported twice.
    layers[layer].tree.search(qmin, qmax, [&ids](int id) {
        ids.push_back(id);
        return true;
    });
    return static_cast<int>(ids.size());
}

int SpatialIndex::layerCount(int layer) const
{
    if (!validLayer(layer))
        return 0;
    QReadLocker locker(&lock);
    return layers[layer].count;
}

QPointF SpatialIndex::layerCentre(int layer) const
{
    if (!validLayer(layer))
        return QPointF();
    QReadLocker locker(&lock);
    return layers[layer].centre;
}
