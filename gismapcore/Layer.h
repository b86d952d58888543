/*
 * Holds a layer's source, group, display settings and sort keys. Source, group and bag are plain
 * pointers to objects owned elsewhere, and the sort keys are set only by the constructor.
 */
#pragma once

#include "MetadataDescriptor.h"

#include <QString>
#include <QVariant>
#include <QVector>

namespace kpx {

class LayerBagNotifications;
class Source;
struct LayerGroup;

// Draws one source. While visible it counts as a user of its source (on the base-map counter in a
// basemap group), which decides whether the source is loaded.
class Layer
{
public:
    enum Kind
    {
        KindVector = 0,
        KindRaster = 1
    };

    Layer(const QString& name, Source* source, int kind, int insertionOrder, LayerGroup* group,
          LayerBagNotifications* bag);
    // LayerBag deletes raster and vector layers through Layer pointers, so this must be virtual.
    virtual ~Layer();
    Layer(const Layer&) = delete;
    Layer& operator=(const Layer&) = delete;

    QString name;
    MetadataDescriptor settingsDescriptor;
    // Values by position; settingsDescriptor gives the position for a name.
    QVector<QVariant> settings;
    int kind;

    void setVisible(bool visible);
    void setMinZoom(int zoom) { m_minZoom = zoom; }
    void setOverlay(bool overlay) { m_overlay = overlay; }
    void setDrawnRevision(int revision) { m_drawnRevision = revision; }

    LayerGroup* group() const { return m_group; }
    Source* source() const { return m_source; }
    bool isVisible() const { return m_visible; }
    int minZoom() const { return m_minZoom; }
    bool isOverlay() const { return m_overlay; }
    int drawnRevision() const { return m_drawnRevision; }
    int priority() const { return m_priority; }
    int insertionOrder() const { return m_insertionOrder; }
    LayerBagNotifications* bag() const { return m_bag; }

private:
    void countUser(int delta);

    LayerBagNotifications* m_bag;
    Source* m_source;
    // 1000 for a vector and 0 for a raster layer, which puts rasters below vectors inside a group.
    int m_priority;
    int m_insertionOrder;
    // Starts true, so a new layer counts as a user at once.
    bool m_visible = true;
    int m_minZoom = 0;
    int m_drawnRevision = 0;
    LayerGroup* m_group;
    bool m_overlay = false;
};

} // namespace kpx
