/*
 * Owns the layers and the search settings, converts lengths between units and runs a placement. A
 * run copies layer names and priorities under the mutex, builds a LabelProblem from them, solves
 * it by chain search or popmusic, and turns the chosen candidates into PlacedLabel objects for the
 * caller. The mutex guards the layer list here, not the settings, so these must stay unchanged by
 * other threads during a run. All engines share one GEOS initialisation, tied to the count of live
 * engines.
 */
#include "LabelEngine.h"

#include "Feature.h"
#include "LabelException.h"
#include "LabelPosition.h"
#include "LabelProblem.h"
#include "Layer.h"
#include "PlacedLabel.h"

#include <geos_c.h>

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <iostream>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace lbl {

int LabelEngine::s_liveEngines = 0;

namespace {

// GEOS calls its handlers with a printf-style format and arguments; the line end is added here.
// Notices go to stdout, errors to stderr.
void geosNotice(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    std::vprintf(format, args);
    va_end(args);
    std::printf("\n");
}

void geosError(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    std::vfprintf(stderr, format, args);
    va_end(args);
    std::fprintf(stderr, "\n");
}

// Metres in one degree of longitude at the equator of the WGS84 ellipsoid.
constexpr double MetresPerDegree = 6378137.0 * 3.14159265358979323846 / 180.0;

} // namespace

LabelEngine::LabelEngine()
{
    // The GEOS handlers are global to the process, so just the first live engine installs them. An
    // engine created after the last one has gone initialises GEOS again.
    if (s_liveEngines == 0)
        initGEOS(geosNotice, geosError);
    ++s_liveEngines;
    // This changes the precision of the shared streams for the whole process and is not undone by
    // the destructor.
    std::cout.precision(12);
    std::cerr.precision(12);
}

LabelEngine::~LabelEngine()
{
    std::cout << "Acces/Concvert time: " << static_cast<double>(m_accessTime) / CLOCKS_PER_SEC << std::endl;
    // The layers are deleted while GEOS is still initialised; finishGEOS may only follow once no
    // engine is left.
    removeAllLayers();
    if (--s_liveEngines == 0)
        finishGEOS();
}

Layer* LabelEngine::createLayer(const char* name, double lowestScale, double highestScale, int layout,
                                int sizeUnit, double priority, bool blocksLabels, bool enabled, bool labelled)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // strcmp must not be given a null pointer, so a null name is replaced first. The lock covers
    // both the search and the insertion, so two threads cannot add the same name.
    const char* wanted = name ? name : "";
    for (Layer* layer : m_layers) {
        if (std::strcmp(layer->name(), wanted) == 0)
            throw LabelException::LayerExists();
    }
    auto* layer = new Layer(wanted, lowestScale, highestScale, layout, sizeUnit, priority, blocksLabels,
                            enabled, labelled, this);
    m_layers.push_back(layer);
    return layer;
}

void LabelEngine::removeAllLayers()
{
    // Pointers returned by createLayer dangle after this. The mutex is not recursive, so a Layer's
    // destructor must not lock it.
    std::lock_guard<std::mutex> lock(m_mutex);
    while (!m_layers.empty()) {
        delete m_layers.front();
        m_layers.pop_front();
    }
}

void LabelEngine::setScreenDpi(int dpi)
{
    // The resolution is a divisor in the pixel conversions, so zero and negative values are
    // ignored and the old one stays.
    if (dpi > 0)
        m_screenDpi = dpi;
}

void LabelEngine::setDistanceUnit(unsigned int unit)
{
    if (unit <= Degree)
        m_distanceUnit = unit;
}

void LabelEngine::installPreset(int method)
{
    m_searchMethod = method;
    // Method 0 sets the chain length alone; the other settings keep their defaults or what an
    // earlier preset left. The range of the method is checked by setSearchMethod, not here.
    if (method == 0) {
        m_maxChainLength = 50;
        return;
    }
    m_subproblemSize = method == 3 ? 30 : 25;
    m_minIterationsPerPart = 2;
    m_maxIterationsPerPart = 4;
    m_tabuTenure = 10;
    m_maxChainLength = 50;
    m_candidateShare = 0.2;
}

void LabelEngine::setSearchMethod(int method)
{
    if (method < 0 || method > 3) {
        std::cerr << "Unknown search method..." << std::endl;
        return;
    }
    installPreset(method);
}

double LabelEngine::convert(double length, int fromUnit, int toUnit, int dpi, double scale,
                            const double area[4])
{
    (void)area;
    if (fromUnit == toUnit)
        return length;
    // From degrees the only supported target is degrees, already returned above; any other gives 0
    // and a message.
    if (fromUnit == Degree) {
        if (toUnit == Pixel)
            std::cerr << "Degree to pixel not yet implemented" << std::endl;
        else if (toUnit == Metre)
            std::cerr << "Degree to meter not yet implemented" << std::endl;
        else if (toUnit == Foot)
            std::cerr << "Degree to foot not yet implemented" << std::endl;
        std::cerr << "Unable to convert. Unknown units" << std::endl;
        return 0;
    }
    // Goes through metres and then divides by the length of a degree at the equator, whatever the
    // latitude. The inner call never asks for degrees, so it recurses once.
    if (toUnit == Degree && (fromUnit == Pixel || fromUnit == Metre || fromUnit == Foot))
        return convert(length, fromUnit, Metre, dpi, scale, area) / MetresPerDegree;
    // Pixels measure the output, metres and feet the ground, so scale and dpi matter only when
    // pixels take part. At 72 dpi and scale 10000, 72 pixels are one inch, or 0.0254 * 10000 = 254
    // metres.
    if (fromUnit == Pixel && toUnit == Metre)
        return length / dpi * 0.0254 * scale;
    if (fromUnit == Pixel && toUnit == Foot)
        return length / dpi / 12 * scale;
    if (fromUnit == Metre && toUnit == Pixel)
        return length * dpi / (0.0254 * scale);
    if (fromUnit == Foot && toUnit == Pixel)
        return length * dpi * 12 / scale;
    if (fromUnit == Metre && toUnit == Foot)
        return length / 0.3048;
    if (fromUnit == Foot && toUnit == Metre)
        return length * 0.3048;
    std::cerr << "Unable to convert. Unknown units" << std::endl;
    return 0;
}

double LabelEngine::toMapUnits(double length, int fromUnit, double scale, const double area[4]) const
{
    return convert(length, fromUnit, static_cast<int>(m_distanceUnit), m_screenDpi, scale, area);
}

std::list<PlacedLabel*>* LabelEngine::placeLabels(double scale, const double area[4], LabelStats** stats,
                                                  bool includeUnplaced)
{
    std::vector<std::pair<std::string, double>> snapshot;
    {
        // The lock ends with this block, so the long search does not hold it.
        std::lock_guard<std::mutex> lock(m_mutex);
        for (Layer* layer : m_layers)
            snapshot.emplace_back(layer->name(), layer->priority());
    }

    const int previousMethod = m_searchMethod;
    struct RestoreMethod
    {
        LabelEngine* engine;
        bool active;
        int method;
        ~RestoreMethod()
        {
            // Runs on a normal return and on an exception alike. The saved method was accepted
            // earlier, so setSearchMethod does not reject it.
            if (active)
                engine->setSearchMethod(method);
        }
    } restore{this, includeUnplaced, previousMethod};
    if (includeUnplaced)
        installPreset(2);

    auto result = std::make_unique<std::list<PlacedLabel*>>();
    auto newStats = std::make_unique<LabelStats>();
    std::unique_ptr<LabelProblem> problem;
    // A scale below 1 builds no problem; the caller then gets an empty list and, if asked for,
    // zero counts.
    if (scale >= 1.0)
        problem = LabelProblem::build(this, snapshot, area, scale);

    if (problem) {
        problem->includeUnplaced = includeUnplaced;
        if (m_searchMethod == 0)
            problem->chainSearch();
        else
            problem->popmusic(m_searchMethod);

        // The list holds raw pointers, so unwinding would free the list but not the labels; they
        // are deleted by hand before the exception goes on.
        try {
            for (int i = 0; i < problem->nbft; ++i) {
                int chosen = problem->solution.chosen[i];
                if (chosen < 0 && includeUnplaced && problem->candidateCountOf[i] > 0)
                    chosen = problem->firstCandidate[i];
                if (chosen < 0)
                    continue;
                const LabelPosition& lp = problem->table[chosen];
                result->push_back(new PlacedLabel(lp.x, lp.y, lp.alpha, lp.feature->id().c_str(),
                                                  lp.feature->layer()->name(), lp.feature->geometry()));
            }
        } catch (...) {
            for (PlacedLabel* label : *result)
                delete label;
            throw;
        }

        if (stats) {
            for (const std::string& name : problem->layerNames)
                newStats->layers.push_back(LabelStats::LayerCount{name, 0, 0});
            newStats->parts = problem->nbft;
            for (int i = 0; i < problem->nbft; ++i) {
                // The layer is reached through the part's first candidate, whether or not that one
                // was chosen.
                const char* name = problem->table[problem->firstCandidate[i]].feature->layer()->name();
                LabelStats::LayerCount* count = nullptr;
                for (auto& entry : newStats->layers) {
                    if (entry.name == name)
                        count = &entry;
                }
                // Such a part remains in the overall total but in no layer's row.
                if (!count) {
                    std::cerr << "Error unknown layers while computing stats: " << name << std::endl;
                    continue;
                }
                ++count->parts;
                if (problem->solution.chosen[i] >= 0) {
                    ++count->labelled;
                    ++newStats->labelled;
                }
            }
        }
    }
    // Handed over even when no problem was built, so the caller has an object to delete in each
    // case.
    if (stats)
        *stats = newStats.release();
    return result.release();
}

} // namespace lbl
