/*
 * Chooses each feature's label text and either draws it at once, for fixed labels, or registers it
 * so that a whole pass of labels is placed together. addFeatureLabel fills three stores in step:
 * the engine's layers, the label geometries, and the style and text maps, which share one key of
 * label layer name and feature id. placeAndDrawLabels ends the pass: it finds each placed label's
 * style and text by that key, draws it and empties the stores.
 */
#include "GisMap.h"

#include "Feature.h"
#include "KpxLabelGeom.h"
#include "Layer.h"
#include "label_engine/src/LabelEngine.h"
#include "label_engine/src/PlacedLabel.h"
// The label engine's own layer class shares its file name with the map's layers.
#include "label_engine/src/Layer.h"

#include <QPainter>

#include <geos/geom/Envelope.h>
#include <geos/geom/Geometry.h>
#include <geos/geom/Point.h>

#include <cmath>
#include <list>
#include <memory>
#include <vector>

namespace kpx {

namespace {

constexpr double kPi = 3.14159265358979323846;

struct LabelClass
{
    const char* suffix;
    int arrangement;
};

// Points (and collections), lines, polygons: one label layer of each per map layer and pass.
int labelClassOf(int geosType)
{
    switch (geosType) {
    case geos::geom::GEOS_LINESTRING:
    case geos::geom::GEOS_LINEARRING:
    case geos::geom::GEOS_MULTILINESTRING:
        return 1;
    case geos::geom::GEOS_POLYGON:
    case geos::geom::GEOS_MULTIPOLYGON:
        return 2;
    default:
        return 0;
    }
}

// Indexed by the result of labelClassOf, so the order must match it. A layer "roads" holding lines
// registers its labels under "roads_L".
const LabelClass kLabelClasses[3] = {{"_P", 0}, {"_L", 4}, {"_O", 0}};

const QVariant* featureValue(const Feature* feature, int index)
{
    // A style without a field holds a negative index; that, an index past the end and a null value
    // all come back as nullptr.
    if (index < 0 || index >= feature->values.size())
        return nullptr;
    const QVariant& v = feature->values.at(index);
    return v.isNull() ? nullptr : &v;
}

} // namespace

QString GisMap::labelText(const VectorStyle& style, const Feature* feature) const
{
    int field = style.labelField;
    const double resolution = m_view.resolution();
    // Resolution is map units per pixel, so it grows as the view zooms out. With labelUnderRes 10
    // and labelNearRes 2, a resolution of 12 gives no text, 5 gives labelField and 2 gives
    // labelFieldNear.
    if (style.labelUnderRes < 99999.0 && resolution > style.labelUnderRes)
        return QString();
    if (style.labelFieldNear >= 0 && resolution <= style.labelNearRes)
        field = style.labelFieldNear;
    if (field < 0)
        return QString();
    if (style.labelOnOffField >= 0) {
        const QVariant* onoff = featureValue(feature, style.labelOnOffField);
        // A missing value, zero, or text that is not a number hides the label.
        if (!onoff || onoff->toInt() < 1)
            return QString();
    }
    const QVariant* value = featureValue(feature, field);
    if (!value)
        return QString();
    if (value->userType() == QMetaType::Double)
        return QString::number(value->toDouble(), 'f', 2);
    return value->toString();
}

void GisMap::addFeatureLabel(QPainter* painter, const VectorStyle& style, const Feature* feature,
                             LabelSlots& labelSlots, Layer* layer)
{
    if (m_passOverLabelLimit && !style.labelFixed)
        return;
    const QString text = labelText(style, feature);
    if (text.isEmpty())
        return;
    const geos::geom::Geometry* geometry = feature->geometry;

    if (style.labelFixed) {
        QPointF anchor;
        // Other geometry types are anchored at the centre of their bounding box, which for a bent
        // line or a concave shape can lie outside the shape.
        if (geometry->getGeometryTypeId() == geos::geom::GEOS_POINT && !geometry->isEmpty()) {
            const auto* point = static_cast<const geos::geom::Point*>(geometry);
            anchor = toScreen(point->getX(), point->getY());
        } else {
            const geos::geom::Envelope* envelope = geometry->getEnvelopeInternal();
            if (!envelope->isNull()) {
                geos::geom::Coordinate centre;
                envelope->centre(centre);
                anchor = toScreen(centre.x, centre.y);
            }
        }
        painter->setPen(style.labelPen);
        painter->setFont(style.labelFont);
        drawAnchoredText(painter, anchor.x(), anchor.y(), style, text);
        painter->setPen(style.pen);
        return;
    }

    // The placement's cost grows faster than the number of labels: past the limit the pass places
    // none, and what was registered so far goes at once.
    if (++m_passLabels > m_labelLimit) {
        leaveOutPassLabels();
        // The engine's layers have just been removed, so these pointers must not be used again.
        // With a limit of 500, the 501st label leads here; later ones stop at the flag tested at
        // the top.
        labelSlots[0] = labelSlots[1] = labelSlots[2] = nullptr;
        return;
    }
    const int cls = labelClassOf(geometry->getGeometryTypeId());
    const QString labelLayerName = layer->name + QLatin1String(kLabelClasses[cls].suffix);
    // The engine layer is made with the first label of its class, so a pass without labels leaves
    // the engine empty and placement is skipped.
    if (!labelSlots[cls]) {
        labelSlots[cls] =
            m_labelEngine->createLayer(labelLayerName.toUtf8().constData(), -1, -1,
                                       kLabelClasses[cls].arrangement, 0, 1.0, false, true, true);
    }
    auto* labelGeometry = new KpxLabelGeom(*m_labelConverter, *geometry);
    // The list keeps the geometry until clearLabelState deletes it; the engine layer works with
    // the same pointer.
    m_labelGeoms.append(labelGeometry);
    const QSizeF size = style.labelFontMetrics.size(0, text);
    labelSlots[cls]->insertFeature(QByteArray::number(feature->id).constData(), labelGeometry, size.width(),
                                   size.height());
    const LabelKey key(labelLayerName, feature->id);
    m_labelStyles.insert(key, style);
    m_labelTexts.insert(key, qMakePair(text, size));
}

void GisMap::placeAndDrawLabels(QPainter* painter)
{
    if (m_labelEngine->layers().empty()) {
        clearLabelState();
        return;
    }
    const geos::geom::Envelope& envelope = m_view.envelope();
    // Keeps a margin of 25 pixels inside the view, in map units: 50 units at resolution 2.
    const double shrink = 25.0 * m_view.resolution();
    const double box[4] = {envelope.getMinX() + shrink, envelope.getMinY() + shrink,
                           envelope.getMaxX() - shrink, envelope.getMaxY() - shrink};

    // The list and its labels are ours; they go at the end of the pass whatever happens.
    std::unique_ptr<std::list<lbl::PlacedLabel*>> placed(
        m_labelEngine->placeLabels(m_view.scale(), box, nullptr, false));
    std::vector<std::unique_ptr<lbl::PlacedLabel>> owned;
    if (placed) {
        for (lbl::PlacedLabel* label : *placed)
            owned.emplace_back(label);
        placed->clear();
    }

    for (const std::unique_ptr<lbl::PlacedLabel>& label : owned) {
        // Must rebuild exactly the key made in addFeatureLabel, where the id went in as decimal
        // text.
        const LabelKey key(QString::fromUtf8(label->layerName()), QByteArray(label->featureId()).toInt());
        const auto styleAt = m_labelStyles.constFind(key);
        const auto textAt = m_labelTexts.constFind(key);
        if (styleAt == m_labelStyles.constEnd() || textAt == m_labelTexts.constEnd())
            continue;
        const VectorStyle& style = styleAt.value();
        const QString& text = textAt.value().first;
        const QSizeF& size = textAt.value().second;
        const QPointF p = toScreen(label->cornerX(3), label->cornerY(3));
        painter->setPen(style.labelPen);
        painter->setFont(style.labelFont);
        const double rotation = label->rotation();
        if (std::fabs(rotation) > 0.001) {
            painter->save();
            painter->translate(p);
            // The engine's angle is in radians, counter-clockwise, while QPainter turns clockwise
            // in degrees: 0.5236 becomes -30.
            painter->rotate(-rotation * 180.0 / kPi);
            painter->drawText(QRectF(QPointF(0, 0), size), Qt::TextWordWrap, text);
            painter->restore();
        } else {
            painter->drawText(QRectF(p, size), Qt::TextWordWrap, text);
        }
    }
    // The placed labels go first, while the engine layers and geometries they were made from still
    // exist.
    owned.clear();
    placed.reset();
    clearLabelState();
}

void GisMap::leaveOutPassLabels()
{
    // Stays set until paintPass starts the next pass, so the remaining layers register nothing
    // either.
    m_passOverLabelLimit = true;
    clearLabelState();
}

void GisMap::clearLabelState()
{
    // The engine lets go of its layers before the geometries they were given are deleted.
    if (m_labelEngine)
        m_labelEngine->removeAllLayers();
    qDeleteAll(m_labelGeoms);
    m_labelGeoms.clear();
    m_labelStyles.clear();
    m_labelTexts.clear();
}

} // namespace kpx
