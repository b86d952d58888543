#pragma once

#include "LayerBagNotifications.h"
#include "LayerGroup.h"

#include <QMap>
#include <QString>
#include <QVector>

#include <map>

namespace kpx {

class GisMapNotifications;
class Layer;
class LayerRaster;
class LayerVector;
class Source;

// Owns the map's layers and groups, keeps the layers in drawing order (group order, then raster under
// vector, then older under newer) and keeps exclusive groups to one visible layer. GUI thread only.
class LayerBag : public LayerBagNotifications
{
public:
    explicit LayerBag(GisMapNotifications* owner);
    ~LayerBag() override;
    LayerBag(const LayerBag&) = delete;
    LayerBag& operator=(const LayerBag&) = delete;

    LayerGroup* createGroup(const QString& name);
    LayerGroup* geGroup(const QString& name);
    void groups(QVector<LayerGroup*>& out);
    LayerGroup* defaultGroup() { return &m_defaultGroup; }

    LayerRaster* createLayerRaster(const QString& name, Source* source, const QString& groupName);
    LayerVector* createLayerVector(const QString& name, Source* source, const QString& groupName);
    Layer* getLayer(const QString& name) const;
    const QVector<Layer*>& orderedLayers() const { return m_orderedLayers; }
    void layersOfGroup(const LayerGroup* group, QVector<Layer*>& out) const;

    void setLayerVisible(Layer* layer, bool visible);
    void sortLayers();
    void enforceExclusive(LayerGroup* group);
    void markDirty() override { m_dirty = true; }
    bool isDirty() const { return m_dirty; }
    void refresh();

private:
    LayerGroup* groupFor(const QString& groupName);

    GisMapNotifications* m_owner;
    int m_creationCounter = 0;
    QMap<QString, Layer*> m_layers;
    std::map<QString, LayerGroup> m_groups; // node-based: group pointers stay valid
    LayerGroup m_defaultGroup;
    QVector<Layer*> m_orderedLayers;
    bool m_dirty = false;
};

} // namespace kpx
