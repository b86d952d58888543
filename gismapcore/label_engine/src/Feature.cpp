#include "Feature.h"

#include "FeaturePart.h"
#include "GeometryIntake.h"
#include "LabelEngine.h"
#include "LabelGeometry.h"
#include "Layer.h"

#include <ctime>
#include <iostream>

namespace lbl {

Feature::Feature(FeaturePart& part, Layer* layer, LabelGeometry* geometry, const char* id, int partIndex,
                 int partCount)
    : m_id(id), m_layer(layer), m_geometry(geometry), m_partIndex(partIndex), m_partCount(partCount)
{
    kind = part.kind;
    x.swap(part.x);
    y.swap(part.y);
    nbPoints = static_cast<int>(x.size());
    xmin = part.xmin;
    ymin = part.ymin;
    xmax = part.xmax;
    ymax = part.ymax;
    holes.swap(part.holes);
    for (auto& hole : holes) {
        hole->kind = Unset;
        hole->parent = this;
    }
}

Feature::~Feature()
{
    if (hasCoordinates())
        std::cout << "Warning: coordinates not released: " << m_layer->name() << "/" << m_id << std::endl;
    for (auto& hole : holes) {
        if (hole->hasCoordinates())
            std::cout << "Warning: hole coordinates not released" << std::endl;
    }
}

void Feature::fetch()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    LabelEngine* engine = m_layer->engine();
    engine->addAccessTime(-static_cast<std::int64_t>(std::clock()));
    if (!m_handle) {
        m_handle = m_geometry->acquireGeometry();
        try {
            std::vector<FeaturePart> parts = GeometryIntake::read(m_handle, m_id.c_str());
            // A geometry that no longer yields this part leaves the feature without coordinates.
            nbPoints = 0;
            for (auto& hole : holes)
                hole->nbPoints = 0;
            if (m_partIndex < static_cast<int>(parts.size())) {
                FeaturePart& part = parts[m_partIndex];
                x.swap(part.x);
                y.swap(part.y);
                nbPoints = static_cast<int>(x.size());
                for (std::size_t h = 0; h < holes.size() && h < part.holes.size(); ++h) {
                    holes[h]->x.swap(part.holes[h]->x);
                    holes[h]->y.swap(part.holes[h]->y);
                    holes[h]->nbPoints = static_cast<int>(holes[h]->x.size());
                }
            }
        } catch (...) {
            m_geometry->releaseGeometry(m_handle);
            m_handle = nullptr;
            engine->addAccessTime(static_cast<std::int64_t>(std::clock()));
            throw;
        }
        if (!m_handle) {
            // The caller had no geometry to give: hand the empty answer straight back.
            m_geometry->releaseGeometry(nullptr);
        }
    }
    ++m_fetchCount;
    engine->addAccessTime(static_cast<std::int64_t>(std::clock()));
}

void Feature::release()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_fetchCount <= 0)
        return;
    // The handle, not the arrays, says whether something is held: a part the intake no longer
    // yields leaves the arrays empty but the handle still has to go back.
    if (m_handle && m_fetchCount == 1) {
        releaseCoordinates();
        for (auto& hole : holes)
            hole->releaseCoordinates();
        m_geometry->releaseGeometry(m_handle);
        m_handle = nullptr;
    }
    --m_fetchCount;
}

} // namespace lbl
