#pragma once

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <functional>
#include <iterator>
#include <limits>
#include <type_traits>
#include <vector>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

// In-memory R-tree of ids keyed by their bounding boxes (Guttman, quadratic split). Boxes are
// measured by their spherical volume (the area of the circle through their corners), which keeps
// long thin boxes from looking cheap. Boxes are closed: touching boxes meet.
//
// The tree does no locking; its owner decides who may use it.
template <class DATATYPE, class ELEMTYPE, int NUMDIMS, class ELEMTYPEREAL = ELEMTYPE, int TMAXNODES = 8,
          int TMINNODES = TMAXNODES / 2>
class RTree
{
    static_assert(NUMDIMS > 0, "RTree needs at least one dimension");
    static_assert(TMAXNODES > TMINNODES && TMINNODES > 0, "RTree needs 0 < min < max branches");
    static_assert(TMAXNODES <= 32, "a node's slots must fit in one bit mask");
    static_assert(std::numeric_limits<ELEMTYPE>::has_quiet_NaN, "empty slots are marked with NaN boxes");

public:
    enum
    {
        MAXNODES = TMAXNODES,
        MINNODES = TMINNODES
    };

    using Callback = std::function<bool(DATATYPE)>;

    RTree() : m_root(newNode(0)) {}
    RTree(const RTree&) = delete;
    RTree& operator=(const RTree&) = delete;
    virtual ~RTree() { freeTree(m_root); }

    // Adds one entry. A box that is empty in some dimension (minimum above maximum, or not a
    // number) is not inserted: it meets nothing and would spoil the covers of its ancestors.
    void insert(const ELEMTYPE a_min[NUMDIMS], const ELEMTYPE a_max[NUMDIMS], const DATATYPE& a_dataId)
    {
        Branch branch;
        for (int d = 0; d < NUMDIMS; ++d) {
            if (!(a_min[d] <= a_max[d]))
                return;
            branch.rect.min[d] = a_min[d];
            branch.rect.max[d] = a_max[d];
        }
        branch.data = a_dataId;
        insertRect(branch, 0);
    }

    // Removes one entry with the id whose box meets the given box. Returns false when an entry was
    // removed and true when none was found.
    bool remove(const ELEMTYPE a_min[NUMDIMS], const ELEMTYPE a_max[NUMDIMS], const DATATYPE& a_dataId)
    {
        Rect rect;
        for (int d = 0; d < NUMDIMS; ++d) {
            rect.min[d] = a_min[d];
            rect.max[d] = a_max[d];
        }
        ListNode* reinsertList = nullptr;
        if (removeRec(rect, a_dataId, m_root, &reinsertList))
            return true;

        // Put back the entries of the nodes that fell under the minimum, at their own level.
        while (reinsertList) {
            Node* orphan = reinsertList->node;
            for (int i = 0; i < orphan->count; ++i)
                insertRect(branchAt(orphan, i), orphan->level);
            ListNode* next = reinsertList->next;
            delete orphan;
            delete reinsertList;
            reinsertList = next;
        }
        while (m_root->count == 1 && m_root->isInternal()) {
            Node* child = m_root->child[0];
            delete m_root;
            m_root = child;
        }
        return false;
    }

    // Calls the callback with every id whose box meets the query box, in tree order, and stops as
    // soon as it answers false. Returns the number of entries found, the stopping one included.
    // An empty callback only counts.
    int search(const ELEMTYPE a_min[NUMDIMS], const ELEMTYPE a_max[NUMDIMS], const Callback& a_callback) const
    {
        Rect rect;
        for (int d = 0; d < NUMDIMS; ++d) {
            rect.min[d] = a_min[d];
            rect.max[d] = a_max[d];
        }
        int found = 0;
        if (a_callback)
            searchRec<true>(m_root, rect, found, a_callback);
        else
            searchRec<false>(m_root, rect, found, a_callback);
        return found;
    }

    // Frees every node and starts again with an empty tree.
    void removeAll()
    {
        freeTree(m_root);
        m_root = newNode(0);
    }

    // One entry for load(): its box and its id.
    struct Entry
    {
        ELEMTYPE min[NUMDIMS];
        ELEMTYPE max[NUMDIMS];
        DATATYPE id;
    };

    // Replaces the whole content by the entries, packed level by level (sort-tile-recursive): boxes
    // near each other share a node and the nodes come out nearly full. Much quicker than inserting
    // the entries one by one, and no slower to search; insert() and remove() work on the result as
    // on any other tree. Entries with an empty box are left out, as insert() leaves them out.
    void load(std::vector<Entry> entries)
    {
        entries.erase(std::remove_if(entries.begin(), entries.end(),
                                     [](const Entry& e) {
                                         for (int d = 0; d < NUMDIMS; ++d) {
                                             if (!(e.min[d] <= e.max[d]))
                                                 return true;
                                         }
                                         return false;
                                     }),
                      entries.end());
        std::vector<Branch> level(entries.size());
        for (std::size_t i = 0; i < entries.size(); ++i) {
            for (int d = 0; d < NUMDIMS; ++d) {
                level[i].rect.min[d] = entries[i].min[d];
                level[i].rect.max[d] = entries[i].max[d];
            }
            level[i].data = entries[i].id;
        }
        entries.clear();
        entries.shrink_to_fit();

        // The old tree stays until the new one stands; a failed allocation leaves it as it was.
        int height = 0;
        try {
            while (level.size() > std::size_t(MAXNODES)) {
                tileOrder(level.begin(), level.end(), 0, nodesFor(level.size()));
                std::vector<Branch> above = packLevel(level, height);
                level.swap(above);
                ++height;
            }
            // What is left fits one node: the root.
            Node* root = newNode(height);
            for (const Branch& b : level)
                addBranch(b, root, nullptr);
            freeTree(m_root);
            m_root = root;
        } catch (...) {
            freeBranches(level, height);
            throw;
        }
    }

private:
    friend struct RTreeInspector; // structural checks in the tests

    struct Node;

    struct Rect
    {
        ELEMTYPE min[NUMDIMS];
        ELEMTYPE max[NUMDIMS];
    };

    // A branch as a value: used when branches move between nodes. In an internal node `child` is set
    // and `rect` covers its subtree; in a leaf `data` is the id.
    struct Branch
    {
        Rect rect;
        Node* child = nullptr;
        DATATYPE data{};
    };

    // The branches are stored column by column so that a search tests all slots of a node from a
    // few cache lines. Slots at and beyond `count` hold NaN boxes, which meet nothing.
    struct Node
    {
        alignas(64) ELEMTYPE minv[NUMDIMS][MAXNODES];
        ELEMTYPE maxv[NUMDIMS][MAXNODES];
        Node* child[MAXNODES];
        DATATYPE data[MAXNODES];
        int count = 0; // branches in use, in slots 0..count-1
        int level = 0; // 0 for a leaf, growing towards the root

        bool isInternal() const { return level > 0; }
    };

    struct ListNode
    {
        ListNode* next;
        Node* node;
    };

    // Working area of one split: the full node's branches plus the new one.
    struct PartitionVars
    {
        enum
        {
            NOT_TAKEN = -1
        };
        int partition[MAXNODES + 1];
        int total;
        int minFill;
        int count[2];
        Rect cover[2];
        ELEMTYPEREAL area[2];
        Branch branchBuf[MAXNODES + 1];
        int branchCount;
    };

    static Node* newNode(int level)
    {
        Node* node = new Node;
        node->level = level;
        for (int i = 0; i < MAXNODES; ++i)
            clearSlot(node, i);
        return node;
    }

    static Rect rectAt(const Node* node, int i)
    {
        Rect rect;
        for (int d = 0; d < NUMDIMS; ++d) {
            rect.min[d] = node->minv[d][i];
            rect.max[d] = node->maxv[d][i];
        }
        return rect;
    }

    static void setRect(Node* node, int i, const Rect& rect)
    {
        for (int d = 0; d < NUMDIMS; ++d) {
            node->minv[d][i] = rect.min[d];
            node->maxv[d][i] = rect.max[d];
        }
    }

    static Branch branchAt(const Node* node, int i)
    {
        Branch branch;
        branch.rect = rectAt(node, i);
        branch.child = node->child[i];
        branch.data = node->data[i];
        return branch;
    }

    static void setSlot(Node* node, int i, const Branch& branch)
    {
        setRect(node, i, branch.rect);
        node->child[i] = branch.child;
        node->data[i] = branch.data;
    }

    static void clearSlot(Node* node, int i)
    {
        const ELEMTYPE nothing = std::numeric_limits<ELEMTYPE>::quiet_NaN();
        for (int d = 0; d < NUMDIMS; ++d) {
            node->minv[d][i] = nothing;
            node->maxv[d][i] = nothing;
        }
        node->child[i] = nullptr;
        node->data[i] = DATATYPE{};
    }

    // Bit i set when slot i's box meets the query box. Written without branches over every slot so
    // that the compiler can test several slots at once; empty slots never meet.
    static unsigned overlapMask(const Node* node, const Rect& rect)
    {
#if defined(__SSE2__)
        if constexpr (std::is_same<ELEMTYPE, double>::value && MAXNODES % 2 == 0) {
            // Two slots per instruction; a comparison with NaN is false, as in the loop below.
            unsigned mask = 0;
            for (int i = 0; i < MAXNODES; i += 2) {
                __m128d meets = _mm_castsi128_pd(_mm_set1_epi32(-1));
                for (int d = 0; d < NUMDIMS; ++d) {
                    const __m128d lo = _mm_load_pd(&node->minv[d][i]);
                    const __m128d hi = _mm_load_pd(&node->maxv[d][i]);
                    meets = _mm_and_pd(meets, _mm_cmple_pd(lo, _mm_set1_pd(rect.max[d])));
                    meets = _mm_and_pd(meets, _mm_cmple_pd(_mm_set1_pd(rect.min[d]), hi));
                }
                mask |= unsigned(_mm_movemask_pd(meets)) << i;
            }
            return mask;
        }
#endif
        unsigned mask = 0;
        for (int i = 0; i < MAXNODES; ++i) {
            bool meets = true;
            for (int d = 0; d < NUMDIMS; ++d)
                meets &= (node->minv[d][i] <= rect.max[d]) & (rect.min[d] <= node->maxv[d][i]);
            mask |= unsigned(meets) << i;
        }
        return mask;
    }

    static void freeTree(Node* node)
    {
        if (node->isInternal()) {
            for (int i = 0; i < node->count; ++i)
                freeTree(node->child[i]);
        }
        delete node;
    }

    static ELEMTYPEREAL unitSphereVolume()
    {
        // The two-dimensional constant is the single-precision value of pi, widened.
        if (NUMDIMS == 2)
            return static_cast<ELEMTYPEREAL>(3.141593f);
        const double pi = 3.14159265358979323846;
        return static_cast<ELEMTYPEREAL>(
            static_cast<float>(std::pow(pi, NUMDIMS / 2.0) / std::tgamma(NUMDIMS / 2.0 + 1.0)));
    }

    ELEMTYPEREAL sphericalVolume(const Rect& rect) const
    {
        ELEMTYPEREAL sumOfSquares = 0;
        for (int d = 0; d < NUMDIMS; ++d) {
            const ELEMTYPEREAL halfExtent =
                (static_cast<ELEMTYPEREAL>(rect.max[d]) - static_cast<ELEMTYPEREAL>(rect.min[d])) * 0.5;
            sumOfSquares += halfExtent * halfExtent;
        }
        const ELEMTYPEREAL radius = static_cast<ELEMTYPEREAL>(std::sqrt(sumOfSquares));
        ELEMTYPEREAL volume = radius;
        for (int d = 1; d < NUMDIMS; ++d)
            volume *= radius;
        return volume * m_unitSphereVolume;
    }

    static Rect combineRect(const Rect& a, const Rect& b)
    {
        Rect result;
        for (int d = 0; d < NUMDIMS; ++d) {
            result.min[d] = a.min[d] < b.min[d] ? a.min[d] : b.min[d];
            result.max[d] = a.max[d] > b.max[d] ? a.max[d] : b.max[d];
        }
        return result;
    }

    // Closed boxes: touching counts. A NaN coordinate meets nothing.
    static bool overlap(const Rect& a, const Rect& b)
    {
        for (int d = 0; d < NUMDIMS; ++d) {
            if (!(a.min[d] <= b.max[d] && b.min[d] <= a.max[d]))
                return false;
        }
        return true;
    }

    static Rect nodeCover(const Node* node)
    {
        Rect rect = rectAt(node, 0);
        for (int i = 1; i < node->count; ++i)
            rect = combineRect(rect, rectAt(node, i));
        return rect;
    }

    void insertRect(const Branch& branch, int level)
    {
        Node* splitOff = nullptr;
        if (insertRec(branch, m_root, &splitOff, level)) {
            Node* root = newNode(m_root->level + 1);
            Branch left;
            left.rect = nodeCover(m_root);
            left.child = m_root;
            addBranch(left, root, nullptr);
            Branch right;
            right.rect = nodeCover(splitOff);
            right.child = splitOff;
            addBranch(right, root, nullptr);
            m_root = root;
        }
    }

    // Returns true when `node` was split; the new sibling is then in *splitOff.
    bool insRecDescend(const Branch& branch, Node* node, Node** splitOff, int level)
    {
        const int i = pickBranch(branch.rect, node);
        Node* otherNode = nullptr;
        if (!insertRec(branch, node->child[i], &otherNode, level)) {
            setRect(node, i, combineRect(branch.rect, rectAt(node, i)));
            return false;
        }
        setRect(node, i, nodeCover(node->child[i]));
        Branch added;
        added.child = otherNode;
        added.rect = nodeCover(otherNode);
        return addBranch(added, node, splitOff);
    }

    bool insertRec(const Branch& branch, Node* node, Node** splitOff, int level)
    {
        if (node->level > level)
            return insRecDescend(branch, node, splitOff, level);
        return addBranch(branch, node, splitOff);
    }

    // Adds the branch in the next free slot, or splits a full node. Returns true on a split.
    bool addBranch(const Branch& branch, Node* node, Node** splitOff)
    {
        if (node->count < MAXNODES) {
            setSlot(node, node->count, branch);
            ++node->count;
            return false;
        }
        splitNode(node, branch, splitOff);
        return true;
    }

    // The branch whose box grows least by taking the new box; the smaller box on a tie.
    int pickBranch(const Rect& rect, const Node* node) const
    {
        bool first = true;
        ELEMTYPEREAL bestIncrease = 0;
        ELEMTYPEREAL bestArea = 0;
        int best = 0;
        for (int i = 0; i < node->count; ++i) {
            const Rect current = rectAt(node, i);
            const ELEMTYPEREAL area = sphericalVolume(current);
            const ELEMTYPEREAL increase = sphericalVolume(combineRect(rect, current)) - area;
            if (first || increase < bestIncrease) {
                best = i;
                bestArea = area;
                bestIncrease = increase;
                first = false;
            } else if (increase == bestIncrease && area < bestArea) {
                best = i;
                bestArea = area;
            }
        }
        return best;
    }

    void splitNode(Node* node, const Branch& branch, Node** splitOff)
    {
        PartitionVars vars;
        for (int i = 0; i < MAXNODES; ++i)
            vars.branchBuf[i] = branchAt(node, i);
        vars.branchBuf[MAXNODES] = branch;
        vars.branchCount = MAXNODES + 1;

        choosePartition(vars, MINNODES);

        *splitOff = newNode(node->level);
        node->count = 0;
        for (int i = 0; i < MAXNODES; ++i)
            clearSlot(node, i);
        for (int i = 0; i < vars.total; ++i)
            addBranch(vars.branchBuf[i], vars.partition[i] == 0 ? node : *splitOff, nullptr);
    }

    void choosePartition(PartitionVars& vars, int minFill)
    {
        initPartition(vars, vars.branchCount, minFill);
        pickSeeds(vars);

        const int maxGroup = vars.total - vars.minFill;
        while (vars.count[0] + vars.count[1] < vars.total && vars.count[0] < maxGroup &&
               vars.count[1] < maxGroup) {
            ELEMTYPEREAL biggestDiff = -1;
            int chosen = -1;
            int betterGroup = 0;
            for (int i = 0; i < vars.total; ++i) {
                if (vars.partition[i] != PartitionVars::NOT_TAKEN)
                    continue;
                const Rect& current = vars.branchBuf[i].rect;
                const ELEMTYPEREAL growth0 =
                    sphericalVolume(combineRect(current, vars.cover[0])) - vars.area[0];
                const ELEMTYPEREAL growth1 =
                    sphericalVolume(combineRect(current, vars.cover[1])) - vars.area[1];
                ELEMTYPEREAL diff = growth1 - growth0;
                int group = 0;
                if (diff < 0) {
                    group = 1;
                    diff = -diff;
                }
                if (diff > biggestDiff) {
                    biggestDiff = diff;
                    chosen = i;
                    betterGroup = group;
                } else if (diff == biggestDiff && vars.count[group] < vars.count[betterGroup]) {
                    chosen = i;
                    betterGroup = group;
                }
            }
            if (chosen < 0)
                break; // only reachable with NaN volumes; the rest is placed below
            classify(chosen, betterGroup, vars);
        }

        if (vars.count[0] + vars.count[1] < vars.total) {
            const int group = vars.count[0] >= maxGroup ? 1 : 0;
            for (int i = 0; i < vars.total; ++i) {
                if (vars.partition[i] == PartitionVars::NOT_TAKEN)
                    classify(i, group, vars);
            }
        }
    }

    void initPartition(PartitionVars& vars, int maxRects, int minFill) const
    {
        vars.count[0] = vars.count[1] = 0;
        vars.area[0] = vars.area[1] = 0;
        vars.total = maxRects;
        vars.minFill = minFill;
        for (int i = 0; i < maxRects; ++i)
            vars.partition[i] = PartitionVars::NOT_TAKEN;
    }

    // The pair that would waste most space together starts the two groups.
    void pickSeeds(PartitionVars& vars)
    {
        ELEMTYPEREAL area[MAXNODES + 1];
        for (int i = 0; i < vars.total; ++i)
            area[i] = sphericalVolume(vars.branchBuf[i].rect);

        bool first = true;
        ELEMTYPEREAL worst = 0;
        int seed0 = 0;
        int seed1 = 1;
        for (int i = 0; i < vars.total - 1; ++i) {
            for (int j = i + 1; j < vars.total; ++j) {
                const Rect both = combineRect(vars.branchBuf[i].rect, vars.branchBuf[j].rect);
                const ELEMTYPEREAL waste = sphericalVolume(both) - area[i] - area[j];
                if (first || waste > worst) {
                    worst = waste;
                    seed0 = i;
                    seed1 = j;
                    first = false;
                }
            }
        }
        classify(seed0, 0, vars);
        classify(seed1, 1, vars);
    }

    void classify(int index, int group, PartitionVars& vars)
    {
        vars.partition[index] = group;
        if (vars.count[group] == 0)
            vars.cover[group] = vars.branchBuf[index].rect;
        else
            vars.cover[group] = combineRect(vars.branchBuf[index].rect, vars.cover[group]);
        vars.area[group] = sphericalVolume(vars.cover[group]);
        ++vars.count[group];
    }

    // Returns true when nothing was removed. Nodes that fall under the minimum are detached and
    // pushed onto *reinsertList.
    bool removeRec(const Rect& rect, const DATATYPE& id, Node* node, ListNode** reinsertList)
    {
        if (node->isInternal()) {
            for (int i = 0; i < node->count; ++i) {
                if (!overlap(rect, rectAt(node, i)))
                    continue;
                Node* child = node->child[i];
                if (removeRec(rect, id, child, reinsertList))
                    continue;
                if (child->count >= MINNODES) {
                    setRect(node, i, nodeCover(child));
                } else {
                    *reinsertList = new ListNode{*reinsertList, child};
                    disconnectBranch(node, i);
                }
                return false;
            }
            return true;
        }
        // The entry's own box must meet the given box too; otherwise a removal on a small tree
        // (a leaf root) would take an entry that lies elsewhere.
        for (int i = 0; i < node->count; ++i) {
            if (node->data[i] == id && overlap(rect, rectAt(node, i))) {
                disconnectBranch(node, i);
                return false;
            }
        }
        return true;
    }

    // ---------------------------------------------------------------- packing for load()

    static std::size_t nodesFor(std::size_t branches)
    {
        return (branches + MAXNODES - 1) / MAXNODES;
    }

    static ELEMTYPEREAL centre(const Branch& b, int d)
    {
        return (static_cast<ELEMTYPEREAL>(b.rect.min[d]) + static_cast<ELEMTYPEREAL>(b.rect.max[d])) / 2;
    }

    // Orders the branches so that each run of MAXNODES lies close together: sorted along dimension
    // d, cut into slabs of whole nodes, each slab ordered the same way along the next dimensions.
    template <class It> static void tileOrder(It begin, It end, int d, std::size_t nodes)
    {
        std::sort(begin, end, [d](const Branch& a, const Branch& b) { return centre(a, d) < centre(b, d); });
        if (d + 1 >= NUMDIMS || nodes <= 1)
            return;
        const std::size_t slabs =
            static_cast<std::size_t>(std::ceil(std::pow(double(nodes), 1.0 / (NUMDIMS - d))));
        const std::size_t perSlab = (nodes + slabs - 1) / slabs * MAXNODES;
        for (It from = begin; from < end;) {
            const It to = std::distance(from, end) > std::ptrdiff_t(perSlab) ? from + perSlab : end;
            tileOrder(from, to, d + 1, nodesFor(std::size_t(std::distance(from, to))));
            from = to;
        }
    }

    // Cuts the ordered branches into nodes of one level and answers the branches of the level above.
    // The branches are shared out evenly, so that no node holds fewer than MINNODES.
    std::vector<Branch> packLevel(const std::vector<Branch>& branches, int level)
    {
        const std::size_t nodes = nodesFor(branches.size());
        const std::size_t base = branches.size() / nodes;
        const std::size_t larger = branches.size() % nodes;
        std::vector<Branch> above;
        above.reserve(nodes);
        try {
            std::size_t at = 0;
            for (std::size_t n = 0; n < nodes; ++n) {
                Node* node = newNode(level);
                const std::size_t take = base + (n < larger ? 1 : 0);
                for (std::size_t i = 0; i < take; ++i)
                    addBranch(branches[at++], node, nullptr);
                Branch b;
                b.child = node;
                b.rect = nodeCover(node);
                above.push_back(b);
            }
        } catch (...) {
            // The nodes made so far point into the level below, which the caller frees.
            for (const Branch& b : above)
                delete b.child;
            throw;
        }
        return above;
    }

    // Frees the subtrees that the branches of a level being packed hold (none at the leaves).
    static void freeBranches(const std::vector<Branch>& branches, int level)
    {
        if (level == 0)
            return;
        for (const Branch& b : branches)
            freeTree(b.child);
    }

    static void disconnectBranch(Node* node, int index)
    {
        const int last = node->count - 1;
        if (index != last)
            setSlot(node, index, branchAt(node, last));
        clearSlot(node, last);
        --node->count;
    }

    template <bool WithCallback>
    static bool searchRec(const Node* node, const Rect& rect, int& found, const Callback& callback)
    {
        unsigned mask = overlapMask(node, rect);
        if (node->isInternal()) {
            // The children are usually far apart in memory: ask for all of them before descending.
            for (unsigned m = mask; m; m &= m - 1)
                prefetch(node->child[lowestBit(m)]);
            for (; mask; mask &= mask - 1) {
                if (!searchRec<WithCallback>(node->child[lowestBit(mask)], rect, found, callback))
                    return false;
            }
            return true;
        }
        for (; mask; mask &= mask - 1) {
            ++found;
            if (WithCallback && !callback(node->data[lowestBit(mask)]))
                return false;
        }
        return true;
    }

    static int lowestBit(unsigned mask)
    {
#if defined(__GNUC__)
        return __builtin_ctz(mask);
#else
        int bit = 0;
        while (!(mask & 1u)) {
            mask >>= 1;
            ++bit;
        }
        return bit;
#endif
    }

    static void prefetch(const void* address)
    {
#if defined(__GNUC__)
        __builtin_prefetch(address);
#else
        (void)address;
#endif
    }

    Node* m_root;
    const ELEMTYPEREAL m_unitSphereVolume = unitSphereVolume();
};
