/*
 * Creates layers in named groups and keeps them twice: in a map by name, which owns them, and in a
 * list in drawing order that is rebuilt from the map. Creating a layer sorts first and then
 * applies the exclusive rule, because a group's members are read from the ordered list. Visibility
 * changes reach the sources' user counts through the layers, while the owner is told only by
 * refresh().
 */
#include "LayerBag.h"

#include "GisMapNotifications.h"
#include "KpxException.h"
#include "LayerRaster.h"
#include "LayerVector.h"
#include "Source.h"

#include <algorithm>

namespace kpx {

LayerBag::LayerBag(GisMapNotifications* owner) : m_owner(owner)
{
    // The default group also has order 0, so its layers are sorted together with the base maps, by
    // kind and then by age.
    LayerGroup* basemap = createGroup(QStringLiteral("basemap"));
    basemap->title = QStringLiteral("Basemap");
    basemap->exclusive = true;
    basemap->basemap = true;
    basemap->order = 0;
    LayerGroup* vectormap = createGroup(QStringLiteral("vectormap"));
    vectormap->title = QStringLiteral("Map");
    vectormap->order = 1;
    LayerGroup* overlay = createGroup(QStringLiteral("overlay"));
    overlay->title = QStringLiteral("Overlay");
    overlay->order = 2;
}

LayerBag::~LayerBag()
{
    // Each layer is taken off its source before it is deleted. Its destructor still uses the
    // source and the group, so the sources must outlive the bag and the groups are cleared last.
    for (Layer* layer : qAsConst(m_layers)) {
        layer->source()->removeLayer(layer);
        delete layer;
    }
    m_layers.clear();
    m_orderedLayers.clear();
    m_groups.clear();
}

LayerGroup* LayerBag::createGroup(const QString& name)
{
    if (m_groups.count(name) != 0)
        throw KpxException(QStringLiteral("Error on %1: group %2 already exists")
                               .arg(QStringLiteral("kpx::LayerBag::createGroup"), name));
    LayerGroup& group = m_groups[name];
    group.name = name;
    return &group;
}

LayerGroup* LayerBag::geGroup(const QString& name)
{
    auto it = m_groups.find(name);
    if (it == m_groups.end())
        throw KpxException(QStringLiteral("Error on %1: group %2 does not exists")
                               .arg(QStringLiteral("kpx::LayerBag::geGroup"), name));
    return &it->second;
}

void LayerBag::groups(QVector<LayerGroup*>& out)
{
    out.clear();
    for (auto& entry : m_groups)
        out.append(&entry.second);
}

LayerGroup* LayerBag::groupFor(const QString& groupName)
{
    return groupName.isEmpty() ? &m_defaultGroup : geGroup(groupName);
}

LayerRaster* LayerBag::createLayerRaster(const QString& name, Source* source, const QString& groupName)
{
    const QString op = QStringLiteral("kpx::LayerBag::createLayerRaster");
    if (!source->isRaster())
        throw KpxException(QStringLiteral("Error on %1: only raster sources can create LayerRaster").arg(op));
    if (m_layers.contains(name))
        throw KpxException(QStringLiteral("Error on %1: layer %2 already exists").arg(op, name));
    // An unknown group name throws here, before the counter moves or anything is allocated.
    LayerGroup* group = groupFor(groupName);
    ++m_creationCounter;
    auto* layer = new LayerRaster(name, source, m_creationCounter, group, this);
    m_layers.insert(name, layer);
    sortLayers();
    enforceExclusive(group);
    return layer;
}

LayerVector* LayerBag::createLayerVector(const QString& name, Source* source, const QString& groupName)
{
    const QString op = QStringLiteral("kpx::LayerBag::createLayerVector");
    if (source->isRaster())
        throw KpxException(
            QStringLiteral("Error on %1: only non raster sources can create LayerVector").arg(op));
    if (m_layers.contains(name))
        throw KpxException(QStringLiteral("Error on %1: layer %2 already exists").arg(op, name));
    LayerGroup* group = groupFor(groupName);
    ++m_creationCounter;
    auto* layer = new LayerVector(name, source, m_creationCounter, group, this);
    m_layers.insert(name, layer);
    sortLayers();
    enforceExclusive(group);
    return layer;
}

Layer* LayerBag::getLayer(const QString& name) const
{
    return m_layers.value(name, nullptr);
}

void LayerBag::layersOfGroup(const LayerGroup* group, QVector<Layer*>& out) const
{
    for (Layer* layer : m_orderedLayers) {
        // Groups are matched by name, and the result is appended without clearing out first.
        if (layer->group()->name == group->name)
            out.append(layer);
    }
}

void LayerBag::sortLayers()
{
    m_orderedLayers.clear();
    for (Layer* layer : qAsConst(m_layers))
        m_orderedLayers.append(layer);
    // Insertion orders are unique in the bag, so no two layers tie and the result does not depend
    // on the name order of the map.
    std::sort(m_orderedLayers.begin(), m_orderedLayers.end(), [](const Layer* a, const Layer* b) {
        if (a->group()->order != b->group()->order)
            return a->group()->order < b->group()->order;
        if (a->priority() != b->priority())
            return a->priority() < b->priority();
        return a->insertionOrder() < b->insertionOrder();
    });
    m_dirty = false;
}

void LayerBag::enforceExclusive(LayerGroup* group)
{
    if (!group->exclusive)
        return;
    // The first visible layer in drawing order stays and later ones are hidden. A second raster
    // base map therefore starts hidden, while a raster added beside a visible vector layer sorts
    // ahead of it and hides it.
    QVector<Layer*> members;
    layersOfGroup(group, members);
    bool seenVisible = false;
    for (Layer* layer : qAsConst(members)) {
        if (!layer->isVisible())
            continue;
        if (seenVisible)
            layer->setVisible(false);
        seenVisible = true;
    }
}

void LayerBag::setLayerVisible(Layer* layer, bool visible)
{
    // The whole group is hidden before the chosen layer is shown, so two are not visible in
    // between. A layer that was already visible gives up its source count and takes it back.
    if (visible && layer->group()->exclusive) {
        QVector<Layer*> members;
        layersOfGroup(layer->group(), members);
        for (Layer* member : qAsConst(members))
            member->setVisible(false);
    }
    layer->setVisible(visible);
}

void LayerBag::refresh()
{
    if (m_dirty)
        sortLayers();
    if (m_owner)
        m_owner->layersChanged();
}

} // namespace kpx
