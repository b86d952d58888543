#pragma once
// The features of one class of map objects with the settings that govern their labels.

#include "RTree.h"

#include <list>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

namespace lbl {

class Feature;
class LabelEngine;
class LabelGeometry;

class Layer
{
public:
    enum Layout
    {
        AroundPoint = 0,
        AlongLine = 1,
        Horizontal = 2,
        Free = 3,
        BothSidesOfLine = 4
    };

    Layer(const char* name, double lowestScale, double highestScale, int layout, int sizeUnit,
          double priority, bool blocksLabels, bool enabled, bool labelled, LabelEngine* engine);
    ~Layer();
    Layer(const Layer&) = delete;
    Layer& operator=(const Layer&) = delete;

    // Registers one feature per simple part of the geometry. Ignored for a null id or a negative
    // size; throws LabelException::FeatureExists for an id already here and
    // InternalException::UnknownGeometry for a geometry kind that cannot be read.
    void insertFeature(const char* id, LabelGeometry* geometry, double labelWidth, double labelHeight);

    bool isScaleInRange(double scale) const;
    int layout() const { return m_layout; }
    const char* name() const { return m_name.c_str(); }
    double priority() const { return m_priority; }
    int sizeUnit() const { return m_sizeUnit; }
    bool blocksLabels() const { return m_blocksLabels; }
    bool enabled() const { return m_enabled; }
    bool labelled() const { return m_labelled; }
    LabelEngine* engine() const { return m_engine; }

    const std::list<Feature*>& features() const { return m_features; }
    const RTree<Feature*>& featureTree() const { return m_tree; }
    std::mutex& mutex() { return m_mutex; }

    static unsigned int hashId(const char* id);
    static constexpr unsigned int IdBuckets = 5281;

private:
    std::string m_name;
    std::list<Feature*> m_features;
    LabelEngine* m_engine;
    double m_priority;
    bool m_blocksLabels;
    bool m_enabled;
    bool m_labelled;
    int m_sizeUnit;
    double m_lowestScale;
    double m_highestScale;
    int m_layout;
    RTree<Feature*> m_tree;
    std::vector<std::vector<std::pair<std::string, Feature*>>> m_ids;
    std::mutex m_mutex;
};

} // namespace lbl
