#pragma once
// Places the labels of map features so that they overlap neither each other nor obstacles and,
// where not all fit, leaves out those whose absence costs least.

#include "LabelStats.h"

#include <atomic>
#include <cstdint>
#include <list>
#include <mutex>

namespace lbl {

class Layer;
class PlacedLabel;

class LabelEngine
{
public:
    enum Unit
    {
        Pixel = 0,
        Metre = 1,
        Foot = 2,
        Degree = 3
    };

    LabelEngine();
    ~LabelEngine();
    LabelEngine(const LabelEngine&) = delete;
    LabelEngine& operator=(const LabelEngine&) = delete;

    // Throws LabelException::LayerExists when a layer of that name exists. The engine owns the
    // layer until removeAllLayers or its own destruction.
    Layer* createLayer(const char* name, double lowestScale, double highestScale, int layout, int sizeUnit,
                       double priority, bool blocksLabels, bool enabled, bool labelled);
    void removeAllLayers();
    const std::list<Layer*>& layers() const { return m_layers; }

    void setScreenDpi(int dpi);
    void setDistanceUnit(unsigned int unit);
    void setSearchMethod(int method);

    // Chooses labels for the features of the layers inside area {xmin, ymin, xmax, ymax} at the
    // scale denominator `scale`. The caller owns the list and its labels. When stats is not null
    // a new LabelStats owned by the caller is stored there. With includeUnplaced every feature part
    // gets a label, the unplaceable ones at their cheapest position.
    std::list<PlacedLabel*>* placeLabels(double scale, const double area[4], LabelStats** stats,
                                         bool includeUnplaced);

    // A length in `fromUnit` expressed in the engine's distance unit at this scale.
    double toMapUnits(double length, int fromUnit, double scale, const double area[4]) const;
    static double convert(double length, int fromUnit, int toUnit, int dpi, double scale,
                          const double area[4]);

    int screenDpi() const { return m_screenDpi; }
    unsigned int distanceUnit() const { return m_distanceUnit; }
    int searchMethod() const { return m_searchMethod; }
    int pointCandidates() const { return m_pointCandidates; }
    int lineCandidates() const { return m_lineCandidates; }
    int polygonCandidates() const { return m_polygonCandidates; }
    int subproblemSize() const { return m_subproblemSize; }
    int maxIterationsPerPart() const { return m_maxIterationsPerPart; }
    int minIterationsPerPart() const { return m_minIterationsPerPart; }
    int maxChainLength() const { return m_maxChainLength; }
    int tabuTenure() const { return m_tabuTenure; }
    double candidateShare() const { return m_candidateShare; }

    // Clock ticks spent reading feature coordinates from the callers' geometries.
    std::int64_t accessTime() const { return m_accessTime; }
    void addAccessTime(std::int64_t ticks) { m_accessTime += ticks; }

    std::mutex& mutex() { return m_mutex; }

    static int liveEngines() { return s_liveEngines; }

private:
    void installPreset(int method);

    std::list<Layer*> m_layers;
    std::mutex m_mutex;
    std::atomic<std::int64_t> m_accessTime{0};
    unsigned int m_distanceUnit = Metre;
    int m_pointCandidates = 8;
    int m_lineCandidates = 8;
    int m_polygonCandidates = 8;
    int m_searchMethod = 0;
    int m_subproblemSize = 30;
    int m_maxIterationsPerPart = 4;
    int m_minIterationsPerPart = 3;
    int m_screenDpi = 72;
    int m_maxChainLength = 50;
    int m_tabuTenure = 10;
    double m_candidateShare = 0.2;

    static int s_liveEngines;
};

} // namespace lbl
