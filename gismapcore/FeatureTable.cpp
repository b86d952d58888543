#include "FeatureTable.h"

namespace kpx {

namespace {

constexpr std::size_t kMinSlots = 16;

} // namespace

void FeatureTable::insert(int id, Feature* feature)
{
    // At most three quarters full: probes stay short and there is always an empty slot.
    if ((std::size_t(m_size) + 1) * 4 > m_slots.size() * 3)
        rehash(m_slots.empty() ? kMinSlots : m_slots.size() * 2);
    const std::size_t mask = m_slots.size() - 1;
    std::size_t i = home(id);
    while (m_slots[i].feature)
        i = (i + 1) & mask;
    m_slots[i] = Slot{id, feature};
    ++m_size;
}

Feature* FeatureTable::take(int id)
{
    if (m_slots.empty())
        return nullptr;
    const std::size_t mask = m_slots.size() - 1;
    std::size_t hole = home(id);
    while (m_slots[hole].feature && m_slots[hole].id != id)
        hole = (hole + 1) & mask;
    Feature* const found = m_slots[hole].feature;
    if (!found)
        return nullptr;
    // Close the gap: every later entry of the run whose probe passed the hole moves into it, so a
    // look-up never stops early at the emptied slot.
    for (std::size_t j = (hole + 1) & mask; m_slots[j].feature; j = (j + 1) & mask) {
        const std::size_t fromHome = (j - home(m_slots[j].id)) & mask;
        const std::size_t fromHole = (j - hole) & mask;
        if (fromHome >= fromHole) {
            m_slots[hole] = m_slots[j];
            hole = j;
        }
    }
    m_slots[hole] = Slot();
    --m_size;
    return found;
}

void FeatureTable::clear()
{
    std::vector<Slot>().swap(m_slots);
    m_size = 0;
    m_shift = 64;
}

void FeatureTable::rehash(std::size_t capacity)
{
    std::vector<Slot> old(capacity);
    old.swap(m_slots);
    int bits = 0;
    while ((std::size_t(1) << bits) < capacity)
        ++bits;
    m_shift = 64 - bits;
    m_size = 0;
    const std::size_t mask = capacity - 1;
    for (const Slot& slot : old) {
        if (!slot.feature)
            continue;
        std::size_t i = home(slot.id);
        while (m_slots[i].feature)
            i = (i + 1) & mask;
        m_slots[i] = slot;
        ++m_size;
    }
}

} // namespace kpx
