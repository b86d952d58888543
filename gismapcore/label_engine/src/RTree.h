/*
 * Finds the stored pointers whose rectangles meet a query rectangle, skipping each subtree whose
 * box misses it. insert and remove both go through insertAtLevel, which descends by least growth,
 * splits full nodes on the way back up and adds a new root when the split reaches the top. remove
 * gathers nodes that became too small and puts their entries back at their own level, so all
 * leaves stay on level 0. The rectangle in a parent's branch must cover the whole child, or
 * searches would miss entries. The tree does no locking of its own.
 */
#pragma once
// Two-dimensional R-tree over object pointers it does not own: at most 8 and at least 4 entries per
// node, quadratic split, rectangles measured by their spherical volume.

#include <vector>

namespace lbl {

template <typename DATA> class RTree
{
public:
    static constexpr int MaxEntries = 8;
    static constexpr int MinEntries = 4;

    RTree() : m_root(new Node) {}
    virtual ~RTree() { freeNode(m_root); }
    RTree(const RTree&) = delete;
    RTree& operator=(const RTree&) = delete;

    void insert(const double min[2], const double max[2], DATA data)
    {
        Branch branch;
        branch.rect = Rect{{min[0], min[1]}, {max[0], max[1]}};
        branch.data = data;
        insertAtLevel(branch, 0);
    }

    // Removes the entry holding `data`; nothing happens when it is absent.
    void remove(const double min[2], const double max[2], DATA data)
    {
        const Rect rect{{min[0], min[1]}, {max[0], max[1]}};
        std::vector<Node*> orphans;
        // The rectangle only guides the descent, so it must overlap the one given at insertion for
        // the entry to be found.
        if (removeRect(rect, data, m_root, orphans))
            return; // not in the tree
        // An orphan's entries return to the level they came from: data to leaves, subtrees to the
        // matching inner level. Only the orphan node itself is deleted, because its children
        // belong to the tree again.
        for (Node* orphan : orphans) {
            for (int i = 0; i < orphan->count; ++i)
                insertAtLevel(orphan->branch[i], orphan->level);
            delete orphan;
        }
        // An inner root with one child adds a level for nothing, so the child takes its place.
        // This comes after the reinsertion, which needs the old height to reach the orphans'
        // levels.
        if (m_root->count == 1 && !m_root->isLeaf()) {
            Node* child = m_root->branch[0].child;
            delete m_root;
            m_root = child;
        }
    }

    // Calls callback(data) for every entry whose rectangle overlaps (touching counts), depth
    // first; a false answer stops the search. Returns the number of entries handed out.
    template <typename Callback>
    int search(const double min[2], const double max[2], Callback&& callback) const
    {
        const Rect rect{{min[0], min[1]}, {max[0], max[1]}};
        int found = 0;
        searchNode(m_root, rect, callback, found);
        return found;
    }

    void removeAll()
    {
        freeNode(m_root);
        m_root = new Node;
    }

    // Shape of the tree, for checks: the root's level and the entry counts of all leaves.
    int rootLevel() const { return m_root->level; }
    std::vector<int> leafSizes() const
    {
        std::vector<int> sizes;
        collectLeafSizes(m_root, sizes);
        return sizes;
    }

private:
    struct Node;
    struct Rect
    {
        double min[2];
        double max[2];
    };
    struct Branch
    {
        // Inner nodes use child and leaves use data; the other member keeps its default.
        Rect rect{{0, 0}, {0, 0}};
        Node* child = nullptr;
        DATA data{};
    };
    struct Node
    {
        int count = 0;
        int level = 0;
        Branch branch[MaxEntries];
        bool isLeaf() const { return level == 0; }
    };

    static constexpr float UnitSphereVolume = 3.1415927f;

    // Measures the circle around the rectangle instead of its area: 6 by 8 gives pi * (9 + 16),
    // about 78.5. A rectangle without width still gets a size, 0 by 8 about 50.3, so flat boxes
    // can be compared as well.
    static double volume(const Rect& r)
    {
        const double hx = (r.max[0] - r.min[0]) / 2;
        const double hy = (r.max[1] - r.min[1]) / 2;
        return UnitSphereVolume * (hx * hx + hy * hy);
    }
    static Rect combine(const Rect& a, const Rect& b)
    {
        Rect r;
        for (int k = 0; k < 2; ++k) {
            r.min[k] = a.min[k] < b.min[k] ? a.min[k] : b.min[k];
            r.max[k] = a.max[k] > b.max[k] ? a.max[k] : b.max[k];
        }
        return r;
    }
    static bool overlap(const Rect& a, const Rect& b)
    {
        for (int k = 0; k < 2; ++k) {
            if (a.min[k] > b.max[k] || b.min[k] > a.max[k])
                return false;
        }
        return true;
    }
    static Rect cover(const Node* node)
    {
        // Only a node without entries gets this box at the origin; the code below needs a first
        // entry to start from.
        if (node->count == 0)
            return Rect{{0, 0}, {0, 0}};
        Rect r = node->branch[0].rect;
        for (int i = 1; i < node->count; ++i)
            r = combine(r, node->branch[i].rect);
        return r;
    }

    // Deletes the nodes below first and then the node itself. The objects behind the data pointers
    // are left alone.
    static void freeNode(Node* node)
    {
        if (!node->isLeaf()) {
            for (int i = 0; i < node->count; ++i)
                freeNode(node->branch[i].child);
        }
        delete node;
    }

    static void collectLeafSizes(const Node* node, std::vector<int>& sizes)
    {
        if (node->isLeaf()) {
            sizes.push_back(node->count);
            return;
        }
        for (int i = 0; i < node->count; ++i)
            collectLeafSizes(node->branch[i].child, sizes);
    }

    template <typename Callback>
    static bool searchNode(const Node* node, const Rect& rect, Callback& callback, int& found)
    {
        for (int i = 0; i < node->count; ++i) {
            if (!overlap(rect, node->branch[i].rect))
                continue;
            if (node->isLeaf()) {
                // The entry is counted before the callback answers, so the one that stops the
                // search is included in the result.
                ++found;
                if (!callback(node->branch[i].data))
                    return false;
            } else if (!searchNode(node->branch[i].child, rect, callback, found)) {
                return false;
            }
        }
        return true;
    }

    // Puts a branch into a node of the given level: 0 for data, higher for a subtree whose own
    // level is one less. When the root itself splits, the old root and its sibling become the two
    // children of a new root. This is how the tree gains height, with all leaves at equal depth.
    void insertAtLevel(const Branch& branch, int level)
    {
        Node* sibling = nullptr;
        if (insertRect(branch, m_root, &sibling, level)) {
            Node* root = new Node;
            root->level = m_root->level + 1;
            root->branch[0].rect = cover(m_root);
            root->branch[0].child = m_root;
            root->branch[1].rect = cover(sibling);
            root->branch[1].child = sibling;
            root->count = 2;
            m_root = root;
        }
    }

    // Returns true when `node` was split; the new half is in *sibling.
    bool insertRect(const Branch& branch, Node* node, Node** sibling, int level)
    {
        // Above the target level the branch is handed down; at that level it is added to the node
        // itself.
        if (node->level > level) {
            const int i = pickBranch(branch.rect, node);
            Node* other = nullptr;
            if (!insertRect(branch, node->branch[i].child, &other, level)) {
                node->branch[i].rect = combine(branch.rect, node->branch[i].rect);
                return false;
            }
            // The child has lost entries to its sibling, so its box is computed anew and may
            // shrink. Without a split, widening the old box by the new one is enough.
            node->branch[i].rect = cover(node->branch[i].child);
            Branch added;
            added.child = other;
            added.rect = cover(other);
            return addBranch(added, node, sibling);
        }
        return addBranch(branch, node, sibling);
    }

    bool addBranch(const Branch& branch, Node* node, Node** sibling)
    {
        if (node->count < MaxEntries) {
            node->branch[node->count++] = branch;
            return false;
        }
        splitNode(node, branch, sibling);
        return true;
    }

    // Chooses the child whose box grows least and, on equal growth, the smaller one. For the point
    // (4, 1), a box from (0, 0) to (2, 2) grows from 2 pi to 5 pi and one from (5, 0) to (7, 2)
    // from 2 pi to 3.25 pi, so the second is taken.
    static int pickBranch(const Rect& rect, const Node* node)
    {
        int best = 0;
        double bestGrowth = 0, bestVolume = 0;
        for (int i = 0; i < node->count; ++i) {
            const double v = volume(node->branch[i].rect);
            const double growth = volume(combine(rect, node->branch[i].rect)) - v;
            if (i == 0 || growth < bestGrowth || (growth == bestGrowth && v < bestVolume)) {
                best = i;
                bestGrowth = growth;
                bestVolume = v;
            }
        }
        return best;
    }

    // Spreads the eight entries of a full node and the extra one over the node and a new sibling.
    // The entries are copied out first because the node is refilled in place.
    void splitNode(Node* node, const Branch& extra, Node** sibling)
    {
        constexpr int Total = MaxEntries + 1;
        Branch all[Total];
        for (int i = 0; i < MaxEntries; ++i)
            all[i] = node->branch[i];
        all[MaxEntries] = extra;
        double volumes[Total];
        for (int i = 0; i < Total; ++i)
            volumes[i] = volume(all[i].rect);

        // The two seeds are the pair that would waste the most space in a common box. The waste
        // can be negative when boxes overlap, so the first pair is taken by flag and not by
        // comparison with 0.
        int seed0 = 0, seed1 = 1;
        bool first = true;
        double worst = 0;
        for (int i = 0; i < Total - 1; ++i) {
            for (int j = i + 1; j < Total; ++j) {
                const double waste = volume(combine(all[i].rect, all[j].rect)) - volumes[i] - volumes[j];
                if (first || waste > worst) {
                    first = false;
                    worst = waste;
                    seed0 = i;
                    seed1 = j;
                }
            }
        }

        int group[Total];
        for (int i = 0; i < Total; ++i)
            group[i] = -1;
        int count[2] = {1, 1};
        Rect groupCover[2] = {all[seed0].rect, all[seed1].rect};
        double groupVolume[2] = {volumes[seed0], volumes[seed1]};
        group[seed0] = 0;
        group[seed1] = 1;
        int assigned = 2;
        // Limit is 9 - 4 = 5. Once a group holds five entries, those left must go to the other, or
        // it would end up with fewer than four.
        constexpr int Limit = Total - MinEntries;
        while (assigned < Total && count[0] < Limit && count[1] < Limit) {
            int chosen = -1, chosenGroup = 0;
            double biggest = -1;
            for (int i = 0; i < Total; ++i) {
                if (group[i] != -1)
                    continue;
                const double growth0 = volume(combine(all[i].rect, groupCover[0])) - groupVolume[0];
                const double growth1 = volume(combine(all[i].rect, groupCover[1])) - groupVolume[1];
                // The entry with the strongest preference goes next. If it would enlarge group 0
                // by 2 and group 1 by 7, d is 5 and group 0 is preferred with magnitude 5. On
                // equal magnitudes the smaller preferred group wins.
                const double d = growth1 - growth0;
                const int preferred = d >= 0 ? 0 : 1;
                const double magnitude = d >= 0 ? d : -d;
                if (magnitude > biggest || (magnitude == biggest && count[preferred] < count[chosenGroup])) {
                    biggest = magnitude;
                    chosen = i;
                    chosenGroup = preferred;
                }
            }
            group[chosen] = chosenGroup;
            groupCover[chosenGroup] = combine(groupCover[chosenGroup], all[chosen].rect);
            groupVolume[chosenGroup] = volume(groupCover[chosenGroup]);
            ++count[chosenGroup];
            ++assigned;
        }
        if (assigned < Total) {
            // The loop stopped because one group is full, so the rest belongs to the other one.
            const int rest = count[0] >= Limit ? 1 : 0;
            for (int i = 0; i < Total; ++i) {
                if (group[i] == -1)
                    group[i] = rest;
            }
        }

        Node* other = new Node;
        // Both halves stay on the same level, which the parent relies on when it links the sibling
        // next to the node.
        other->level = node->level;
        node->count = 0;
        for (int i = 0; i < Total; ++i) {
            Node* target = group[i] == 0 ? node : other;
            target->branch[target->count++] = all[i];
        }
        *sibling = other;
    }

    // Returns true when the entry was not found below `node`.
    bool removeRect(const Rect& rect, DATA data, Node* node, std::vector<Node*>& orphans)
    {
        if (!node->isLeaf()) {
            for (int i = 0; i < node->count; ++i) {
                // Boxes of siblings may overlap, so several children can qualify and are tried
                // until one of them held the entry.
                if (!overlap(rect, node->branch[i].rect))
                    continue;
                Node* child = node->branch[i].child;
                if (!removeRect(rect, data, child, orphans)) {
                    // A child that still has enough entries only gets its box tightened. Otherwise
                    // it is taken out of the tree and left to remove, which inserts its entries
                    // again once the descent is over.
                    if (child->count >= MinEntries) {
                        node->branch[i].rect = cover(child);
                    } else {
                        orphans.push_back(child);
                        disconnect(node, i);
                    }
                    return false;
                }
            }
            return true;
        }
        for (int i = 0; i < node->count; ++i) {
            // Entries are matched by data alone, and the first match ends the removal. A pointer
            // inserted twice therefore loses one entry per call.
            if (node->branch[i].data == data) {
                disconnect(node, i);
                return false;
            }
        }
        return true;
    }

    static void disconnect(Node* node, int i)
    {
        // The last entry fills the gap, so the order in a node is not kept. Both callers return
        // right afterwards and do not go on iterating over the changed node.
        node->branch[i] = node->branch[node->count - 1];
        --node->count;
    }

    Node* m_root;
};

} // namespace lbl
