#pragma once
// One simple part of a registered geometry. Between runs it keeps only its bounding box and label
// size; its coordinates are read again from the caller's geometry when a run fetches them.

#include "PointSet.h"

#include <geos_c.h>

#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace lbl {

class Layer;
class LabelGeometry;
struct FeaturePart;

class Feature : public PointSet
{
public:
    Feature(FeaturePart& part, Layer* layer, LabelGeometry* geometry, const char* id, int partIndex,
            int partCount);
    ~Feature() override;
    Feature(const Feature&) = delete;
    Feature& operator=(const Feature&) = delete;

    // Makes the coordinates of the part and its holes available; pairs with release().
    void fetch();
    void release();

    const std::string& id() const { return m_id; }
    Layer* layer() const { return m_layer; }
    LabelGeometry* geometry() const { return m_geometry; }
    int fetchCount() const { return m_fetchCount; }
    int partIndex() const { return m_partIndex; }
    int partCount() const { return m_partCount; }

    double labelWidth = -1;
    double labelHeight = -1;
    int labelDistance = 0; // pixels
    std::vector<std::unique_ptr<PointSet>> holes;

private:
    std::string m_id;
    Layer* m_layer;
    LabelGeometry* m_geometry;
    GEOSGeometry* m_handle = nullptr;
    int m_fetchCount = 0;
    int m_partIndex;
    int m_partCount;
    std::mutex m_mutex;
};

} // namespace lbl
