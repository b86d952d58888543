/*
 * Turns the features inside an area into a labelling problem and finds a first solution for it.
 * Building gathers obstacles and candidate rectangles, raises the cost of candidates over
 * obstacles, cuts each feature part to its cheapest few and copies those into one table, where a
 * candidate's id is its index. Conflicts between candidates are stored by that id, and a reduction
 * then drops candidates that cannot improve the result. The greedy start and the evaluation work
 * on these tables, so building must come first, and the evaluation prices whatever choice the
 * solution currently holds.
 */
#include "LabelProblem.h"

#include "CandidateQueue.h"
#include "ClearanceRays.h"
#include "Feature.h"
#include "FeatureCandidates.h"
#include "GeomFunctions.h"
#include "LabelEngine.h"
#include "Layer.h"
#include "PointSet.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <iostream>
#include <limits>
#include <mutex>

namespace lbl {

namespace {

constexpr double Huge = std::numeric_limits<double>::max();

// Holds a feature's coordinates for a scope, giving them back on every way out.
class Fetched
{
public:
    // Holds on one feature can nest: a blocking feature stays fetched for the whole build while a
    // shorter hold is taken on it here. So every fetch has to be paired with exactly one release.
    explicit Fetched(Feature* feature) : m_feature(feature) { m_feature->fetch(); }
    ~Fetched() { m_feature->release(); }
    // A copy would release the same feature a second time.
    Fetched(const Fetched&) = delete;
    Fetched& operator=(const Fetched&) = delete;

private:
    Feature* m_feature;
};

// Coordinates are fetched and released through the feature, so a hole has to be traced back to its
// parent. The cast is unchecked: it relies on the obstacle tree holding only features, which have
// no parent, and holes, which point to theirs.
Feature* ownerOf(PointSet* obstacle)
{
    return static_cast<Feature*>(obstacle->parent ? obstacle->parent : obstacle);
}

void boxOf(const PointSet& shape, double min[2], double max[2])
{
    min[0] = shape.xmin;
    min[1] = shape.ymin;
    max[0] = shape.xmax;
    max[1] = shape.ymax;
}

} // namespace

// Sets only what the conversions and clipping need; the tables stay empty until build fills them.
// The area is ordered as smallest x, smallest y, largest x, largest y.
LabelProblem::LabelProblem(LabelEngine* engine_, const double area_[4], double scale_)
    : scale(scale_), engine(engine_)
{
    for (int i = 0; i < 4; ++i)
        area[i] = area_[i];
}

LabelProblem::~LabelProblem() = default;

// Works in a fixed order: collect candidates, add obstacle costs, sort and trim each part, number
// the survivors, find conflicts, reduce. The engine's mutex is taken before a layer's mutex, and
// other code that needs both must keep that order. An exception is passed on after the obstacle
// features have been released.
std::unique_ptr<LabelProblem> LabelProblem::build(LabelEngine* engine, const LayerSnapshot& layers,
                                                  const double area[4], double scale)
{
    RTree<PointSet*> obstacles;
    std::vector<Feature*> fetchedObstacles;
    auto problem = std::make_unique<LabelProblem>(engine, area, scale);
    std::vector<FeatureCandidates> records;
    const double amin[2] = {area[0], area[1]};
    const double amax[2] = {area[2], area[3]};
    // Used on the empty, normal and failing ways out. Clearing the list means that a second call
    // releases nothing twice.
    auto releaseObstacles = [&]() {
        for (Feature* feature : fetchedObstacles)
            feature->release();
        fetchedObstacles.clear();
    };

    try {
        std::lock_guard<std::mutex> engineLock(engine->mutex());
        for (const auto& entry : layers) {
            Layer* layer = nullptr;
            for (Layer* candidate : engine->layers()) {
                // A layer takes part if it blocks labels, whatever its scale range, or if it is
                // labelled and in range. The engine's first layer that matches the name and this
                // test is used.
                if (entry.first == candidate->name() && candidate->enabled() &&
                    (candidate->blocksLabels() ||
                     (candidate->labelled() && candidate->isScaleInRange(scale)))) {
                    layer = candidate;
                    break;
                }
            }
            if (!layer)
                continue;
            // Comparing the record count before and after the search means that a layer which only
            // supplied obstacles is not listed in layerNames.
            const std::size_t before = records.size();
            {
                std::lock_guard<std::mutex> layerLock(layer->mutex());
                layer->featureTree().search(amin, amax, [&](Feature* feature) {
                    problem->collect(feature, layer, entry.second, obstacles, fetchedObstacles, records);
                    return true;
                });
            }
            if (records.size() > before)
                problem->layerNames.push_back(entry.first);
        }

        if (records.empty()) {
            releaseObstacles();
            return nullptr;
        }

        problem->nbft = static_cast<int>(records.size());
        std::cout << "NbFt : " << problem->nbft << std::endl;

        // Obstacles raise the cost of the candidates that cover them. The candidates are indexed
        // for that only while their records stay put; the table is indexed afresh below.
        const double everywhereMin[2] = {-Huge, -Huge};
        const double everywhereMax[2] = {Huge, Huge};
        // The callback stops at the first hit, so this merely asks whether the tree holds
        // anything.
        const bool anyObstacle =
            obstacles.search(everywhereMin, everywhereMax, [](PointSet*) { return false; }) > 0;
        if (anyObstacle) {
            for (FeatureCandidates& record : records) {
                for (LabelPosition& c : record.candidates)
                    c.insertInto(problem->candidateTree);
            }
            obstacles.search(everywhereMin, everywhereMax, [&](PointSet* obstacle) {
                // A hole's owner may belong to a layer that does not block, in which case collect
                // did not keep it fetched. The hold makes its coordinates available for the
                // penalty.
                Fetched held(ownerOf(obstacle));
                double min[2], max[2];
                boxOf(*obstacle, min, max);
                problem->candidateTree.search(min, max, [&](LabelPosition* c) {
                    // A feature does not penalise its own label, and a hole counts only against
                    // candidates of the feature it is cut from. Other features' candidates ignore
                    // that hole.
                    if (obstacle == c->feature)
                        return true;
                    if (obstacle->parent && obstacle->parent != c->feature)
                        return true;
                    const double d = engine->toMapUnits(c->feature->labelDistance, LabelEngine::Pixel, scale,
                                                        problem->area);
                    c->cost += c->obstaclePenalty(*obstacle, d);
                    return true;
                });
                return true;
            });
            problem->candidateTree.removeAll();
        }

        const int nbft = problem->nbft;
        problem->firstCandidate.assign(nbft, 0);
        problem->candidateCountOf.assign(nbft, 0);
        problem->inactiveCost.assign(nbft, 0);
        int numbered = 0;
        for (int i = 0; i < nbft; ++i) {
            FeatureCandidates& record = records[i];
            problem->firstCandidate[i] = numbered;
            // A smaller priority number makes a part dearer to leave out: priority 0 gives 1024,
            // 0.5 gives 32 and 1 gives 1.
            problem->inactiveCost[i] = std::pow(2.0, 10 - 10 * record.priority);
            const int kind = record.feature->kind;
            const int mostKept = kind == PointSet::Point  ? engine->pointCandidates()
                                 : kind == PointSet::Line ? engine->lineCandidates()
                                                          : engine->polygonCandidates();
            CandidateList& candidates = record.candidates;
            // Cost order; ties keep the order of the costs the candidates were generated with, and
            // then the order of generation. Indices are sorted, and only what is kept is copied.
            const int n = static_cast<int>(candidates.size());
            std::vector<int> order(n);
            for (int k = 0; k < n; ++k)
                order[k] = k;
            const std::vector<double>& generated = record.generatedCost;
            std::sort(order.begin(), order.end(), [&](int a, int b) {
                if (candidates[a].cost != candidates[b].cost)
                    return candidates[a].cost < candidates[b].cost;
                if (generated[a] != generated[b])
                    return generated[a] < generated[b];
                // std::sort is not stable, so without this last comparison equal candidates could
                // come out in any order and the placement would depend on the library.
                return a < b;
            });
            // The cheapest band: the candidates that cover the fewest obstacles.
            const double highest = candidates[order[n - 1]].cost;
            // The limit x rises in steps of 1 until some candidate costs less. With costs 1.2, 1.3
            // and 2.4 nothing is below 1, two are below 2, and the band is those two. The check
            // against highest + 2 only ends the loop; a finite cost is passed before it is
            // reached.
            double x = 1;
            int bandCount = 0;
            while (true) {
                bandCount =
                    static_cast<int>(std::count_if(candidates.begin(), candidates.end(),
                                                   [&](const LabelPosition& c) { return c.cost < x; }));
                if (bandCount != 0)
                    break;
                x += 1;
                if (!(x < highest + 2))
                    break;
            }
            const int keep = std::min(bandCount, mostKept);
            // When even the best candidates cover obstacles, the band's costs are levelled to
            // 0.0021. The penalty has done its work in choosing the band, and left in place it
            // would weigh against the cost of leaving the part unlabelled.
            if (x > 1.5) {
                for (int k = 0; k < bandCount; ++k)
                    candidates[order[k]].cost = 0.0021;
            }
            const int layout = record.feature->layer()->layout();
            // For labels inside polygons the final ranking is by clearance. The full list is
            // therefore carried over, so that a roomy candidate late in the band can still move
            // into the first keep places before the cut.
            const bool clearance = kind == PointSet::Polygon &&
                                   (layout == Layer::Horizontal || layout == Layer::Free) && keep > 0;
            CandidateList sorted;
            sorted.reserve(clearance ? n : keep);
            for (int k = 0; k < (clearance ? n : keep); ++k)
                sorted.push_back(candidates[order[k]]);
            // From here generatedCost no longer matches the candidates by index, so it must not be
            // used for comparisons after the swap.
            candidates.swap(sorted);
            if (clearance)
                problem->applyClearance(record, bandCount, keep, obstacles);
            candidates.erase(candidates.begin() + keep, candidates.end());
            for (LabelPosition& c : candidates) {
                // Ids run on across the parts in record order: keeping 3, 2 and 4 candidates gives
                // first ids 0, 3 and 5. The table is filled in that same order, so table[id].id ==
                // id, and the conflict lists, boxes and inPlay flags all rely on it.
                c.id = numbered++;
                c.partIndex = i;
            }
            problem->candidateCountOf[i] = keep;
        }

        problem->table.reserve(numbered);
        for (FeatureCandidates& record : records)
            problem->table.insert(problem->table.end(), record.candidates.begin(), record.candidates.end());
        // The tree stores pointers into the table, so from here on the table must not grow, shrink
        // or be reordered. Candidates dropped later are only flagged in inPlay.
        for (LabelPosition& c : problem->table)
            c.insertInto(problem->candidateTree);
        problem->totalCandidates = static_cast<int>(problem->table.size());
        problem->candidateCount = problem->totalCandidates;
        problem->conflictList.assign(problem->table.size(), nullptr);
        problem->conflictCount.assign(problem->table.size(), 0);
        problem->inPlay.assign(problem->table.size(), 1);
        long overlaps = 0;
        for (LabelPosition& c : problem->table) {
            c.overlaps = 0;
            if (c.cost >= 1) {
                std::cout << " Warning: lp->cost == " << c.cost << " (from feat: " << c.feature->id() << "/"
                          << c.feature->layer()->name() << ")" << std::endl;
                // Keeps just the fraction, so that 3.25 becomes 0.25 and the cost of a placed
                // label stays below 1.
                c.cost -= std::floor(c.cost);
            }
        }
        // A part's candidates crowd round one place: one search over the box of all of them finds,
        // in the same order, what each candidate's own search would.
        std::vector<std::array<double, 4>> boxes(problem->table.size());
        for (const LabelPosition& c : problem->table) {
            double cmin[2], cmax[2];
            c.boundingBox(cmin, cmax);
            boxes[c.id] = {cmin[0], cmin[1], cmax[0], cmax[1]};
        }
        std::vector<LabelPosition*> nearby;
        std::vector<int> partList; // the lists of one part's candidates, before they go into a block
        // The first block holds what a sparse view needs; each further one is twice the last, so a
        // crowded view takes few blocks.
        std::size_t nextBlock = std::max<std::size_t>(problem->table.size() * 16, 1024);
        int* blockAt = nullptr;
        std::size_t blockLeft = 0;
        for (int i = 0; i < nbft; ++i) {
            const int first = problem->firstCandidate[i], count = problem->candidateCountOf[i];
            double min[2] = {boxes[first][0], boxes[first][1]};
            double max[2] = {boxes[first][2], boxes[first][3]};
            for (int k = 1; k < count; ++k) {
                const std::array<double, 4>& b = boxes[first + k];
                min[0] = std::min(min[0], b[0]);
                min[1] = std::min(min[1], b[1]);
                max[0] = std::max(max[0], b[2]);
                max[1] = std::max(max[1], b[3]);
            }
            nearby.clear();
            problem->candidateTree.search(min, max, [&](LabelPosition* d) {
                nearby.push_back(d);
                return true;
            });
            partList.clear();
            for (int k = 0; k < count; ++k) {
                LabelPosition& c = problem->table[first + k];
                const std::array<double, 4>& b = boxes[c.id];
                const std::size_t start = partList.size();
                for (LabelPosition* d : nearby) {
                    const std::array<double, 4>& e = boxes[d->id];
                    // A cheap box test before the exact one. The comparisons are strict, so boxes
                    // that merely touch still go on to conflictsWith, which decides.
                    if (b[0] > e[2] || e[0] > b[2] || b[1] > e[3] || e[1] > b[3])
                        continue;
                    if (d != &c && c.conflictsWith(*d))
                        partList.push_back(d->id);
                }
                c.overlaps = static_cast<int>(partList.size() - start);
                problem->conflictCount[c.id] = c.overlaps;
                overlaps += c.overlaps;
            }
            // The candidates of such a part keep a null list and a count of 0, so forEachConflict
            // never reads through the pointer.
            if (partList.empty())
                continue;
            // The lists of one part stay together in one block. If they do not fit, the rest of
            // the current block is left unused. With 100 candidates the first block holds 1600 ids
            // and the next 3200; a part needing 5000 gets a block of that size, and the one after
            // holds at least 10000.
            if (partList.size() > blockLeft) {
                const std::size_t size = std::max(nextBlock, partList.size());
                nextBlock = 2 * size;
                // Left uninitialised: only what is written is ever read.
                problem->conflictBlocks.emplace_back(new int[size]);
                blockAt = problem->conflictBlocks.back().get();
                blockLeft = size;
            }
            std::copy(partList.begin(), partList.end(), blockAt);
            for (int k = 0; k < count; ++k) {
                problem->conflictList[first + k] = blockAt;
                blockAt += problem->conflictCount[first + k];
            }
            blockLeft -= partList.size();
        }
        // Each conflict was counted once from either side, so half the sum is the number of
        // conflicting pairs.
        problem->overlapTotal = static_cast<int>(overlaps / 2);
        records.clear();
        releaseObstacles();
    } catch (...) {
        releaseObstacles();
        throw;
    }

    // Runs after the engine's mutex is released and the obstacles are given back; it works only on
    // the problem's own tables and tree.
    problem->reduce();
    return problem;
}

// A feature can play two roles here. In a blocking layer it becomes an obstacle and stays fetched
// until build releases it; if its layer is also labelled and in range, it goes on to yield
// candidates. Lines and polygons that cross the area's edge are clipped first.
void LabelProblem::collect(Feature* feature, Layer* layer, double priority, RTree<PointSet*>& obstacles,
                           std::vector<Feature*>& fetchedObstacles, std::vector<FeatureCandidates>& records)
{
    if (layer->blocksLabels()) {
        double min[2], max[2];
        boxOf(*feature, min, max);
        obstacles.insert(min, max, feature);
        feature->fetch();
        fetchedObstacles.push_back(feature);
    }
    // A layer outside its scale range only blocks; its own labels stay off.
    if (!layer->labelled() || !layer->isScaleInRange(scale) || !(feature->labelWidth > 1e-7) ||
        !(feature->labelHeight > 1e-7))
        return;
    // Holes are registered even when the layer does not block, because they keep the feature's own
    // label out of its gaps.
    for (auto& hole : feature->holes) {
        if (!hole->parent)
            std::cout << "ERROR: SHOULD HAVE A PARENT!!!!!" << std::endl;
        double min[2], max[2];
        boxOf(*hole, min, max);
        obstacles.insert(min, max, hole.get());
    }
    const double w = engine->toMapUnits(feature->labelWidth, layer->sizeUnit(), scale, area);
    const double h = engine->toMapUnits(feature->labelHeight, layer->sizeUnit(), scale, area);
    const double d = engine->toMapUnits(feature->labelDistance, LabelEngine::Pixel, scale, area);

    if (feature->kind == PointSet::Point) {
        generate(feature, *feature, layer, w, h, d, records, priority);
        return;
    }
    if (feature->kind != PointSet::Line && feature->kind != PointSet::Polygon)
        return;
    bool noneInside = true, noneOutside = true;
    std::unique_ptr<PointSet> copy;
    {
        // The feature is needed only while the copy is made; clipping and candidate generation
        // then work from the copy.
        Fetched held(feature);
        copy = geom::withPositionCodes(*feature, area, &noneInside, &noneOutside);
    }
    if (copy->nbPoints < 1)
        return;
    if (noneOutside) {
        generate(feature, *copy, layer, w, h, d, records, priority);
        return;
    }
    const auto pieces =
        feature->kind == PointSet::Line ? geom::clipLine(*copy, area) : geom::clipPolygon(*copy, area);
    // Each piece gets its own record and so counts as a separate part. A line that leaves the area
    // and comes back can receive more than one label.
    for (const auto& piece : pieces)
        generate(feature, *piece, layer, w, h, d, records, priority);
}

// Chooses the candidate generator by the kind of the shape and, for polygons, by the layer's
// layout. A combination without a generator, or a shape that gives no visible candidate, adds no
// record, so build can rely on a record having at least one candidate.
void LabelProblem::generate(Feature* feature, const PointSet& shape, Layer* layer, double w, double h,
                            double d, std::vector<FeatureCandidates>& records, double priority)
{
    CandidateList candidates;
    switch (shape.kind) {
    case PointSet::Point: {
        Fetched held(feature);
        if (feature->hasCoordinates())
            candidates = Candidates::aroundPoint(feature, feature->x[0], feature->y[0], w, h, d,
                                                 engine->pointCandidates());
        break;
    }
    case PointSet::Line:
        candidates =
            Candidates::alongLine(feature, shape, w, h, d, layer->layout() == Layer::BothSidesOfLine);
        break;
    case PointSet::Polygon:
        switch (layer->layout()) {
        case Layer::AroundPoint: {
            double px, py;
            if (geom::interiorPoint(shape, &px, &py))
                candidates = Candidates::aroundPoint(feature, px, py, w, h, d, engine->pointCandidates());
            break;
        }
        case Layer::AlongLine:
        case Layer::BothSidesOfLine: {
            // The polygon's outline is handed over as a line, so that labels run along its border
            // instead of filling its inside.
            PointSet open(shape.nbPoints, shape.x.data(), shape.y.data(), PointSet::Line);
            candidates =
                Candidates::alongLine(feature, open, w, h, d, layer->layout() == Layer::BothSidesOfLine);
            break;
        }
        case Layer::Horizontal:
        case Layer::Free:
            candidates = Candidates::insidePolygon(feature, shape, w, h, layer->layout() == Layer::Horizontal,
                                                   feature->labelWidth, feature->labelHeight);
            break;
        default:
            break;
        }
        break;
    default:
        break;
    }

    // A candidate with no corner in the area would not be seen.
    candidates.erase(std::remove_if(candidates.begin(), candidates.end(),
                                    [&](const LabelPosition& c) {
                                        // One corner inside the area or exactly on its border is
                                        // enough to keep a candidate.
                                        for (int k = 0; k < 4; ++k) {
                                            if (c.x[k] >= area[0] && c.x[k] <= area[2] && c.y[k] >= area[1] &&
                                                c.y[k] <= area[3])
                                                return false;
                                        }
                                        return true;
                                    }),
                     candidates.end());
    if (candidates.empty())
        return;
    FeatureCandidates record;
    record.feature = feature;
    record.priority = priority;
    // Taken before build adds obstacle penalties, and matched to the candidates by index. It later
    // breaks ties between candidates whose penalised costs are equal.
    record.generatedCost.reserve(candidates.size());
    for (const LabelPosition& c : candidates)
        record.generatedCost.push_back(c.cost);
    record.candidates = std::move(candidates);
    records.push_back(std::move(record));
}

// Reorders the cheapest band by the free room around each candidate and sets new costs for the
// first keep of them. The candidates must arrive in cost order with the band in front, and keep
// must lie between 1 and bandCount. Those beyond the band follow unchanged.
void LabelProblem::applyClearance(FeatureCandidates& record, int bandCount, int keep,
                                  RTree<PointSet*>& obstacles)
{
    Feature* feature = record.feature;
    std::vector<std::pair<double, int>> values;
    {
        Fetched held(feature);
        const double length = 10 * std::max(feature->xmax - feature->xmin, feature->ymax - feature->ymin);
        const double ax[4] = {area[0], area[2], area[2], area[0]};
        const double ay[4] = {area[1], area[1], area[3], area[3]};
        // Feeding the area's border as a ring makes it limit the clearance just as the polygon's
        // own outline does.
        const PointSet areaRing(4, ax, ay, PointSet::Polygon);
        double fmin[2], fmax[2];
        boxOf(*feature, fmin, fmax);
        for (int k = 0; k < bandCount; ++k) {
            LabelPosition* c = &record.candidates[k];
            double cx, cy;
            c->centre(&cx, &cy);
            ClearanceRays rays(cx, cy, c->alpha, length);
            rays.feed(*feature);
            rays.feed(areaRing);
            obstacles.search(fmin, fmax, [&](PointSet* obstacle) {
                // The feature's own outline was fed above, so it is skipped here even if its layer
                // blocks. Holes of other features are ignored, as in the obstacle penalty.
                if (obstacle == feature)
                    return true;
                if (obstacle->parent && obstacle->parent != feature)
                    return true;
                Fetched obstacleHeld(ownerOf(obstacle));
                rays.feed(*obstacle);
                return true;
            });
            values.emplace_back(rays.value(c->w, c->h), k);
        }
    }

    std::vector<int> order(bandCount);
    for (int k = 0; k < bandCount; ++k)
        order[k] = k;
    // Stable, so candidates with equal clearance stay in cost order.
    std::stable_sort(order.begin(), order.end(),
                     [&](int a, int b) { return values[a].first > values[b].first; });
    CandidateList sorted;
    for (int k : order)
        sorted.push_back(std::move(record.candidates[k]));
    for (std::size_t k = bandCount; k < record.candidates.size(); ++k)
        sorted.push_back(std::move(record.candidates[k]));
    record.candidates = std::move(sorted);

    // Clearance is mapped onto costs from 0.0001 for the roomiest candidate to 0.0021 for the last
    // one kept. Values 10, 6 and 2 give a = 2 and spread = 8, hence 0.0001, 0.0011 and 0.0021.
    // When the values are practically equal, the division is avoided and the kept ones all cost
    // 0.0001.
    const double a = values[order[keep - 1]].first;
    const double spread = values[order[0]].first - a;
    for (int k = 0; k < keep; ++k) {
        const double value = values[order[k]].first;
        record.candidates[k].cost = spread > 1e-9 ? 0.0021 - (value - a) * 0.002 / spread : 0.0001;
    }
}

// A candidate without conflicts can always be placed, so the dearer ones behind it in the same
// part are never needed. Dropping them lowers the overlaps of their rivals, which may free further
// candidates, so passes repeat until one changes nothing. It depends on each part's candidates
// being in cost order.
void LabelProblem::reduce()
{
    std::vector<char> taken(table.size(), 0);
    bool changed = true;
    while (changed) {
        changed = false;
        for (int i = 0; i < nbft; ++i) {
            const int first = firstCandidate[i];
            const int count = candidateCountOf[i];
            int pick = -1;
            for (int k = 0; k < count; ++k) {
                const LabelPosition& c = table[first + k];
                // The taken flag keeps a candidate from being picked again on the next pass, which
                // would make the loop endless. A cheaper one of the same part that becomes free
                // later can still be picked and shorten the list further.
                if (!taken[first + k] && c.overlaps == 0) {
                    pick = k;
                    break;
                }
            }
            if (pick < 0)
                continue;
            taken[first + pick] = 1;
            changed = true;
            for (int k = pick + 1; k < count; ++k) {
                LabelPosition* dropped = &table[first + k];
                // Must come before the loop below, which counts the dropped candidate's overlaps
                // down to zero. The pairs it formed leave the total here, once each.
                overlapTotal -= dropped->overlaps;
                forEachConflict(dropped->id, [&](LabelPosition* other) {
                    --other->overlaps;
                    --dropped->overlaps;
                    return true;
                });
                inPlay[dropped->id] = 0;
                dropped->removeFrom(candidateTree);
            }
            // With 4 candidates and pick = 1, two stay and two go. Only the tail is cut, so
            // firstCandidate and the ids remain valid.
            candidateCount -= count - (pick + 1);
            candidateCountOf[i] = pick + 1;
        }
    }
}

// Greedy start: candidates are queued by their number of conflicts, and an extracted one is chosen
// for its part. Its siblings and rivals then leave the queue, so labels chosen in this loop do not
// conflict with one another. A part whose candidates were all ruled out keeps -1.
void LabelProblem::initialSolution()
{
    solution.chosen.assign(nbft, -1);
    // A provisional figure, one per part; evaluate replaces it with the real cost.
    solution.cost = nbft;

    CandidateQueue queue(candidateCount, totalCandidates, true);
    for (int i = 0; i < nbft; ++i) {
        for (int k = 0; k < candidateCountOf[i]; ++k) {
            const LabelPosition& c = table[firstCandidate[i] + k];
            queue.insert(c.id, c.overlaps);
        }
    }
    // Taking a candidate out lowers the conflict count of those it competed with.
    auto takeOut = [&](LabelPosition* r) {
        // A rival may already have been chosen or removed through another label, and the queue
        // must not be asked to remove it twice.
        if (!queue.contains(r->id))
            return;
        queue.remove(r->id);
        forEachConflict(r->id, [&](LabelPosition* other) {
            if (queue.contains(other->id))
                queue.decreaseKey(other->id);
            return true;
        });
    };
    std::vector<LabelPosition*> rivals;
    while (queue.size() > 0) {
        const int extracted = queue.extract();
        LabelPosition* c = &table[extracted];
        if (c->id != extracted)
            std::cout << "Error: " << c->id << " <--> " << extracted << std::endl;
        const int part = c->partIndex;
        solution.chosen[part] = c->id;
        for (int k = 0; k < candidateCountOf[part]; ++k) {
            LabelPosition* other = &table[firstCandidate[part] + k];
            if (other != c)
                takeOut(other);
        }
        rivals.clear();
        forEachConflict(c->id, [&](LabelPosition* other) {
            rivals.push_back(other);
            return true;
        });
        for (LabelPosition* rival : rivals)
            takeOut(rival);
    }

    // Parts left empty get the candidate that conflicts with the fewest chosen labels, including
    // those picked earlier in this loop. The strict comparison gives ties to the cheaper
    // candidate. These labels may overlap others, and evaluate charges for that.
    if (includeUnplaced) {
        for (int i = 0; i < nbft; ++i) {
            if (solution.chosen[i] >= 0 || candidateCountOf[i] == 0)
                continue;
            int best = -1;
            for (int k = 0; k < candidateCountOf[i]; ++k) {
                LabelPosition* c = &table[firstCandidate[i] + k];
                // For these candidates overlaps now changes meaning, from conflicts with any
                // candidate in play to conflicts with chosen labels only.
                c->overlaps = 0;
                forEachConflict(c->id, [&](LabelPosition* other) {
                    if (solution.chosen[other->partIndex] == other->id)
                        ++c->overlaps;
                    return true;
                });
                if (best < 0 || c->overlaps < table[best].overlaps)
                    best = c->id;
            }
            solution.chosen[i] = best;
        }
    }
}

// Adds up the inactive cost of unlabelled parts and the cost of chosen labels, and recounts those
// free of conflict. A conflict is charged from both sides, each label paying the other's inactive
// cost and label cost. Two clashing labels costing 0.1 and 0.2, with inactive costs 32 and 1, give
// 1.3 + 32.3 = 33.6 instead of 0.3.
void LabelProblem::evaluate()
{
    double cost = 0;
    conflictFree = 0;
    for (int i = 0; i < nbft; ++i) {
        const int chosen = solution.chosen[i];
        if (chosen < 0) {
            cost += inactiveCost[i];
            continue;
        }
        const LabelPosition* c = &table[chosen];
        bool conflict = false;
        forEachConflict(c->id, [&](LabelPosition* other) {
            // A rival counts only if it is the one chosen for its part; the conflict list also
            // holds candidates that were not chosen.
            if (solution.chosen[other->partIndex] == other->id) {
                cost += inactiveCost[other->partIndex] + other->cost;
                conflict = true;
            }
            return true;
        });
        cost += c->cost;
        if (!conflict)
            ++conflictFree;
    }
    solution.cost = cost;
}

} // namespace lbl
