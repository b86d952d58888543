/*
 * Registers map features under string ids and keeps them ready for box queries. insertFeature
 * works under m_mutex: it refuses a known id, borrows the GEOS geometry, has it read into simple
 * parts and makes one Feature per usable part. m_features owns these objects until the destructor
 * deletes them, while m_tree and the hashed buckets in m_ids only point to them.
 */
#include "Layer.h"

#include "Feature.h"
#include "FeaturePart.h"
#include "GeometryIntake.h"
#include "LabelException.h"
#include "LabelGeometry.h"

#include <cstring>

namespace lbl {

Layer::Layer(const char* name, double lowestScale, double highestScale, int layout, int sizeUnit,
             double priority, bool blocksLabels, bool enabled, bool labelled, LabelEngine* engine)
    : m_name(name ? name : ""), m_engine(engine), m_priority(priority), m_blocksLabels(blocksLabels),
      m_enabled(enabled), m_labelled(labelled), m_sizeUnit(sizeUnit), m_lowestScale(lowestScale),
      m_highestScale(highestScale), m_layout(layout), m_ids(IdBuckets)
{
    // The negated test also catches NaN, which ends up at the lower bound.
    if (!(m_priority >= 0.0001))
        m_priority = 0.0001;
    if (m_priority > 1)
        m_priority = 1;
}

Layer::~Layer()
{
    for (Feature* feature : m_features)
        delete feature;
}

unsigned int Layer::hashId(const char* id)
{
    unsigned int hash = 5381;
    // The signed cast gives the same hash whether plain char is signed or not. The id a gives 5381
    // * 33 + 97 = 177670.
    for (const char* c = id; *c; ++c)
        hash = hash * 33 + static_cast<unsigned int>(static_cast<signed char>(*c));
    return hash;
}

bool Layer::isScaleInRange(double scale) const
{
    // A bound of -1 is switched off; the others are inclusive.
    return (scale >= m_lowestScale || m_lowestScale == -1) &&
           (scale <= m_highestScale || m_highestScale == -1);
}

void Layer::insertFeature(const char* id, LabelGeometry* geometry, double labelWidth, double labelHeight)
{
    if (!id || !geometry || labelWidth < 0 || labelHeight < 0)
        return;
    std::lock_guard<std::mutex> lock(m_mutex);
    auto& bucket = m_ids[hashId(id) % IdBuckets];
    for (const auto& entry : bucket) {
        if (entry.first == id)
            throw LabelException::FeatureExists();
    }

    GEOSGeometry* handle = geometry->acquireGeometry();
    std::vector<FeaturePart> parts;
    try {
        parts = GeometryIntake::read(handle, id);
    } catch (...) {
        // The geometry has to be given back here, since the exception skips the release at the
        // end.
        geometry->releaseGeometry(handle);
        throw;
    }
    const int partCount = static_cast<int>(parts.size());
    bool registered = false;
    for (int i = 0; i < partCount; ++i) {
        FeaturePart& part = parts[i];
        if (part.kind == PointSet::Line && part.nbPoints() < 2)
            continue;
        if (part.kind == PointSet::Point && part.nbPoints() < 1)
            continue;
        const double bmin[2] = {part.xmin, part.ymin};
        const double bmax[2] = {part.xmax, part.ymax};
        auto* feature = new Feature(part, this, geometry, id, i, partCount);
        // Only the box and the label size stay between runs.
        feature->releaseCoordinates();
        for (auto& hole : feature->holes)
            hole->releaseCoordinates();
        feature->labelWidth = labelWidth;
        feature->labelHeight = labelHeight;
        m_features.push_back(feature);
        // The id is entered with its first usable part. If all parts are skipped, it stays free
        // for another call.
        if (!registered) {
            bucket.emplace_back(id, feature);
            registered = true;
        }
        m_tree.insert(bmin, bmax, feature);
    }
    geometry->releaseGeometry(handle);
}

} // namespace lbl
