#pragma once

#include <cmath>
#include <functional>
#include <limits>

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
                insertRect(orphan->branch[i], orphan->level);
            ListNode* next = reinsertList->next;
            delete orphan;
            delete reinsertList;
            reinsertList = next;
        }
        while (m_root->count == 1 && m_root->isInternal()) {
            Node* child = m_root->branch[0].child;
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

private:
    friend struct RTreeInspector; // structural checks in the tests

    struct Node;

    struct Rect
    {
        ELEMTYPE min[NUMDIMS];
        ELEMTYPE max[NUMDIMS];
    };

    // In an internal node `child` is set and `rect` covers its subtree; in a leaf `data` is the id.
    struct Branch
    {
        Rect rect;
        Node* child = nullptr;
        DATATYPE data{};
    };

    struct Node
    {
        int count = 0; // branches in use, in slots 0..count-1
        int level = 0; // 0 for a leaf, growing towards the root
        Branch branch[MAXNODES];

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
        return node;
    }

    static void freeTree(Node* node)
    {
        if (node->isInternal()) {
            for (int i = 0; i < node->count; ++i)
                freeTree(node->branch[i].child);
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

    static bool overlap(const Rect& a, const Rect& b)
    {
        for (int d = 0; d < NUMDIMS; ++d) {
            if (a.min[d] > b.max[d] || b.min[d] > a.max[d])
                return false;
        }
        return true;
    }

    static Rect nodeCover(const Node* node)
    {
        Rect rect = node->branch[0].rect;
        for (int i = 1; i < node->count; ++i)
            rect = combineRect(rect, node->branch[i].rect);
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
        if (!insertRec(branch, node->branch[i].child, &otherNode, level)) {
            node->branch[i].rect = combineRect(branch.rect, node->branch[i].rect);
            return false;
        }
        node->branch[i].rect = nodeCover(node->branch[i].child);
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
            node->branch[node->count] = branch;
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
            const Rect& current = node->branch[i].rect;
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
            vars.branchBuf[i] = node->branch[i];
        vars.branchBuf[MAXNODES] = branch;
        vars.branchCount = MAXNODES + 1;

        choosePartition(vars, MINNODES);

        *splitOff = newNode(node->level);
        node->count = 0;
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
                if (!overlap(rect, node->branch[i].rect))
                    continue;
                Node* child = node->branch[i].child;
                if (removeRec(rect, id, child, reinsertList))
                    continue;
                if (child->count >= MINNODES) {
                    node->branch[i].rect = nodeCover(child);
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
            if (node->branch[i].data == id && overlap(rect, node->branch[i].rect)) {
                disconnectBranch(node, i);
                return false;
            }
        }
        return true;
    }

    static void disconnectBranch(Node* node, int index)
    {
        node->branch[index] = node->branch[node->count - 1];
        --node->count;
    }

    template <bool WithCallback>
    static bool searchRec(const Node* node, const Rect& rect, int& found, const Callback& callback)
    {
        if (node->isInternal()) {
            for (int i = 0; i < node->count; ++i) {
                if (overlap(rect, node->branch[i].rect) &&
                    !searchRec<WithCallback>(node->branch[i].child, rect, found, callback))
                    return false;
            }
            return true;
        }
        for (int i = 0; i < node->count; ++i) {
            if (!overlap(rect, node->branch[i].rect))
                continue;
            ++found;
            if (WithCallback && !callback(node->branch[i].data))
                return false;
        }
        return true;
    }

    Node* m_root;
    const ELEMTYPEREAL m_unitSphereVolume = unitSphereVolume();
};
