/*
 * Composes the map from two cached pixmaps, base map and vectors, with live overlays, edit shapes
 * and a centre cross drawn over them. paint refills a pixmap only when asked to or when a visible
 * layer's source has a revision other than the one last drawn, and during a gesture it just moves
 * or scales the old picture. paintPass locks each source in turn, draws its features, registers
 * their labels and finally has the labels placed. A source that is busy is skipped, and
 * updateThrottled later asks for another paint.
 */
#include "GisMap.h"

#include "Feature.h"
#include "Layer.h"
#include "LayerGroup.h"
#include "LayerVector.h"
#include "Source.h"
#include "label_engine/src/LabelEngine.h"

#include <QMetaObject>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

#include <geos/geom/LineString.h>
#include <geos/geom/MultiLineString.h>
#include <geos/geom/MultiPoint.h>
#include <geos/geom/MultiPolygon.h>
#include <geos/geom/Point.h>
#include <geos/geom/Polygon.h>

#include <cmath>

namespace kpx {

namespace {

// Least time in milliseconds between two repaints asked for through updateThrottled.
constexpr qint64 kThrottleMs = 300;

// Releases a source's lock word however the painting of its layer ends.
class SourceLockRelease
{
public:
    // To be made only after tryLockSource has succeeded; otherwise the destructor would release a
    // lock that someone else holds.
    SourceLockRelease(SourceBag& bag, Source* source) : m_bag(bag), m_source(source) {}
    ~SourceLockRelease() { m_bag.unlockSource(m_source); }
    SourceLockRelease(const SourceLockRelease&) = delete;
    SourceLockRelease& operator=(const SourceLockRelease&) = delete;

private:
    SourceBag& m_bag;
    Source* m_source;
};

// 0 base map, 1 cached vectors, 2 live overlays.
int passOfLayer(const Layer* layer)
{
    // The group is tested first, so an overlay layer inside a base map group still goes to the
    // base map pixmap.
    if (layer->group() && layer->group()->basemap)
        return 0;
    return layer->isOverlay() ? 2 : 1;
}

} // namespace

void GisMap::paint(QPainter* painter)
{
    QPixmap* basemap = m_view.basemapBuffer();
    QPixmap* vectors = m_view.vectorBuffer();
    if (!basemap || !vectors)
        return;
    const double w = int(width());
    const double h = int(height());
    const int zoom = m_view.zoom();
    m_skippedBusySource = false;

    if (!m_gesture) {
        bool redrawBasemap = false;
        bool redrawVectors = false;
        if (m_redrawCaches) {
            // Cleared before the passes run, so a request that came in while they draw would hold
            // for the next paint.
            m_redrawCaches = false;
            redrawBasemap = redrawVectors = true;
        } else {
            for (Layer* layer : m_layers.orderedLayers()) {
                // The drawn revision is written by paintPass. One stale layer redraws its whole
                // pixmap, because the layers of a pass share it; overlays need no check, as they
                // are drawn on each paint.
                if (!layer->isVisible() || layer->source()->revision() == layer->drawnRevision())
                    continue;
                const int pass = passOfLayer(layer);
                if (pass == 0)
                    redrawBasemap = true;
                else if (pass == 1)
                    redrawVectors = true;
            }
        }
        if (redrawBasemap) {
            basemap->fill(m_background);
            QPainter cache(basemap);
            guarded("kpx::GisMap::paintPass", [&]() { paintPass(&cache, 0, zoom); });
            // The painter must let go of the pixmap before the pixmap is drawn onto the item
            // below.
            cache.end();
        }
        if (redrawVectors) {
            // Transparent, so that the base map shows through wherever no vector is drawn.
            vectors->fill(Qt::transparent);
            QPainter cache(vectors);
            guarded("kpx::GisMap::paintPass", [&]() { paintPass(&cache, 1, zoom); });
            cache.end();
        }
    }

    // The copy keeps save and restore paired even if the member should change while the passes
    // run.
    const bool gesture = m_gesture;
    if (gesture) {
        painter->save();
        if (m_pendingZoom != 0) {
            // With a ratio of 1 the pixmaps are drawn by their raw pixels, which is why the shift
            // below is multiplied by the device pixel ratio. The ratios are put back after the
            // gesture's drawing.
            basemap->setDevicePixelRatio(1.0);
            vectors->setDevicePixelRatio(1.0);
            const int s = m_pendingZoom;
            // Each zoom step is a factor of two: s = 1 gives 2 and s = -1 gives 0.5.
            const double c = s > 0 ? std::pow(2.0, s) : 1.0 / std::pow(2.0, -s);
            const double r = m_view.devicePixelRatio();
            QTransform t;
            // Keeps the anchor in place while the rest scales. For an anchor at 100, c = 2 and a
            // ratio of 1, the shift is -100, and 100 * 2 - 100 is 100 again.
            t.translate(-(m_anchor.x() * c - m_anchor.x()) * r, -(m_anchor.y() * c - m_anchor.y()) * r);
            t.scale(c, c);
            painter->setTransform(t);
        } else {
            painter->translate(m_screenDrag);
        }
    }

    painter->drawPixmap(0, 0, *basemap);
    painter->drawPixmap(0, 0, *vectors);
    painter->setRenderHint(QPainter::Antialiasing, true);

    if (m_basemapMask && !gesture) {
        // A circle 200 pixels wide in the middle of the view, where the base map is drawn once
        // more and so covers the cached vectors.
        const QRectF lens(w / 2 - 100, h / 2 - 100, 200, 200);
        QPainterPath clip;
        clip.addEllipse(lens);
        painter->setClipPath(clip);
        painter->drawPixmap(0, 0, *basemap);
        painter->setPen(m_mapPen);
        painter->setBrush(Qt::NoBrush);
        painter->drawEllipse(lens);
    }

    // Overlays go straight to the item, after the pixmaps and under the gesture's transform, so
    // they move along with the picture.
    guarded("kpx::GisMap::paintPass", [&]() { paintPass(painter, 2, zoom); });

    guarded("kpx::GisMap::paint", [&]() {
        if (!m_editLine.isEmpty())
            paintEditLine(painter);
        if (!m_editPolar.isEmpty())
            paintEditPolar(painter);
        if (!m_editBox.isEmpty())
            paintEditBox(painter);
        if (!m_editPolygon.isEmpty())
            paintEditPolygon(painter);
        if (!m_editPoint.isEmpty())
            paintEditPoint(painter);
    });

    if (gesture) {
        painter->restore();
        basemap->setDevicePixelRatio(m_view.devicePixelRatio());
        vectors->setDevicePixelRatio(m_view.devicePixelRatio());
    }

    // Drawn after the restore, so the cross stays in the centre while a gesture moves the map.
    painter->setPen(m_mapPen);
    painter->setBrush(Qt::NoBrush);
    painter->drawLine(QPointF(w / 2 - 10, h / 2), QPointF(w / 2 + 10, h / 2));
    painter->drawLine(QPointF(w / 2, h / 2 - 10), QPointF(w / 2, h / 2 + 10));

    // A layer left out because a worker held its source is painted once the source is free; a load that
    // failed sends no result, so the item asks by itself.
    if (m_skippedBusySource)
        QMetaObject::invokeMethod(
            this, [this]() { updateThrottled(); }, Qt::QueuedConnection);
}

void GisMap::paintPass(QPainter* painter, int pass, int zoom)
{
    painter->setRenderHint(QPainter::Antialiasing, true);
    painter->setRenderHint(QPainter::SmoothPixmapTransform, true);
    // A pass that ended early must not leave its label layers to the next one.
    if (!m_labelEngine->layers().empty() || !m_labelGeoms.isEmpty())
        clearLabelState();
    // The label count starts anew, so each pass has the full limit to itself.
    m_passLabels = 0;
    m_passOverLabelLimit = false;

    // Later layers are painted over earlier ones, so this order is the stacking order within a
    // pass.
    for (Layer* layer : m_layers.orderedLayers()) {
        if (!layer->isVisible() || zoom < layer->minZoom() || passOfLayer(layer) != pass)
            continue;
        Source* source = layer->source();
        if (!m_sources.tryLockSource(source)) {
            // Its pixmap now lacks this layer: make sure the next paint draws it again.
            layer->setDrawnRevision(-1);
            // Read at the end of paint, which queues the new request so that it runs after the
            // current paint has returned.
            m_skippedBusySource = true;
            continue;
        }
        // Lives for one turn of the loop, so the lock is gone before the next layer is tried and
        // before the labels are placed.
        SourceLockRelease release(m_sources, source);
        // Read before drawing: a change that arrives meanwhile leaves the numbers different, and
        // the next paint draws the layer again.
        const int revision = source->revision();
        // The cast below relies on a layer whose source is not raster being a LayerVector.
        if (source->isRaster())
            paintRasterLayer(painter, layer);
        else
            paintVectorLayer(painter, static_cast<LayerVector*>(layer));
        layer->setDrawnRevision(revision);
    }

    // Runs once after all the layers, so labels of different layers are placed together and lie
    // over the features of the pass.
    placeAndDrawLabels(painter);
}

// Draws every feature of the layer inside the view with draw (one feature, its style) and registers
// its label.
template <typename Draw> void GisMap::paintLayerFeatures(QPainter* painter, LayerVector* layer, Draw&& draw)
{
    Source* source = layer->source();
    LabelSlots labelSlots = {nullptr, nullptr, nullptr};
    const int type = source->geomType();
    source->search(m_view.envelope(), layer);
    const QVector<int>& ids = source->searchResult();
    const auto drawable = [&](int id) -> const Feature* {
        const Feature* feature = source->getFeatureById(id);
        // The painters cast to the source's declared type.
        if (!feature || !feature->geometry || int(feature->geometry->getGeometryTypeId()) != type)
            return nullptr;
        return feature;
    };
    // A layer that may take the pass past its label limit is counted first, so that a crowded view
    // registers no label only to drop it. The count stops at the first label past the limit, so a
    // dense layer is not walked twice.
    if (!m_passOverLabelLimit && m_passLabels + ids.size() > m_labelLimit) {
        // The tests here must match those in addFeatureLabel, or the count and the registration
        // would disagree. With a limit of 500, 480 labels so far and 30 ids, the count runs
        // because 510 is possible; 20 new texts still fit and the 21st drops the pass's labels.
        int labelled = m_passLabels;
        for (int id : ids) {
            const Feature* feature = drawable(id);
            const VectorStyle* style =
                feature ? chooseStyle(layer, feature, source->isSelected(id)) : nullptr;
            if (style && !style->labelFixed && !labelText(*style, feature).isEmpty() &&
                ++labelled > m_labelLimit) {
                // Also drops what earlier layers of this pass registered. The slots are still null
                // here, so unlike in addFeatureLabel none has to be reset.
                leaveOutPassLabels();
                break;
            }
        }
    }
    for (int id : ids) {
        const Feature* feature = drawable(id);
        if (!feature)
            continue;
        const VectorStyle* style = chooseStyle(layer, feature, source->isSelected(id));
        if (!style)
            continue;
        // The feature is drawn before its label, so a fixed label lies over its own feature,
        // though features drawn later can cover it.
        draw(feature, *style);
        addFeatureLabel(painter, *style, feature, labelSlots, layer);
    }
    source->clearSearchResult();
}

void GisMap::paintVectorLayer(QPainter* painter, LayerVector* layer)
{
    // The casts in these branches hold because paintLayerFeatures passes on only geometries of the
    // source's declared type.
    switch (layer->source()->geomType()) {
    case geos::geom::GEOS_POINT:
        paintLayerFeatures(painter, layer, [&](const Feature* feature, const VectorStyle& style) {
            paintPoint(painter, style, static_cast<const geos::geom::Point*>(feature->geometry), feature);
        });
        break;
    case geos::geom::GEOS_LINESTRING:
        paintLayerFeatures(painter, layer, [&](const Feature* feature, const VectorStyle& style) {
            paintLineString(painter, style, static_cast<const geos::geom::LineString*>(feature->geometry));
        });
        break;
    case geos::geom::GEOS_POLYGON:
        paintLayerFeatures(painter, layer, [&](const Feature* feature, const VectorStyle& style) {
            paintPolygon(painter, style, static_cast<const geos::geom::Polygon*>(feature->geometry));
        });
        break;
    case geos::geom::GEOS_MULTIPOINT:
        paintMultiPointLayer(painter, layer);
        break;
    case geos::geom::GEOS_MULTILINESTRING:
        paintMultiLineStringLayer(painter, layer);
        break;
    case geos::geom::GEOS_MULTIPOLYGON:
        paintMultiPolygonLayer(painter, layer);
        break;
    default:
        break; // nothing to draw for another geometry type
    }
}

void GisMap::paintMultiPointLayer(QPainter* painter, LayerVector* layer)
{
    // The parts are painted one by one but the label is registered once per feature. Each point
    // gets the same feature, so its rotation and arrow length fields apply to them all.
    paintLayerFeatures(painter, layer, [&](const Feature* feature, const VectorStyle& style) {
        const geos::geom::Geometry* parts = feature->geometry;
        for (std::size_t i = 0; i < parts->getNumGeometries(); ++i)
            paintPoint(painter, style, static_cast<const geos::geom::Point*>(parts->getGeometryN(i)),
                       feature);
    });
}

void GisMap::paintMultiLineStringLayer(QPainter* painter, LayerVector* layer)
{
    paintLayerFeatures(painter, layer, [&](const Feature* feature, const VectorStyle& style) {
        const geos::geom::Geometry* parts = feature->geometry;
        for (std::size_t i = 0; i < parts->getNumGeometries(); ++i)
            paintLineString(painter, style,
                            static_cast<const geos::geom::LineString*>(parts->getGeometryN(i)));
    });
}

void GisMap::paintMultiPolygonLayer(QPainter* painter, LayerVector* layer)
{
    // Each part is filled as a path of its own, so parts that overlap do not cut holes in each
    // other under the odd-even rule.
    paintLayerFeatures(painter, layer, [&](const Feature* feature, const VectorStyle& style) {
        const geos::geom::Geometry* parts = feature->geometry;
        for (std::size_t i = 0; i < parts->getNumGeometries(); ++i)
            paintPolygon(painter, style, static_cast<const geos::geom::Polygon*>(parts->getGeometryN(i)));
    });
}

// Null means the feature is neither drawn nor labelled. A style returned by one of the layer's
// functions must stay valid until the feature is drawn and its label registered, since only the
// pointer is passed on.
const VectorStyle* GisMap::chooseStyle(LayerVector* layer, const Feature* feature, bool selected) const
{
    if (layer->filterFunction && !layer->filterFunction(layer, feature))
        return nullptr;
    // A selected feature never reaches styleFunction: when selectedStyleFunction is unset or
    // returns null, the layer's selectedStyle is used.
    if (selected) {
        if (layer->selectedStyleFunction) {
            if (const VectorStyle* style = layer->selectedStyleFunction(layer, feature))
                return style;
        }
        return &layer->selectedStyle;
    }
    if (layer->styleFunction) {
        if (const VectorStyle* style = layer->styleFunction(layer, feature))
            return style;
    }
    return &layer->style;
}

void GisMap::updateThrottled()
{
    // The first request ever is served at once and starts the clock.
    if (!m_lastThrottledRepaint.isValid()) {
        m_lastThrottledRepaint.start();
        update();
        return;
    }
    const qint64 elapsed = m_lastThrottledRepaint.elapsed();
    if (elapsed > kThrottleMs) {
        // This repaint also covers the one that was waiting, so the timer is not needed any more.
        m_throttleTimer.stop();
        m_lastThrottledRepaint.restart();
        update();
    } else if (!m_throttleTimer.isActive()) {
        // Deferred to the end of the window, so the last request of a burst is painted.
        m_throttleTimer.start(int(kThrottleMs - elapsed + 1));
    }
}

} // namespace kpx
