// The local searches that improve the greedy solution of a LabelProblem.

#include "LabelProblem.h"

#include "ChainStep.h"
#include "GeomFunctions.h"
#include "LabelEngine.h"

#include <algorithm>
#include <deque>
#include <iostream>
#include <limits>

namespace lbl {

// What an ejection chain works on: the whole problem or one subproblem.
struct LabelProblem::ChainContext
{
    std::vector<int>* choice = nullptr; // current candidate per local part
    Subproblem* sub = nullptr;          // null for the whole problem

    // Chains name parts by local index. Without a subproblem that index is the part number itself,
    // so the same chain code serves both cases.
    int partOf(int local) const { return sub ? sub->parts[local] : local; }
};

// Follows one chain of displacements from the part seed and returns the cheapest ending it meets,
// or null when no option could end it. Each round takes the part f off its current candidate and
// tries the others: one without conflicts ends the chain, one with a single conflict may extend it
// to the displaced part, and one with several ends it by unplacing them all. Parts in the result
// are local indices, so they fit the choice that was passed in context.
std::unique_ptr<EjectionChain> LabelProblem::ejectionChain(int seed, ChainContext& context)
{
    const int maxChain = engine->maxChainLength();
    // The chain works on the current choice in place and puts every move back before it returns.
    std::vector<int>& working = *context.choice;
    std::vector<ChainStep> moves;
    // m_moved is shared by successive calls and only grows here. That relies on each call leaving
    // its flags at zero, which the loop at the end does.
    if (m_moved.size() < working.size())
        m_moved.assign(working.size(), 0);
    std::vector<char>& moved = m_moved;
    std::vector<int>& conflicting = m_conflicting;
    double delta = 0;
    std::unique_ptr<EjectionChain> best;
    double bestCost = std::numeric_limits<double>::max();

    auto localOf = [&](int part) { return context.sub ? positionOf[part] : part; };
    // Records an ending only if it is strictly cheaper than the best so far, so the first of equal
    // endings stays. The steps are copied because moves goes on growing afterwards.
    auto complete = [&](double cost, int lastPart, int lastLabel, const std::vector<int>& ejected) {
        if (!(cost < bestCost))
            return;
        bestCost = cost;
        best = std::make_unique<EjectionChain>();
        for (const ChainStep& step : moves) {
            best->parts.push_back(step.part);
            best->labels.push_back(step.after);
        }
        best->parts.push_back(lastPart);
        best->labels.push_back(lastLabel);
        for (int g : ejected) {
            best->parts.push_back(g);
            best->labels.push_back(-1);
        }
        best->delta = cost;
    };

    int f = seed;
    while (true) {
        const int fPart = context.partOf(f);
        // delta covers the steps made so far, with f already taken out of its old state. Starting
        // from 0, a part placed at cost 0.2 gives -0.2, and ending on a conflict-free candidate of
        // cost 0.05 then yields -0.15.
        delta -= working[f] < 0 ? inactiveCost[fPart] : table[working[f]].cost;
        int extensionLabel = -1, extensionNext = -1;
        double extensionValue = std::numeric_limits<double>::max();

        // Option -1 stands for leaving the part unplaced; the others count through its block of
        // candidates, which starts at firstCandidate.
        for (int option = -1; option < candidateCountOf[fPart]; ++option) {
            const int label = option < 0 ? -1 : firstCandidate[fPart] + option;
            // For a displaced part this is the candidate that collides with the step before it, so
            // it must not be tried again.
            if (label == working[f])
                continue;
            if (label < 0) {
                complete(delta + inactiveCost[fPart], f, -1, {});
                continue;
            }
            const LabelPosition* c = &table[label];
            // Every option leaves the set empty behind it; anything left is a fault of the chain.
            if (!conflicting.empty()) {
                std::cerr << (context.sub ? "Conflicts not empty !!" : "Conflicts not empty") << std::endl;
                conflicting.clear();
            }
            double t = delta;
            bool abandoned = false;
            // The conflicts with the chain's current candidates.
            forEachConflict(label, [&](LabelPosition* d) {
                const int g = localOf(d->partIndex);
                // A part outside the subproblem has position -1, and a candidate that is not its
                // part's current choice takes up no room.
                if (g < 0 || working[g] != d->id)
                    return true;
                // Border parts have to keep their candidates, and a part that already moved in
                // this chain must not move again, or the chain could run in circles.
                if ((context.sub && g < context.sub->borderCount) || moved[g]) {
                    abandoned = true;
                    return false;
                }
                // A part is entered once even if it is reported again, since the size of the set
                // decides between extending and ending the chain.
                if (std::find(conflicting.begin(), conflicting.end(), g) == conflicting.end()) {
                    conflicting.push_back(g);
                    t += inactiveCost[d->partIndex] + d->cost;
                }
                return true;
            });
            if (abandoned) {
                conflicting.clear();
                continue;
            }
            if (conflicting.empty()) {
                complete(delta + c->cost, f, label, {});
            } else if (conflicting.size() == 1) {
                if (t < extensionValue) {
                    extensionValue = t;
                    extensionLabel = label;
                    extensionNext = conflicting[0];
                }
            } else {
                double cost = delta + c->cost;
                for (int g : conflicting)
                    cost += inactiveCost[context.partOf(g)];
                complete(cost, f, label, conflicting);
            }
            conflicting.clear();
        }

        if (extensionLabel < 0)
            break;
        // Reaching the limit only stops the growth; the best ending found up to here is still
        // returned.
        if (static_cast<int>(moves.size()) > maxChain) {
            std::cout << "Max degree reached !! (" << maxChain << ")" << std::endl;
            break;
        }
        // The step is written into the choice itself, so the next round checks conflicts against
        // the chain's new state. The old candidate is kept in the step for the way back.
        ChainStep step{f, working[f], extensionLabel};
        working[f] = step.after;
        moved[f] = 1;
        delta += table[step.after].cost;
        moves.push_back(step);
        f = extensionNext;
    }

    // Each part occurs once in moves, so its before value is what the caller passed in. Clearing
    // the flags here keeps m_moved all zero for the next call.
    for (auto it = moves.rbegin(); it != moves.rend(); ++it) {
        working[it->part] = it->before;
        moved[it->part] = 0;
    }
    return best;
}

// Takes parts in turn as chain seeds over the whole problem and stops when the scan finds no open
// part. A part is marked done when its chain brings no gain; it opens again when it moves or when
// a candidate it conflicts with is given up.
void LabelProblem::chainSearch()
{
    if (nbft == 0)
        return;
    std::vector<char> done(nbft, 0);
    initialSolution();
    evaluate();

    ChainContext context;
    context.choice = &solution.chosen;

    int a = 0;
    while (true) {
        const int start = (a + 1) % nbft;
        // This holds only when there is a single part.
        if (start == a)
            break;
        int seed = -1;
        for (int p = start; p != a; p = (p + 1) % nbft) {
            if (!done[p]) {
                seed = p;
                break;
            }
        }
        if (seed < 0)
            break;
        std::unique_ptr<EjectionChain> chain = ejectionChain(seed, context);
        // The margin keeps rounding noise from counting as a gain. Accepted chains reopen parts,
        // so accepting changes of about zero could keep the loop running for ever.
        if (chain && chain->delta < -1e-9) {
            for (int m = 0; m < chain->degree(); ++m) {
                const int part = chain->parts[m];
                const int old = solution.chosen[part];
                // The old candidate gives up its room, so the parts it conflicted with may now
                // find a better place. It has to be read before the new label overwrites it below.
                if (old >= 0) {
                    forEachConflict(old, [&](LabelPosition* other) {
                        done[other->partIndex] = 0;
                        return true;
                    });
                }
                solution.chosen[part] = chain->labels[m];
                done[part] = 0;
            }
            solution.cost += chain->delta;
        } else {
            done[seed] = 1;
        }
        a = start;
    }
    evaluate();
}

double LabelProblem::costInSubproblem(const Subproblem& sub, int part, int label, int* count)
{
    if (count)
        *count = 0;
    if (label < 0)
        return inactiveCost[part];
    double cost = table[label].cost;
    forEachConflict(label, [&](LabelPosition* other) {
        const int k = positionOf[other->partIndex];
        if (k >= 0 && sub.labels[k] == other->id) {
            cost += inactiveCost[other->partIndex] + other->cost;
            if (count)
                ++*count;
        }
        return true;
    });
    return cost;
}

// Grows a subproblem breadth first from the seed through conflicting candidates. Parts taken from
// the queue become free until the size is reached; those still waiting form the border, whose
// labels stay fixed. The parts that conflict with a free part are thus all inside, so moving free
// parts changes no conflict outside. Border parts come first, which lets the solvers tell them by
// k < borderCount.
Subproblem LabelProblem::makeSubproblem(int seed, std::vector<int>& marks, int stamp)
{
    const int size = engine->subproblemSize();
    Subproblem sub;
    sub.seed = seed;
    std::deque<int> queue{seed};
    // The stamp marks a part as already queued. popmusic passes a new stamp for each seed, so
    // marks needs no clearing between calls.
    marks[seed] = stamp;
    std::vector<int> freeParts;
    while (!queue.empty() && static_cast<int>(freeParts.size()) < size) {
        const int p = queue.front();
        queue.pop_front();
        freeParts.push_back(p);
        for (int k = 0; k < candidateCountOf[p]; ++k) {
            forEachConflict(firstCandidate[p] + k, [&](LabelPosition* other) {
                const int g = other->partIndex;
                if (marks[g] != stamp) {
                    marks[g] = stamp;
                    queue.push_back(g);
                }
                return true;
            });
        }
    }
    sub.parts.assign(queue.begin(), queue.end());
    sub.borderCount = static_cast<int>(sub.parts.size());
    sub.parts.insert(sub.parts.end(), freeParts.begin(), freeParts.end());
    sub.freeCount = static_cast<int>(freeParts.size());
    sub.total = static_cast<int>(sub.parts.size());
    return sub;
}

// Improves the solution by solving one small subproblem per part, again and again. The subproblems
// depend on the candidates' conflicts and not on the current labels, so they are built once and
// then visited as a ring. A seed is closed when its subproblem brings no gain, and the loop ends
// when all seeds are closed. Method 1 combines tabu search with chains, 2 uses tabu search alone
// and other values use chains alone.
void LabelProblem::popmusic(int method)
{
    if (nbft == 0)
        return;
    // -1 means outside the current subproblem. The solvers fill in positions on entry and reset
    // them before returning, so one subproblem at a time is present.
    positionOf.assign(nbft, -1);
    subCost.assign(table.size(), 0);
    subConflicts.assign(table.size(), 0);

    std::vector<Subproblem> subs;
    subs.reserve(nbft);
    std::vector<int> marks(nbft, -1);
    for (int i = 0; i < nbft; ++i)
        subs.push_back(makeSubproblem(i, marks, i));
    std::vector<int> order(nbft);
    for (int i = 0; i < nbft; ++i)
        order[i] = i;
    geom::heapSort(order, [&](int a, int b) { return subs[a].borderCount > subs[b].borderCount; });

    std::vector<char> done(nbft, 0);
    initialSolution();
    evaluate();

    int f = 0;
    while (true) {
        int p = -1;
        // The scan starts after the last solved position and looks at f itself last, so p stays -1
        // only when every seed is done.
        for (int q = (f + 1) % nbft;; q = (q + 1) % nbft) {
            if (q == f) {
                if (!done[subs[order[f]].seed])
                    p = f;
                break;
            }
            if (!done[subs[order[q]].seed]) {
                p = q;
                break;
            }
        }
        if (p < 0)
            break;
        Subproblem& sub = subs[order[p]];
        sub.labels.resize(sub.total);
        // Earlier rounds may have changed these parts, so the labels are loaded afresh before each
        // solve.
        for (int k = 0; k < sub.total; ++k)
            sub.labels[k] = solution.chosen[sub.parts[k]];
        const double improvement = method == 1   ? solveWithTabuAndChains(sub)
                                   : method == 2 ? solveWithTabu(sub)
                                                 : solveWithChains(sub);
        if (improvement > 1e-9) {
            // The surroundings of the border parts have changed, so their own subproblems deserve
            // another try. Their labels were fixed and need no copying back.
            for (int k = 0; k < sub.borderCount; ++k)
                done[sub.parts[k]] = 0;
            for (int k = sub.borderCount; k < sub.total; ++k) {
                const int part = sub.parts[k];
                solution.chosen[part] = sub.labels[k];
                done[part] = 0;
            }
        } else {
            done[sub.seed] = 1;
        }
        f = p;
    }
    evaluate();
}

namespace {

// Applies a chain's moves to a subproblem's choice and marks the moved parts tabu.
void applyToSubproblem(const EjectionChain& chain, Subproblem& sub, std::vector<int>& tabu, int mark)
{
    // The chain's parts are local indices and so fit sub.labels and tabu directly. Every moved
    // part gets the mark, not just the seed.
    for (int m = 0; m < chain.degree(); ++m) {
        sub.labels[chain.parts[m]] = chain.labels[m];
        tabu[chain.parts[m]] = mark;
    }
}

} // namespace

// Tabu search that runs one ejection chain per round, with the free parts taking turns as seed. A
// chain may be applied even when it raises the cost, which lets the search leave a local minimum;
// bestLabels keeps the cheapest state met and ends up in sub.labels. Returns the gain over the
// starting labels, 0 when there was none.
double LabelProblem::solveWithChains(Subproblem& sub)
{
    const int border = sub.borderCount, freeCount = sub.freeCount;
    for (int k = 0; k < sub.total; ++k)
        positionOf[sub.parts[k]] = k;
    std::vector<int> bestLabels = sub.labels;
    double current = 0;
    for (int k = 0; k < sub.total; ++k)
        current += costInSubproblem(sub, sub.parts[k], sub.labels[k], nullptr);
    const double initial = current;
    double best = current;
    std::vector<int> tabu(sub.total, -1);
    for (int k = 0; k < border; ++k)
        tabu[k] = freeCount * engine->maxIterationsPerPart();
    int limit = freeCount * engine->minIterationsPerPart();

    ChainContext context;
    context.choice = &sub.labels;
    context.sub = &sub;
    for (int i = 0; i < limit; ++i) {
        const int seed = border + i % freeCount;
        std::unique_ptr<EjectionChain> chain = ejectionChain(seed, context);
        // A seed that moved lately is refused unless its chain would beat the best cost. With a
        // tenure of 10, a part moved in round 7 carries mark 17 and may seed freely again from
        // round 18.
        if (!chain || !(i > tabu[seed] || current + chain->delta < best))
            continue;
        applyToSubproblem(*chain, sub, tabu, i + engine->tabuTenure());
        current += chain->delta;
        if (best - current > 1e-9) {
            bestLabels = sub.labels;
            best = current;
            // Each new best prolongs the search up to the cap. With 5 free parts, a minimum of 4
            // and a maximum of 30 rounds per part, limit starts at 20, and a gain in round 12 sets
            // it to min(150, 12 + 20) = 32.
            limit = std::min(freeCount * engine->maxIterationsPerPart(),
                             i + freeCount * engine->minIterationsPerPart());
        }
    }
    sub.labels = bestLabels;
    for (int k = 0; k < sub.total; ++k)
        positionOf[sub.parts[k]] = -1;
    return initial - best;
}

// Works like solveWithChains, but each round runs chains from the free parts with the highest own
// cost and applies only the best admissible one.
double LabelProblem::solveWithTabuAndChains(Subproblem& sub)
{
    const int border = sub.borderCount, freeCount = sub.freeCount;
    for (int k = 0; k < sub.total; ++k)
        positionOf[sub.parts[k]] = k;
    std::vector<int> bestLabels = sub.labels;
    double current = 0;
    for (int k = 0; k < sub.total; ++k)
        current += costInSubproblem(sub, sub.parts[k], sub.labels[k], nullptr);
    const double initial = current;
    double best = current;
    std::vector<int> tabu(sub.total, -1);
    for (int k = 0; k < border; ++k)
        tabu[k] = freeCount * engine->maxIterationsPerPart();
    int limit = freeCount * engine->minIterationsPerPart();

    struct Record
    {
        int local;
        double cost;
    };
    // This cost leaves conflicts out; it serves only to rank the parts as seeds.
    auto ownCost = [&](int k) {
        const int label = sub.labels[k];
        return label >= 0 ? table[label].cost : inactiveCost[sub.parts[k]];
    };
    std::vector<Record> records;
    for (int k = border; k < sub.total; ++k)
        records.push_back(Record{k, ownCost(k)});
    auto sortRecords = [&]() {
        // Equal costs keep their previous order, which makes the choice of seeds repeatable.
        std::stable_sort(records.begin(), records.end(),
                         [](const Record& a, const Record& b) { return a.cost > b.cost; });
    };
    sortRecords();
    // At least one part is tried, or small subproblems would never move.
    const int listLength =
        std::max(1, std::min(freeCount, static_cast<int>(freeCount * engine->candidateShare() + 0.5)));

    ChainContext context;
    context.choice = &sub.labels;
    context.sub = &sub;
    for (int i = 0; i < limit; ++i) {
        std::unique_ptr<EjectionChain> kept;
        for (int r = 0; r < listLength; ++r) {
            const int k = records[r].local;
            std::unique_ptr<EjectionChain> chain = ejectionChain(k, context);
            if (!chain)
                continue;
            // Only the seed's mark is tested; parts further along the chain may move although they
            // are tabu.
            if (tabu[k] >= i && !(current + chain->delta < best))
                continue;
            if (!kept || chain->delta < kept->delta + 1e-9)
                kept = std::move(chain);
        }
        // The round passes without a move. Marks are compared with i, so a later round may allow
        // what this one refused.
        if (!kept)
            continue;
        applyToSubproblem(*kept, sub, tabu, i + engine->tabuTenure());
        // A chain can move parts other than its seed, so all records are priced again before they
        // are sorted.
        for (Record& record : records)
            record.cost = ownCost(record.local);
        current += kept->delta;
        if (best - current > 1e-9) {
            bestLabels = sub.labels;
            best = current;
            limit = std::min(freeCount * engine->maxIterationsPerPart(),
                             i + freeCount * engine->minIterationsPerPart());
        }
        sortRecords();
    }
    sub.labels = bestLabels;
    for (int k = 0; k < sub.total; ++k)
        positionOf[sub.parts[k]] = -1;
    return initial - best;
}

// Tabu search that moves one part per round and lets candidates overlap at a price instead of
// ejecting neighbours. subCost and subConflicts start as the results of costInSubproblem for every
// candidate of the subproblem, and adjust updates them after each move, which saves a full
// recount.
double LabelProblem::solveWithTabu(Subproblem& sub)
{
    const int border = sub.borderCount, freeCount = sub.freeCount;
    for (int k = 0; k < sub.total; ++k)
        positionOf[sub.parts[k]] = k;
    // Border candidates are priced too: the chosen ones count in current, and they gain or lose
    // conflicts as free parts move.
    for (int k = 0; k < sub.total; ++k) {
        const int part = sub.parts[k];
        for (int j = 0; j < candidateCountOf[part]; ++j) {
            const int id = firstCandidate[part] + j;
            int conflicts = 0;
            subCost[id] = costInSubproblem(sub, part, id, &conflicts);
            subConflicts[id] = conflicts;
        }
    }
    struct Record
    {
        int local;
        double cost;
    };
    auto costOf = [&](int k) {
        const int label = sub.labels[k];
        return label >= 0 ? subCost[label] : inactiveCost[sub.parts[k]];
    };
    double current = 0;
    long overlapSum = 0;
    for (int k = 0; k < sub.total; ++k) {
        current += costOf(k);
        if (sub.labels[k] >= 0)
            overlapSum += subConflicts[sub.labels[k]];
    }
    const double initial = current;
    double best = current;
    std::vector<int> bestLabels = sub.labels;
    std::vector<Record> records;
    for (int k = border; k < sub.total; ++k)
        records.push_back(Record{k, costOf(k)});
    auto sortRecords = [&]() {
        std::stable_sort(records.begin(), records.end(),
                         [](const Record& a, const Record& b) { return a.cost > b.cost; });
    };
    sortRecords();
    std::vector<int> tabu(sub.total, -1);
    int limit = freeCount * engine->minIterationsPerPart();
    const int cap = freeCount * engine->maxIterationsPerPart();
    double w = 0.73;
    int listLength = 18;
    int tenure = 10;
    // With includeUnplaced set, the options start at the first candidate, so no move takes a label
    // away.
    const int firstOption = includeUnplaced ? 0 : -1;

    // Carries the placing or removal of a label over to the candidates it conflicts with inside
    // the subproblem. amount has the form of the penalty in costInSubproblem, positive with count
    // 1 for placing and negative with -1 for removal. Records exist for free parts alone, so only
    // there does a chosen candidate's sort key change as well.
    auto adjust = [&](int label, double amount, int count) {
        forEachConflict(label, [&](LabelPosition* other) {
            const int k = positionOf[other->partIndex];
            if (k < 0)
                return true;
            subCost[other->id] += amount;
            subConflicts[other->id] += count;
            if (k >= border && sub.labels[k] == other->id) {
                for (Record& record : records) {
                    if (record.local == k)
                        record.cost += amount;
                }
            }
            return true;
        });
    };

    for (int i = 0; i < limit; ++i) {
        if (best < 1e-9)
            break;
        if (w > 0.73)
            w /= 1.3;
        if (i % 50 == 0) {
            tenure = 9 + static_cast<int>(overlapSum / 2);
            listLength = std::min(freeCount, 18 + static_cast<int>(overlapSum * w));
        }
        int bestRecord = -1, bestOption = -1;
        double bestChange = std::numeric_limits<double>::max();
        const int tried = std::min(listLength, static_cast<int>(records.size()));
        for (int r = 0; r < tried; ++r) {
            const int k = records[r].local;
            const int part = sub.parts[k];
            const int a = sub.labels[k];
            const double c = inactiveCost[part];
            // A conflict costs on both sides: subCost holds what neighbours charge this candidate,
            // the product what it charges them. With inactive cost 1, a candidate of cost 0.1 that
            // hits one neighbour charging 1.2 gives 1.3 + 1.1 = 2.4; switching to a conflict-free
            // candidate of cost 0.3 changes the total by -2.1.
            const double removal = a >= 0 ? subCost[a] + (c + table[a].cost) * subConflicts[a] : c;
            for (int option = firstOption; option < candidateCountOf[part]; ++option) {
                const int b = option < 0 ? -1 : firstCandidate[part] + option;
                if (b == a)
                    continue;
                const double addition = b >= 0 ? subCost[b] + (c + table[b].cost) * subConflicts[b] : c;
                const double change = addition - removal;
                // Here a part is free again in the very round its mark names, and a move that
                // would beat the best cost passes in spite of the mark.
                if (!(i >= tabu[k] || best > change + current))
                    continue;
                if (change < bestChange) {
                    bestChange = change;
                    bestRecord = r;
                    bestOption = b;
                }
            }
        }
        if (bestRecord < 0) {
            if (listLength < freeCount) {
                // No listed part had an allowed move, so the list is widened at once. With
                // overlapSum 4, w goes from 0.73 to 10.95 and the length from 20 to 18 + 43 = 61,
                // capped by freeCount. Later rounds divide w by 1.3 until it is no longer above
                // 0.73.
                w *= 15;
                listLength = std::min(freeCount, 18 + static_cast<int>(overlapSum * w));
            }
            continue;
        }
        // bestRecord is a position in the sorted list, so it has to be used up before sortRecords
        // reorders the records.
        const int k = records[bestRecord].local;
        const int part = sub.parts[k];
        const int a = sub.labels[k];
        const int b = bestOption;
        const double c = inactiveCost[part];
        tabu[k] = i + tenure;
        sub.labels[k] = b;
        records[bestRecord].cost = b >= 0 ? subCost[b] : c;
        if (a >= 0)
            adjust(a, -(c + table[a].cost), -1);
        if (b >= 0)
            adjust(b, c + table[b].cost, 1);
        sortRecords();
        current += bestChange;
        if (best - current > 1e-9) {
            bestLabels = sub.labels;
            best = current;
            limit = std::min(cap, freeCount * engine->minIterationsPerPart() + i);
        }
    }
    sub.labels = bestLabels;
    for (int k = 0; k < sub.total; ++k)
        positionOf[sub.parts[k]] = -1;
    return initial - best;
}

} // namespace lbl
