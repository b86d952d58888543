#pragma once
// One placement run as a combinatorial problem: every feature part inside the area with its
// ordered candidates, the conflicts between them and the cost of leaving each part unlabelled.

#include "Assignment.h"
#include "EjectionChain.h"
#include "LabelPosition.h"
#include "RTree.h"
#include "Subproblem.h"

#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace lbl {

class Feature;
class LabelEngine;
class Layer;
class PointSet;
struct FeatureCandidates;

class LabelProblem
{
public:
    using LayerSnapshot = std::vector<std::pair<std::string, double>>;

    LabelProblem(LabelEngine* engine, const double area[4], double scale);
    ~LabelProblem();
    LabelProblem(const LabelProblem&) = delete;
    LabelProblem& operator=(const LabelProblem&) = delete;

    // Null when no feature part inside the area yields a candidate.
    static std::unique_ptr<LabelProblem> build(LabelEngine* engine, const LayerSnapshot& layers,
                                               const double area[4], double scale);

    void reduce();
    void initialSolution();
    void evaluate();

    // Ejection chains over the whole problem.
    void chainSearch();
    // POPMUSIC: 1 tabu search with ejection chains, 2 tabu search, 3 ejection chains.
    void popmusic(int method);

    std::vector<std::string> layerNames;
    int candidateCount = 0;  // still in play
    int totalCandidates = 0; // size of the table
    int nbft = 0;
    bool includeUnplaced = false;
    double area[4];
    double scale;
    std::vector<LabelPosition> table;
    std::vector<int> firstCandidate;
    std::vector<int> candidateCountOf;
    std::vector<double> inactiveCost;
    RTree<LabelPosition*> candidateTree;
    // The candidates each candidate conflicts with, found once through the candidate R-tree; the
    // searches read the current candidates' conflicts from here instead of indexing every move.
    // Candidate i's list is the conflictCount[i] ids from conflictList[i]. The lists are written part
    // by part into blocks that never move: a dense view's lists are not copied over and over as they
    // grow.
    std::vector<const int*> conflictList;
    std::vector<int> conflictCount;
    std::vector<std::unique_ptr<int[]>> conflictBlocks;
    std::vector<char> inPlay;
    Assignment solution;
    int conflictFree = 0;
    int overlapTotal = 0;
    std::vector<int> positionOf; // part -> index in the subproblem being solved, -1 otherwise
    std::vector<double> subCost;
    std::vector<int> subConflicts;
    LabelEngine* engine;

private:
    struct ChainContext;

    void collect(Feature* feature, Layer* layer, double priority, RTree<PointSet*>& obstacles,
                 std::vector<Feature*>& fetchedObstacles, std::vector<FeatureCandidates>& records);
    void generate(Feature* feature, const PointSet& shape, Layer* layer, double w, double h, double d,
                  std::vector<FeatureCandidates>& records, double priority);
    void applyClearance(FeatureCandidates& record, int bandCount, int keep, RTree<PointSet*>& obstacles);

    // Calls f for every candidate still in play that conflicts with candidate id; a false
    // answer stops.
    template <typename F> void forEachConflict(int id, F&& f)
    {
        const int* list = conflictList[id];
        for (int k = 0, end = conflictCount[id]; k < end; ++k) {
            const int other = list[k];
            if (inPlay[other] && !f(&table[other]))
                return;
        }
    }

    template <typename F>
    void forConflicts(const RTree<LabelPosition*>& tree, const LabelPosition* c, F&& f) const
    {
        double min[2], max[2];
        c->boundingBox(min, max);
        tree.search(min, max, [&](LabelPosition* d) {
            if (d != c && c->conflictsWith(*d))
                return f(d);
            return true;
        });
    }

    std::unique_ptr<EjectionChain> ejectionChain(int seed, ChainContext& context);
    std::vector<char> m_moved;      // parts moved by the chain being built, cleared after it
    std::vector<int> m_conflicting; // scratch of the chain search
    double costInSubproblem(const Subproblem& sub, int part, int label, int* count);
    Subproblem makeSubproblem(int seed, std::vector<int>& marks, int stamp);
    double solveWithChains(Subproblem& sub);
    double solveWithTabuAndChains(Subproblem& sub);
    double solveWithTabu(Subproblem& sub);
};

} // namespace lbl
