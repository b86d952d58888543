#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace kpx {

class Feature;

// The features of one source by id: an open-addressing hash table with linear probing whose slots
// hold the id beside the pointer, so a look-up reads one cache line where a node-based map chases
// several. The painter looks up every feature in view, in the order of the spatial index, on every
// repaint of a view; that is what this table is for.
//
// Iteration order is the table's own, not the ids' order.
class FeatureTable
{
public:
    // The feature under id, or null.
    Feature* value(int id) const
    {
        if (m_slots.empty())
            return nullptr;
        const std::size_t mask = m_slots.size() - 1;
        // The table is never full, so an empty slot ends every probe.
        for (std::size_t i = home(id);; i = (i + 1) & mask) {
            const Slot& slot = m_slots[i];
            if (!slot.feature)
                return nullptr;
            if (slot.id == id)
                return slot.feature;
        }
    }
    bool contains(int id) const { return value(id) != nullptr; }
    // Stores a feature (not null) under an id that is not in the table yet.
    void insert(int id, Feature* feature);
    // Removes the feature under id and returns it; null when there is none.
    Feature* take(int id);
    // Empties the table and gives its memory back.
    void clear();
    int size() const { return m_size; }
    bool isEmpty() const { return m_size == 0; }

    // Calls f(id, feature) for every entry. f must not change the table.
    template <typename F> void forEach(F&& f) const
    {
        for (const Slot& slot : m_slots) {
            if (slot.feature)
                f(slot.id, slot.feature);
        }
    }

private:
    struct Slot
    {
        int id = 0;
        Feature* feature = nullptr; // null marks an empty slot
    };

    // Fibonacci hashing: the top bits of the product spread consecutive ids over the table.
    std::size_t home(int id) const
    {
        return std::size_t((std::uint64_t(std::uint32_t(id)) * 0x9E3779B97F4A7C15ull) >> m_shift);
    }
    void rehash(std::size_t capacity);

    std::vector<Slot> m_slots; // empty, or a power of two of slots
    int m_size = 0;
    int m_shift = 64; // 64 - log2 of the number of slots
};

} // namespace kpx
